// Damaged files: every one gives an error or a document with warnings,
// never a crash, a hang or an image written back under a bad name.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "doc/tree/document_generator.hpp"
#include "format/archive.hpp"
#include "format/container.hpp"
#include "format/envelope.hpp"
#include "format/format_test_support.hpp"
#include "format/image_store.hpp"

namespace sketvane::format {
namespace {

// A 64-bit stream of its own, so the cases are the same everywhere.
struct Stream {
  std::uint64_t state;
  std::uint64_t next() {
    state += 0x9e3779b97f4a7c15ull;
    std::uint64_t z = state;
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
  }
  std::size_t below(std::size_t n) { return n == 0 ? 0 : static_cast<std::size_t>(next() % n); }
};

std::vector<std::uint8_t> sample_file() {
  doc::GeneratorOptions options;
  options.seed = 77;
  options.layers = 12;
  options.images = false;
  doc::DocumentGenerator generator(options);
  doc::Document d = generator.document();
  for (std::uint32_t i = 1; i <= 3; ++i) EXPECT_TRUE(add_image(d, testing::make_png(i, i + 1, i)).has_value());
  auto version_doc = std::make_shared<doc::Document>(d);
  EXPECT_TRUE(add_image(*version_doc, testing::make_png(5, 5, 50)).has_value());
  const std::vector<Version> versions = {
      Version{.id = "100", .name = "one", .time = 1, .design = VersionContent{VersionContent::Design{version_doc}}}};
  const auto thumbnail = testing::make_png(2, 2, 3);
  return write_document_file(d, thumbnail, versions, {}).value();
}

// The offsets of every size, offset and count field of the archive's headers.
std::vector<std::size_t> header_fields(const std::vector<std::uint8_t>& zip) {
  std::vector<std::size_t> fields;
  for (const auto& e : testing::raw_entries(zip)) {
    for (std::size_t f : {14, 18, 22, 26, 28}) fields.push_back(e.local + f);
    for (std::size_t f : {16, 20, 24, 28, 30, 32, 42}) fields.push_back(e.central + f);
  }
  const std::size_t end = zip.size() - 22;
  for (std::size_t f : {8, 10, 12, 16, 20}) fields.push_back(end + f);
  return fields;
}

void damage(std::vector<std::uint8_t>& bytes, const std::vector<std::size_t>& fields, Stream& s) {
  switch (s.below(5)) {
    case 0:  // cut short
      bytes.resize(s.below(bytes.size()));
      break;
    case 1:  // a few bytes flipped anywhere
      for (std::size_t n = s.below(8) + 1; n > 0; --n) bytes[s.below(bytes.size())] ^= static_cast<std::uint8_t>(s.next() | 1);
      break;
    case 2: {  // a size, offset or count set to something else
      const std::size_t at = fields[s.below(fields.size())];
      const std::uint32_t values[] = {0, 1, 0xffffffffu, 0x7fffffffu, static_cast<std::uint32_t>(bytes.size()),
                                      static_cast<std::uint32_t>(bytes.size() + 1), static_cast<std::uint32_t>(s.next())};
      const std::uint32_t v = values[s.below(std::size(values))];
      const std::size_t width = s.below(2) ? 4 : 2;
      for (std::size_t i = 0; i < width && at + i < bytes.size(); ++i) bytes[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
      break;
    }
    case 3: {  // a run of bytes removed from the middle
      const std::size_t at = s.below(bytes.size());
      const std::size_t n = std::min(bytes.size() - at, s.below(64) + 1);
      bytes.erase(bytes.begin() + static_cast<std::ptrdiff_t>(at), bytes.begin() + static_cast<std::ptrdiff_t>(at + n));
      break;
    }
    default: {  // random bytes put in
      const std::size_t at = s.below(bytes.size());
      std::vector<std::uint8_t> junk(s.below(64) + 1);
      for (auto& b : junk) b = static_cast<std::uint8_t>(s.next());
      bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(at), junk.begin(), junk.end());
    }
  }
}

TEST(DocumentFileDamage, TenThousandDamagedFilesGiveErrorsOrWarnings) {
  const auto original = sample_file();
  ASSERT_TRUE(read_document_file(original).has_value());
  const auto fields = header_fields(original);
  std::size_t opened_count = 0, refused = 0;
  for (std::uint64_t seed = 0; seed < 10'000; ++seed) {
    Stream s{seed};
    auto bytes = original;
    for (std::size_t rounds = s.below(3) + 1; rounds > 0 && !bytes.empty(); --rounds) damage(bytes, fields, s);
    auto opened = read_document_file(bytes);
    if (!opened) {
      ++refused;
      EXPECT_FALSE(opened.error().text().empty()) << seed;
      continue;
    }
    ++opened_count;
    // What opens saves again, and every image is stored under its hash.
    auto saved = write_document_file(opened->document, {}, opened->versions, opened->branches);
    ASSERT_TRUE(saved.has_value()) << seed << ": " << saved.error().text();
    auto reader = ArchiveReader::open(*saved);
    ASSERT_TRUE(reader.has_value()) << seed;
    for (const std::string& name : reader->entry_names()) {
      if (name.starts_with("images/")) { EXPECT_TRUE(is_image_hash(name.substr(7))) << seed << ": " << name; }
    }
    // And opens again as the same document.
    auto again = read_document_file(*saved);
    ASSERT_TRUE(again.has_value()) << seed << ": " << again.error().text();
    EXPECT_EQ(document_text(again->document), document_text(opened->document)) << seed;
    EXPECT_EQ(again->document.images.size(), opened->document.images.size()) << seed;
  }
  // Both outcomes occur: the damage is neither always fatal nor harmless.
  EXPECT_GT(opened_count, 100u);
  EXPECT_GT(refused, 100u);
}

}  // namespace
}  // namespace sketvane::format
