#include "format/archive.hpp"
#include "format/entry_stream.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <regex>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "format/format_test_support.hpp"

namespace sketvane::format {
namespace {

using testing::bytes_of;
using testing::text_of;

struct EntrySpec {
  std::string name;
  std::vector<std::uint8_t> bytes;
  Compression compression;
};

std::vector<std::uint8_t> pseudo_random(std::size_t n, std::uint32_t seed) {
  std::vector<std::uint8_t> out(n);
  for (auto& b : out) {
    seed = seed * 1664525u + 1013904223u;
    b = static_cast<std::uint8_t>(seed >> 24);
  }
  return out;
}

std::vector<EntrySpec> sample_entries() {
  std::string json;
  for (int i = 0; i < 5000; ++i) json += R"({"id":)" + std::to_string(i) + R"(,"name":"layer"},)";
  return {
      {"document.json", bytes_of(json), Compression::Deflate},
      {"images/small", bytes_of("tiny"), Compression::Stored},
      {"images/noise", pseudo_random(200'000, 7), Compression::Stored},
      {"empty-deflated", {}, Compression::Deflate},
      {"empty-stored", {}, Compression::Stored},
      {"versions/deep/name.json", pseudo_random(70'000, 3), Compression::Deflate},
  };
}

void put(std::vector<std::uint8_t>& out, std::uint64_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// An archive of `count` empty stored entries with zip64 end records, as
// other tools write once there are more than 65,535 entries.
std::vector<std::uint8_t> zip64_with_empty_entries(std::size_t count) {
  std::vector<std::uint8_t> out;
  std::vector<std::uint64_t> offsets;
  for (std::size_t i = 0; i < count; ++i) {
    const std::string name = std::to_string(i);
    offsets.push_back(out.size());
    put(out, 0x04034b50, 4);
    put(out, 20, 2);
    put(out, 0, 2);
    put(out, 0, 2);
    put(out, 0, 2);
    put(out, 0x21, 2);
    put(out, 0, 4);
    put(out, 0, 4);
    put(out, 0, 4);
    put(out, name.size(), 2);
    put(out, 0, 2);
    out.insert(out.end(), name.begin(), name.end());
  }
  const std::uint64_t directory = out.size();
  for (std::size_t i = 0; i < count; ++i) {
    const std::string name = std::to_string(i);
    put(out, 0x02014b50, 4);
    put(out, 45, 2);
    put(out, 20, 2);
    put(out, 0, 2);
    put(out, 0, 2);
    put(out, 0, 2);
    put(out, 0x21, 2);
    put(out, 0, 4);
    put(out, 0, 4);
    put(out, 0, 4);
    put(out, name.size(), 2);
    put(out, 0, 2);
    put(out, 0, 2);
    put(out, 0, 2);
    put(out, 0, 2);
    put(out, 0, 4);
    put(out, offsets[i], 4);
    out.insert(out.end(), name.begin(), name.end());
  }
  const std::uint64_t directory_size = out.size() - directory;
  const std::uint64_t end64 = out.size();
  put(out, 0x06064b50, 4);
  put(out, 44, 8);
  put(out, 45, 2);
  put(out, 45, 2);
  put(out, 0, 4);
  put(out, 0, 4);
  put(out, count, 8);
  put(out, count, 8);
  put(out, directory_size, 8);
  put(out, directory, 8);
  put(out, 0x07064b50, 4);
  put(out, 0, 4);
  put(out, end64, 8);
  put(out, 1, 4);
  put(out, 0x06054b50, 4);
  put(out, 0, 2);
  put(out, 0, 2);
  put(out, 0xffff, 2);
  put(out, 0xffff, 2);
  put(out, 0xffffffff, 4);
  put(out, 0xffffffff, 4);
  put(out, 0, 2);
  return out;
}

std::vector<std::uint8_t> build(const std::vector<EntrySpec>& entries) {
  ArchiveWriter w;
  for (const EntrySpec& e : entries) EXPECT_TRUE(w.add_entry(e.name, e.bytes, e.compression).has_value()) << e.name;
  auto bytes = w.finish();
  EXPECT_TRUE(bytes.has_value());
  return bytes.value_or(std::vector<std::uint8_t>{});
}

TEST(Archive, WrittenEntriesReadBackInOrder) {
  const auto entries = sample_entries();
  const auto zip = build(entries);
  auto reader = ArchiveReader::open(zip);
  ASSERT_TRUE(reader.has_value()) << reader.error().text();
  std::vector<std::string> names;
  for (const auto& e : entries) names.push_back(e.name);
  EXPECT_EQ(reader->entry_names(), names);
  for (const EntrySpec& e : entries) {
    auto got = reader->read_entry(e.name, e.bytes.size());
    ASSERT_TRUE(got.has_value()) << e.name << ": " << got.error().text();
    EXPECT_EQ(*got, e.bytes) << e.name;
    EXPECT_EQ(reader->declared_size(e.name), e.bytes.size());
  }
  // Deflate earns its place on text, and stored entries stay as they are.
  EXPECT_LT(zip.size(), 200'000u + 70'000u + 40'000u);
}

TEST(Archive, SameContentGivesSameBytesWhetherWrittenWholeOrInPieces) {
  const auto entries = sample_entries();
  const auto whole = build(entries);
  ArchiveWriter w;
  for (const EntrySpec& e : entries) {
    ASSERT_TRUE(w.begin_entry(e.name, e.compression).has_value());
    for (std::size_t at = 0; at < e.bytes.size(); at += 777) {
      const std::size_t n = std::min<std::size_t>(777, e.bytes.size() - at);
      ASSERT_TRUE(w.write_entry(std::span(e.bytes).subspan(at, n)).has_value());
    }
    ASSERT_TRUE(w.end_entry().has_value());
  }
  auto pieces = w.finish();
  ASSERT_TRUE(pieces.has_value());
  EXPECT_EQ(*pieces, whole);
}

// A stored entry whose parts are put in ahead of bytes already written
// gives the archive of the same bytes written in order: the checksum and
// the sizes cover what was put in, and the entries after it are untouched.
TEST(Archive, BytesPutInAheadGiveTheArchiveOfTheBytesInOrder) {
  const auto entries = sample_entries();
  const auto whole = build(entries);
  struct Case {
    const char* what;
    // The parts of the stored entry: written in this order, each at its
    // place in the whole.
    std::vector<std::pair<std::size_t, std::size_t>> parts;
  };
  const std::vector<std::uint8_t>& noise = entries[2].bytes;
  const std::size_t n = noise.size();
  const Case cases[] = {
      {"the start last", {{1000, n}, {0, 1000}}},
      {"a middle last", {{0, 5}, {90'000, n}, {5, 90'000}}},
      {"all put in, back to front", {{150'000, n}, {70'000, 150'000}, {0, 70'000}}},
      {"one byte put in at the start", {{1, n}, {0, 1}}},
  };
  for (const Case& c : cases) {
    ArchiveWriter w;
    for (std::size_t i = 0; i < entries.size(); ++i) {
      const EntrySpec& e = entries[i];
      if (i != 2) {
        ASSERT_TRUE(w.add_entry(e.name, e.bytes, e.compression).has_value()) << c.what;
        continue;
      }
      ASSERT_TRUE(w.begin_entry(e.name, e.compression).has_value());
      std::size_t held = 0;
      for (std::size_t k = 0; k < c.parts.size(); ++k) {
        const auto [from, to] = c.parts[k];
        const auto part = std::span(noise).subspan(from, to - from);
        // Put in after the parts written so far that come before it.
        std::size_t at = 0;
        for (std::size_t j = 0; j < k; ++j)
          if (c.parts[j].second <= from) at += c.parts[j].second - c.parts[j].first;
        const auto ok = at == held ? w.write_entry(part) : w.insert_entry(at, part);
        ASSERT_TRUE(ok.has_value()) << c.what << ": " << ok.error().text();
        held += part.size();
      }
      ASSERT_TRUE(w.end_entry().has_value());
    }
    auto bytes = w.finish();
    ASSERT_TRUE(bytes.has_value()) << c.what;
    EXPECT_EQ(*bytes, whole) << c.what;
  }
}

// The system's own zip tools accept what we write, see the fixed date on
// every entry and find no extra fields.
TEST(Archive, SystemZipToolsAcceptTheArchive) {
  if (!testing::have_tool("unzip") || !testing::have_tool("zipinfo")) GTEST_SKIP() << "unzip/zipinfo missing";
  const auto entries = sample_entries();
  testing::TempDir dir;
  const auto file = dir.write("sample.zip", build(entries));

  const auto test = testing::run_tool("unzip -t '" + file.string() + "'");
  EXPECT_EQ(test.status, 0) << test.output;
  EXPECT_NE(test.output.find("No errors detected"), std::string::npos) << test.output;

  const auto info = testing::run_tool("zipinfo -v '" + file.string() + "'");
  ASSERT_EQ(info.status, 0) << info.output;
  const auto count = [&](const std::string& pattern) {
    const std::regex re(pattern);
    return std::distance(std::sregex_iterator(info.output.begin(), info.output.end(), re), std::sregex_iterator());
  };
  const auto n = static_cast<std::ptrdiff_t>(entries.size());
  EXPECT_EQ(count(R"(file last modified on \(DOS date/time\):\s+1980 Jan 1 00:00:00)"), n) << info.output;
  EXPECT_EQ(count(R"(length of extra field:\s+0 bytes)"), n) << info.output;
  EXPECT_EQ(count(R"(length of extra field:)"), n);
  EXPECT_EQ(count(R"(length of file comment:\s+0 characters)"), n);
  EXPECT_EQ(count(R"(file security status:\s+not encrypted)"), n);
  EXPECT_EQ(count(R"(compression method:\s+deflated)"), 3);
  EXPECT_EQ(count(R"(compression method:\s+none \(stored\))"), 3);
  EXPECT_EQ(count(R"(extended local header:\s+no)"), n);
  EXPECT_NE(info.output.find("There is no zipfile comment."), std::string::npos);
  EXPECT_EQ(info.output.find("Zip64"), std::string::npos);
}

// The entry read through an EntryStream in pieces of `piece` bytes.
std::expected<std::vector<std::uint8_t>, FileError> read_in_pieces(std::span<const std::uint8_t> zip,
                                                                   std::string_view name, std::uint64_t limit,
                                                                   std::size_t piece) {
  auto stream = EntryStream::open(zip, name, limit);
  if (!stream) return std::unexpected(stream.error());
  std::vector<std::uint8_t> out;
  for (;;) {
    const std::size_t before = out.size();
    out.resize(before + piece);
    auto got = stream->read(std::span(out).subspan(before));
    if (!got) return std::unexpected(got.error());
    out.resize(before + *got);
    if (*got == 0) return out;
  }
}

TEST(Archive, ReadEntryKeepsToItsLimit) {
  struct Case {
    std::size_t size;
    std::uint64_t limit;
    bool ok;
  };
  const Case cases[] = {{100, 100, true}, {100, 99, false}, {100, 0, false}, {0, 0, true}, {100'000, 99'999, false},
                        {100'000, 100'000, true}};
  for (Compression c : {Compression::Stored, Compression::Deflate}) {
    for (const Case& k : cases) {
      ArchiveWriter w;
      ASSERT_TRUE(w.add_entry("e", pseudo_random(k.size, 1), c).has_value());
      auto zip = w.finish();
      ASSERT_TRUE(zip.has_value());
      auto reader = ArchiveReader::open(*zip);
      ASSERT_TRUE(reader.has_value());
      auto got = read_entry(*reader, "e", k.limit);
      EXPECT_EQ(got.has_value(), k.ok) << k.size << " / " << k.limit;
      if (!k.ok) {
        EXPECT_EQ(got.error().text(), "not a valid tallowbay UI file: e is too large");
      }
      // Read in pieces, the same bytes or the same error.
      for (std::size_t piece : {1u, 1000u, 1u << 20}) {
        auto pieces = read_in_pieces(*zip, "e", k.limit, piece);
        ASSERT_EQ(pieces.has_value(), k.ok) << k.size << " / " << k.limit << " in pieces of " << piece;
        if (k.ok) {
          EXPECT_EQ(*pieces, pseudo_random(k.size, 1));
        } else {
          EXPECT_EQ(pieces.error().text(), got.error().text());
        }
      }
    }
  }
}

// What an entry's bytes keep is about their size, whether the size was
// declared true, too small or not at all: a file of tens of thousands of
// tiny images must not keep a read chunk for each.
TEST(Archive, ReadEntriesKeepAboutTheirOwnSize) {
  for (const Compression compression : {Compression::Stored, Compression::Deflate}) {
    for (const std::size_t size : {std::size_t{0}, std::size_t{70}, std::size_t{5000}, std::size_t{300'000}}) {
      const std::vector<std::uint8_t> payload = pseudo_random(size, 3);
      ArchiveWriter w;
      ASSERT_TRUE(w.add_entry("e", payload, compression).has_value());
      auto zip = w.finish();
      ASSERT_TRUE(zip.has_value());
      for (const std::optional<std::uint32_t> declared : {std::optional<std::uint32_t>(), std::optional<std::uint32_t>(1)}) {
        SCOPED_TRACE(::testing::Message() << size << (declared ? " declared small" : " declared true"));
        auto bytes = *zip;
        if (declared && compression == Compression::Deflate && size > 1) {
          testing::declare_size(bytes, testing::raw_entries(bytes)[0], *declared);
        }
        auto reader = ArchiveReader::open(bytes);
        ASSERT_TRUE(reader.has_value()) << reader.error().text();
        auto got = reader->read_entry("e", 1 << 20);
        if (!got) continue;  // a lie the archive library noticed is an error, tested above
        EXPECT_EQ(*got, payload);
        EXPECT_LE(got->capacity(), size + size / 8 + 64);
      }
    }
  }
}

// An entry whose headers claim less than its data holds: the reader stops
// at the limit (or the archive library notices the lie); it never hands
// over the whole inflated data.
TEST(Archive, LyingSizesNeverGetPastTheLimit) {
  const std::vector<std::uint8_t> zeros(16 << 20, 0);
  ArchiveWriter w;
  ASSERT_TRUE(w.add_entry("bomb", zeros, Compression::Deflate).has_value());
  auto zip = w.finish();
  ASSERT_TRUE(zip.has_value());
  EXPECT_LT(zip->size(), 100'000u);
  for (std::uint32_t declared : {0u, 10u, 4096u, 65536u}) {
    auto damaged = *zip;
    const auto raw = testing::raw_entries(damaged);
    ASSERT_EQ(raw.size(), 1u);
    testing::declare_size(damaged, raw[0], declared);
    auto reader = ArchiveReader::open(damaged);
    ASSERT_TRUE(reader.has_value()) << reader.error().text();
    auto got = reader->read_entry("bomb", 100'000);
    ASSERT_FALSE(got.has_value()) << declared << " gave " << got->size() << " bytes";
    EXPECT_TRUE(got.error().is_not_valid());
    EXPECT_TRUE(got.error().text().starts_with("not a valid tallowbay UI file: bomb")) << got.error().text();
  }
  // A size claimed above the limit is refused before any data is read.
  auto damaged = *zip;
  testing::declare_size(damaged, testing::raw_entries(damaged)[0], 0x7fffffff);
  auto reader = ArchiveReader::open(damaged);
  ASSERT_TRUE(reader.has_value());
  EXPECT_EQ(reader->read_entry("bomb", 1 << 30).error().text(), "not a valid tallowbay UI file: bomb is too large");
}

// A deflated entry may not inflate past what it declares, nor past
// kMaxInflateRatio times its stored size once that is above the floor: a
// size declared past the allowance is refused before anything inflates, a
// size declared too small stops the reading one byte after it, and the
// writer does not make an entry a reader would refuse.
TEST(Archive, EntriesInflatingFarPastTheirStoredSizeAreRefused) {
  const std::vector<std::uint8_t> zeros(16 << 20, 0);
  const std::vector<std::uint8_t> zip = build({{"bomb", zeros, Compression::Deflate}});
  const std::uint64_t stored = ArchiveReader::open(zip)->raw_entry("bomb")->data.size();
  const std::string too_far = fmt::format(
      "not a valid tallowbay UI file: bomb inflates to more than {} times its {} stored bytes, which no file of "
      "ours does",
      kMaxInflateRatio, stored);
  const struct {
    std::uint32_t declared;
    std::string error;  // empty: read whole
  } cases[] = {
      {16u << 20, ""},
      {(16u << 20) - 1, "not a valid tallowbay UI file: bomb inflates past the 16777215 bytes it declares"},
      {100, "not a valid tallowbay UI file: bomb inflates past the 100 bytes it declares"},
      {100u << 20, too_far},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.declared);
    auto bytes = zip;
    testing::declare_size(bytes, testing::raw_entries(bytes)[0], c.declared);
    auto reader = ArchiveReader::open(bytes);
    ASSERT_TRUE(reader.has_value()) << reader.error().text();
    auto whole = reader->read_entry("bomb", 1 << 30);
    auto pieces = read_in_pieces(bytes, "bomb", 1 << 30, 1 << 16);
    auto checked = reader->check_declared_size("bomb", 1 << 30);
    if (c.error.empty()) {
      ASSERT_TRUE(whole.has_value()) << whole.error().text();
      EXPECT_EQ(*whole, zeros);
      ASSERT_TRUE(pieces.has_value()) << pieces.error().text();
      EXPECT_TRUE(checked.has_value());
      continue;
    }
    ASSERT_FALSE(whole.has_value());
    EXPECT_EQ(whole.error().text(), c.error);
    ASSERT_FALSE(pieces.has_value());
    EXPECT_EQ(pieces.error().text(), c.error);
    EXPECT_EQ(checked.has_value(), c.declared <= inflate_allowance(stored));
  }

  // Past the floor, a deflated entry the reader would refuse is not written.
  const std::vector<std::uint8_t> more_zeros(kInflateRatioFloor + 1, 0);
  ArchiveWriter refusing;
  auto refused = refusing.add_entry("big", more_zeros, Compression::Deflate);
  ASSERT_FALSE(refused.has_value());
  EXPECT_TRUE(refused.error().text().starts_with("big: its 67108865 bytes deflate to ")) << refused.error().text();
  EXPECT_TRUE(refused.error().text().ends_with(fmt::format(", more than {} times smaller, which a reader refuses",
                                                           kMaxInflateRatio)))
      << refused.error().text();
  // Stored, the same bytes are what they are.
  ArchiveWriter storing;
  EXPECT_TRUE(storing.add_entry("big", more_zeros, Compression::Stored).has_value());
}

TEST(Archive, DamagedEntriesGiveTheEntryNameAndTheLibrarysReason) {
  const std::vector<std::uint8_t> payload = pseudo_random(5000, 9);
  ArchiveWriter w;
  ASSERT_TRUE(w.add_entry("s", payload, Compression::Stored).has_value());
  ASSERT_TRUE(w.add_entry("d", payload, Compression::Deflate).has_value());
  auto zip = w.finish();
  ASSERT_TRUE(zip.has_value());
  const auto raw = testing::raw_entries(*zip);
  ASSERT_EQ(raw.size(), 2u);

  struct Case {
    const char* what;
    std::size_t entry;
    void (*damage)(std::vector<std::uint8_t>&, const testing::RawEntry&);
    const char* text;
  };
  const Case cases[] = {
      {"unknown method", 0,
       [](std::vector<std::uint8_t>& z, const testing::RawEntry& e) {
         z[e.local + 8] = 97;
         z[e.central + 10] = 97;
       },
       "not a valid tallowbay UI file: s: Compression method not supported"},
      {"encrypted", 0,
       [](std::vector<std::uint8_t>& z, const testing::RawEntry& e) {
         z[e.local + 6] |= 1;
         z[e.central + 8] |= 1;
       },
       "not a valid tallowbay UI file: s: No password provided"},
      {"wrong checksum", 0,
       [](std::vector<std::uint8_t>& z, const testing::RawEntry& e) {
         z[e.local + 14] ^= 0xff;
         z[e.central + 16] ^= 0xff;
       },
       "not a valid tallowbay UI file: s: CRC error"},
      {"broken deflate data", 1,
       [](std::vector<std::uint8_t>& z, const testing::RawEntry& e) {
         for (std::size_t i = 0; i < 64; ++i) z[e.local + 30 + 1 + i] = 0xff;
       },
       "not a valid tallowbay UI file: d: "},
      {"local header runs past the end", 1,
       [](std::vector<std::uint8_t>& z, const testing::RawEntry& e) {
         z[e.local + 28] = 0xff;
         z[e.local + 29] = 0xff;
       },
       "not a valid tallowbay UI file: d: "},
  };
  for (const Case& c : cases) {
    auto damaged = *zip;
    c.damage(damaged, raw[c.entry]);
    auto reader = ArchiveReader::open(damaged);
    ASSERT_TRUE(reader.has_value()) << c.what << ": " << reader.error().text();
    auto got = reader->read_entry(raw[c.entry].name, 1 << 20);
    ASSERT_FALSE(got.has_value()) << c.what;
    EXPECT_TRUE(got.error().text().starts_with(c.text)) << c.what << ": " << got.error().text();
    auto pieces = read_in_pieces(damaged, raw[c.entry].name, 1 << 20, 700);
    ASSERT_FALSE(pieces.has_value()) << c.what;
    EXPECT_EQ(pieces.error().text(), got.error().text()) << c.what;
  }
}

// A deflated entry is inflated by our own reader while it is sound and by
// the archive library from the first doubt on: each damage gives what the
// library alone gives (the same bytes, or the same error), whole and in
// pieces. The entry is large enough to arrive in several stored chunks.
TEST(Archive, DamagedDeflatedEntriesReadAsTheLibraryJudgesThem) {
  // Hexadecimal digits of noise: text that deflates to about half.
  std::vector<std::uint8_t> payload;
  for (std::uint8_t b : pseudo_random(300'000, 5)) {
    payload.push_back(static_cast<std::uint8_t>("0123456789abcdef"[b >> 4]));
    payload.push_back(static_cast<std::uint8_t>("0123456789abcdef"[b & 15]));
  }
  ArchiveWriter w;
  ASSERT_TRUE(w.add_entry("d", payload, Compression::Deflate).has_value());
  auto zip = w.finish();
  ASSERT_TRUE(zip.has_value());
  const testing::RawEntry e = testing::raw_entries(*zip).at(0);
  const std::size_t data = e.local + 30 + 1;
  const std::uint32_t stored = testing::le32_at(*zip, e.central + 20);
  ASSERT_GT(stored, 3u * 64 * 1024);
  const auto declare_stored = [&e](std::vector<std::uint8_t>& z, std::uint32_t size) {
    testing::set_le32(z, e.local + 18, size);
    testing::set_le32(z, e.central + 20, size);
  };

  struct Case {
    const char* what;
    std::function<void(std::vector<std::uint8_t>&)> damage;
    const char* text;  // the error's start; none: the payload reads
  };
  const Case cases[] = {
      {"sound", [](std::vector<std::uint8_t>&) {}, nullptr},
      {"wrong checksum",
       [&e](std::vector<std::uint8_t>& z) {
         z[e.local + 14] ^= 0x01;
         z[e.central + 16] ^= 0x01;
       },
       "not a valid tallowbay UI file: d: CRC error"},
      // The library checks the checksum, not the declared size; the reading
      // stops one byte past a declared size, which an entry that goes on may
      // go on without end.
      {"declared one byte short", [&](std::vector<std::uint8_t>& z) { testing::declare_size(z, e, payload.size() - 1); },
       "not a valid tallowbay UI file: d inflates past the 599999 bytes it declares"},
      {"declared one byte long", [&](std::vector<std::uint8_t>& z) { testing::declare_size(z, e, payload.size() + 1); },
       nullptr},
      {"stored bytes cut short", [&](std::vector<std::uint8_t>& z) { declare_stored(z, stored - 100); },
       "not a valid tallowbay UI file: d: CRC error"},
      // It stops at the stream's end.
      {"a stored byte past the stream", [&](std::vector<std::uint8_t>& z) { declare_stored(z, stored + 1); }, nullptr},
      // Broken data that inflates to more than was declared stops there,
      // before its checksum.
      {"broken data in the middle",
       [&](std::vector<std::uint8_t>& z) {
         for (std::size_t i = 0; i < 64; ++i) z[data + stored / 2 + i] ^= 0x5a;
       },
       "not a valid tallowbay UI file: d inflates past the 600000 bytes it declares"},
  };
  for (const Case& c : cases) {
    auto damaged = *zip;
    c.damage(damaged);
    auto reader = ArchiveReader::open(damaged);
    ASSERT_TRUE(reader.has_value()) << c.what << ": " << reader.error().text();
    auto got = reader->read_entry("d", 1 << 20);
    if (c.text == nullptr) {
      ASSERT_TRUE(got.has_value()) << c.what << ": " << got.error().text();
      EXPECT_EQ(*got, payload) << c.what;
    } else {
      ASSERT_FALSE(got.has_value()) << c.what;
      EXPECT_TRUE(got.error().text().starts_with(c.text)) << c.what << ": " << got.error().text();
    }
    for (std::size_t piece : {1u, 700u, 1u << 20}) {
      auto pieces = read_in_pieces(damaged, "d", 1 << 20, piece);
      ASSERT_EQ(pieces.has_value(), got.has_value()) << c.what << " in pieces of " << piece;
      if (got) {
        EXPECT_EQ(*pieces, *got) << c.what << " in pieces of " << piece;
      } else {
        EXPECT_EQ(pieces.error().text(), got.error().text()) << c.what << " in pieces of " << piece;
      }
    }
  }
}

// A stored entry is read where it lies only when read_entry would give
// the same bytes: every other entry, and every damage, is left to
// read_entry and its errors.
TEST(Archive, StoredEntriesAreReadInPlaceOnlyWhenSound) {
  const std::vector<EntrySpec> entries = sample_entries();
  const auto zip = build(entries);
  {
    auto reader = ArchiveReader::open(zip);
    ASSERT_TRUE(reader.has_value()) << reader.error().text();
    for (const EntrySpec& e : entries) {
      auto in_place = reader->stored_entry(e.name, 1 << 20);
      ASSERT_EQ(in_place.has_value(), e.compression == Compression::Stored) << e.name;
      if (!in_place) continue;
      EXPECT_EQ(std::vector<std::uint8_t>(in_place->begin(), in_place->end()), e.bytes) << e.name;
      EXPECT_TRUE(e.bytes.empty() || (in_place->data() > zip.data() && in_place->data() < zip.data() + zip.size()));
      // Larger than the limit: read_entry says so.
      if (!e.bytes.empty()) {
        EXPECT_FALSE(reader->stored_entry(e.name, e.bytes.size() - 1).has_value()) << e.name;
      }
    }
    EXPECT_FALSE(reader->stored_entry("missing", 1 << 20).has_value());
  }
  const auto raw = testing::raw_entries(zip);
  const std::size_t noise = 2;  // images/noise, stored
  ASSERT_EQ(raw[noise].name, "images/noise");
  struct Case {
    const char* what;
    void (*damage)(std::vector<std::uint8_t>&, const testing::RawEntry&);
    bool in_place;
  };
  const Case cases[] = {
      {"a comment after the end record",
       [](std::vector<std::uint8_t>& z, const testing::RawEntry&) {
         z[z.size() - 2] = 3;
         z.insert(z.end(), {'a', 'b', 'c'});
       },
       true},
      {"wrong checksum", [](std::vector<std::uint8_t>& z, const testing::RawEntry& e) {
         z[e.local + 14] ^= 0xff;
         z[e.central + 16] ^= 0xff;
       }, false},
      {"a stored byte changed", [](std::vector<std::uint8_t>& z, const testing::RawEntry& e) {
         z[e.local + 30 + e.name.size() + 100] ^= 1;
       }, false},
      {"encrypted", [](std::vector<std::uint8_t>& z, const testing::RawEntry& e) {
         z[e.local + 6] |= 1;
         z[e.central + 8] |= 1;
       }, false},
      {"a data descriptor", [](std::vector<std::uint8_t>& z, const testing::RawEntry& e) {
         z[e.local + 6] |= 8;
         z[e.central + 8] |= 8;
       }, false},
      {"the local header elsewhere", [](std::vector<std::uint8_t>& z, const testing::RawEntry& e) {
         z[e.local + 30] ^= 0x20;
       }, false},
      {"an extra field in the local header", [](std::vector<std::uint8_t>& z, const testing::RawEntry& e) {
         z[e.local + 28] = 4;
       }, false},
      {"an end record cut short", [](std::vector<std::uint8_t>& z, const testing::RawEntry&) { z.pop_back(); }, false},
  };
  for (const Case& c : cases) {
    auto damaged = zip;
    c.damage(damaged, raw[noise]);
    auto reader = ArchiveReader::open(damaged);
    if (!reader) {
      EXPECT_FALSE(c.in_place) << c.what;
      continue;
    }
    auto in_place = reader->stored_entry("images/noise", 1 << 20);
    EXPECT_EQ(in_place.has_value(), c.in_place) << c.what;
    auto whole = reader->read_entry("images/noise", 1 << 20);
    if (in_place) {
      ASSERT_TRUE(whole.has_value()) << c.what;
      EXPECT_EQ(std::vector<std::uint8_t>(in_place->begin(), in_place->end()), *whole) << c.what;
    }
  }
}

TEST(Archive, MissingEntriesAndBytesThatAreNoArchive) {
  auto zip = build({{"a", bytes_of("x"), Compression::Stored}});
  auto reader = ArchiveReader::open(zip);
  ASSERT_TRUE(reader.has_value());
  EXPECT_EQ(reader->read_entry("b", 10).error().text(), "not a valid tallowbay UI file: b: No such file");
  EXPECT_FALSE(reader->contains("b"));
  EXPECT_EQ(reader->declared_size("b"), std::nullopt);

  EXPECT_EQ(ArchiveReader::open({}).error().text(), "not a valid tallowbay UI file: Not a zip archive");
  const auto junk = bytes_of("just some words, no archive at all");
  EXPECT_EQ(ArchiveReader::open(junk).error().text(), "not a valid tallowbay UI file: Not a zip archive");
  // The end record alone survives: the directory it points to is gone.
  std::vector<std::uint8_t> cut(zip.end() - 22, zip.end());
  EXPECT_TRUE(ArchiveReader::open(cut).error().is_not_valid());
}

// A name that occurs twice: the first entry is the one read, and the name
// is listed once, so every reader of the file sees the same content.
TEST(Archive, FirstOfTwoEntriesWithOneNameWins) {
  auto zip = build({{"same", bytes_of("first"), Compression::Stored},
                    {"samf", bytes_of("second"), Compression::Deflate},
                    {"other", bytes_of("x"), Compression::Stored}});
  const auto raw = testing::raw_entries(zip);
  zip[raw[1].local + 30 + 3] = 'e';
  zip[raw[1].central + 46 + 3] = 'e';
  auto reader = ArchiveReader::open(zip);
  ASSERT_TRUE(reader.has_value()) << reader.error().text();
  EXPECT_EQ(reader->entry_names(), (std::vector<std::string>{"same", "other"}));
  EXPECT_EQ(text_of(reader->read_entry("same", 100).value()), "first");
  EXPECT_EQ(text_of(read_in_pieces(zip, "same", 100, 2).value()), "first");
  const auto in_place = reader->stored_entry("same", 100);
  ASSERT_TRUE(in_place.has_value());
  EXPECT_EQ(text_of(std::vector<std::uint8_t>(in_place->begin(), in_place->end())), "first");
}

TEST(Archive, WriterRefusesWhatWouldMakeABrokenArchive) {
  struct Case {
    const char* what;
    std::expected<void, FileError> (*step)(ArchiveWriter&);
    const char* text;
  };
  const Case cases[] = {
      {"duplicate", [](ArchiveWriter& w) { return w.add_entry("a", std::string_view("2"), Compression::Stored); },
       "a: the archive already has this entry"},
      {"empty name", [](ArchiveWriter& w) { return w.add_entry("", std::string_view(""), Compression::Stored); },
       "invalid entry name ``"},
      {"nul in name",
       [](ArchiveWriter& w) { return w.add_entry(std::string_view("x\0y", 3), std::string_view(""), Compression::Stored); },
       "invalid entry name `x\\u0000y`"},
      {"write without entry", [](ArchiveWriter& w) { return w.write_entry(std::string_view("x")); },
       "no archive entry is being written"},
      {"end without entry", [](ArchiveWriter& w) { return w.end_entry(); }, "no archive entry is being written"},
      {"nested entry",
       [](ArchiveWriter& w) {
         if (auto r = w.begin_entry("b", Compression::Deflate); !r) return r;
         return w.begin_entry("c", Compression::Stored);
       },
       "c: entry b is still being written"},
      {"put in without entry", [](ArchiveWriter& w) { return w.insert_entry(0, bytes_of("x")); },
       "no archive entry is being written"},
      {"put in a deflated entry",
       [](ArchiveWriter& w) {
         if (auto r = w.begin_entry("b", Compression::Deflate); !r) return r;
         return w.insert_entry(0, bytes_of("x"));
       },
       "b: only a stored entry takes bytes ahead of its end"},
      {"put in past the end",
       [](ArchiveWriter& w) {
         if (auto r = w.begin_entry("b", Compression::Stored); !r) return r;
         if (auto r = w.write_entry(std::string_view("abc")); !r) return r;
         return w.insert_entry(4, bytes_of("x"));
       },
       "b: the entry holds 3 bytes, none at 4"},
  };
  for (const Case& c : cases) {
    ArchiveWriter w;
    ASSERT_TRUE(w.add_entry("a", std::string_view("1"), Compression::Stored).has_value());
    auto r = c.step(w);
    ASSERT_FALSE(r.has_value()) << c.what;
    EXPECT_EQ(r.error(), FileError::other(c.text)) << c.what << ": " << r.error().text();
    // The writer stays refused: no half-made archive comes out of it.
    EXPECT_EQ(w.add_entry("z", std::string_view("1"), Compression::Stored).error(), r.error()) << c.what;
    EXPECT_EQ(w.finish().error(), r.error()) << c.what;
  }
  ArchiveWriter open_entry;
  ASSERT_TRUE(open_entry.begin_entry("x", Compression::Stored).has_value());
  EXPECT_EQ(open_entry.finish().error().text(), "x: the entry was not ended");
}

TEST(Archive, EntryCountStaysWithinTheClassicFormat) {
  ArchiveWriter w;
  for (std::size_t i = 0; i < kMaxArchiveEntries; ++i) {
    ASSERT_TRUE(w.add_entry(std::to_string(i), std::string_view(), Compression::Stored).has_value()) << i;
  }
  EXPECT_EQ(w.add_entry("one too many", std::string_view(), Compression::Stored).error().text(),
            "one too many: an archive holds at most 65535 entries");

  // An archive from another tool with more entries (zip64) is refused.
  const auto many = zip64_with_empty_entries(kMaxArchiveEntries + 1);
  EXPECT_EQ(ArchiveReader::open(many).error().text(),
            "not a valid tallowbay UI file: the archive has 65536 entries, more than the 65535 allowed");
}

}  // namespace
}  // namespace sketvane::format
