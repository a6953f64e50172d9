/*
 * Checks the writing and reading of document files against each other. Most tests save a document
 * to bytes in memory, open them again and compare the text, the images and the warnings; the rest
 * open damaged or hand-built input and compare the error or warning word for word, so a change of
 * wording in the reader or writer shows up here. The helpers at the top carry both kinds: save
 * makes the bytes, names_in and entry_text look inside them through ArchiveReader, and archive_of
 * packs arbitrary entries. Limits are lowered through detail::read_document_file, so reaching one
 * takes little data.
 */
#include "format/container.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <map>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "base/atomic_file.hpp"
#include "doc/tree/document_generator.hpp"
#include "doc/tree/document_json.hpp"
#include "doc/tree/document_test_fixture.hpp"
#include "doc/tree/normalize.hpp"
#include "format/archive.hpp"
#include "format/envelope.hpp"
#include "format/format_test_support.hpp"
#include "format/image_store.hpp"

namespace sketvane::format {
namespace {

using testing::bytes_of;
using testing::text_of;

// A failed write is recorded as a test failure and gives empty bytes, so the caller runs on to its
// own checks instead of stopping here. The error text after the check is evaluated only when the
// check fails, which is why error() may be named there although the result normally holds a value;
// the same pattern is used throughout these tests.
std::vector<std::uint8_t> save(const doc::Document& d, std::optional<std::span<const std::uint8_t>> thumbnail = {},
                               const std::vector<Version>& versions = {}, const std::vector<Branch>& branches = {}) {
  auto bytes = write_document_file(d, thumbnail, versions, branches);
  EXPECT_TRUE(bytes.has_value()) << bytes.error().text();
  return bytes.value_or(std::vector<std::uint8_t>{});
}

// The names keep the order the reader gives them, and the layout test depends on that order. An
// archive that does not open gives an empty list next to the recorded failure.
std::vector<std::string> names_in(const std::vector<std::uint8_t>& zip) {
  auto reader = ArchiveReader::open(zip);
  EXPECT_TRUE(reader.has_value());
  return reader ? reader->entry_names() : std::vector<std::string>{};
}

std::string entry_text(const std::vector<std::uint8_t>& zip, std::string_view name) {
  auto reader = ArchiveReader::open(zip);
  EXPECT_TRUE(reader.has_value());
  return text_of(reader->read_entry(name, 1 << 30).value());
}

// An archive holding the given entries as they are.
std::vector<std::uint8_t> archive_of(const std::vector<std::pair<std::string, std::string>>& entries) {
  // Goes straight to ArchiveWriter, past the checks of write_document_file, so a test can pack
  // names and texts that a save would refuse. Images are deflated here too, where a saved file
  // stores them, so the reader is seen to take them either way.
  ArchiveWriter w;
  for (const auto& [name, bytes] : entries) EXPECT_TRUE(w.add_entry(name, bytes, Compression::Deflate).has_value());
  return w.finish().value();
}

// Makes a well-formed image name without any image behind it: 64 lowercase hexadecimal digits,
// filled up with zeros. The 1 added keeps the result from being all zeros; hex_hash(1) is 63 zeros
// and a 2, and hex_hash(20) ends in 15. With the fixed width, names sort in the order of n.
std::string hex_hash(std::size_t n) { return fmt::format("{:064x}", n + 1); }

// The error text of reading, or "ok".
std::string open_text(const std::vector<std::uint8_t>& bytes) {
  // Warnings are dropped, so "ok" means only that the file opened, perhaps with parts left out.
  auto r = read_document_file(bytes);
  return r ? std::string("ok") : r.error().text();
}

// A random document whose images are small real PNG files keyed by their
// own hashes, every reference to an image following the new key.
doc::Document document_with_pngs(std::uint64_t seed, std::size_t layers) {
  // The generated images are exchanged on the serialized text rather than in the tree: replacing
  // the key in the text catches every reference, wherever the document keeps it, without this
  // helper knowing the places.
  doc::GeneratorOptions options;
  options.seed = seed;
  options.layers = layers;
  doc::DocumentGenerator generator(options);
  const doc::Document generated = generator.document();
  std::string text = doc::serialize_document(generated).value();
  std::map<std::string, ImageEntry> images;
  std::uint32_t n = 0;
  for (const auto& [key, image] : generated.images) {
    ++n;
    // Each image gets its own size from n (the first is 3 by 3, the second 6 by 5), and the last
    // argument differs between seeds as well, so documents of different seeds do not end up with
    // the same image by accident.
    const auto png = testing::make_png(n * 3, n * 2 + 1, static_cast<std::uint32_t>(seed * 100 + n));
    const std::string hash = image_hash(png).value();
    // The search goes on from the place just replaced, so the loop ends only as long as the old
    // key does not occur inside the hash that takes its place.
    for (std::size_t at = text.find(key); at != std::string::npos; at = text.find(key, at)) {
      text.replace(at, key.size(), hash);
    }
    images.emplace(hash, image_entry_from_bytes(png));
  }
  doc::Document d = doc::deserialize_document(text).value();
  // The new images go in after parsing, under the same hashes the text now refers to. A reference
  // without its image would show up as a warning in the tests that expect none.
  for (auto& [hash, image] : images) d.images.insert_or_assign(hash, image);
  return d;
}

// Walks both maps in step and so relies on equal maps giving their entries in the same order. The
// size is asserted first because the loop tests only the end of a; with fewer entries in b the
// second iterator would run past its end. A failed assertion leaves only this helper, and the
// calling test goes on.
void expect_same_images(const ImageMap& a, const ImageMap& b) {
  ASSERT_EQ(a.size(), b.size());
  for (auto ia = a.begin(), ib = b.begin(); ia != a.end(); ++ia, ++ib) {
    EXPECT_EQ(ia->first, ib->first);
    EXPECT_EQ(ia->second.width, ib->second.width);
    EXPECT_EQ(ia->second.height, ib->second.height);
    // The bytes are held by pointer, so both pointers are asserted before they are followed.
    ASSERT_TRUE(ia->second.bytes && ib->second.bytes);
    EXPECT_EQ(*ia->second.bytes, *ib->second.bytes);
  }
}

TEST(DocumentFile, FreshDocumentHoldsOnlyItsText) {
  const auto zip = save(doc::Document{});
  EXPECT_EQ(names_in(zip), (std::vector<std::string>{"document.json"}));
  const std::string text = entry_text(zip, "document.json");
  EXPECT_TRUE(text.starts_with(R"({"format":"sketvane","version":1,"imageIndex":[],"name":"Untitled","pages":[1],)"))
      << text;
  // An sRGB document without libraries, presets, categories or snapshots
  // ends with its comments.
  EXPECT_TRUE(text.ends_with(R"("comments":[]})")) << text;

  // A profile other than sRGB is written as a key of its own after the comments, so leaving the
  // key out is what stands for sRGB.
  doc::Document p3;
  p3.color_profile = doc::ColorProfile::DisplayP3;
  EXPECT_TRUE(entry_text(save(p3), "document.json").ends_with(R"("comments":[],"color_profile":"displayP3"})"));
}

TEST(DocumentFile, RandomDocumentsWithImagesComeBackEqual) {
  for (std::uint64_t seed = 1; seed <= 12; ++seed) {
    const doc::Document d = document_with_pngs(seed, 150);
    // Without this the comparison of images could pass on two empty stores and prove nothing.
    ASSERT_FALSE(d.images.empty());
    const auto zip = save(d);
    auto opened = read_document_file(zip);
    ASSERT_TRUE(opened.has_value()) << seed << ": " << opened.error().text();
    EXPECT_EQ(opened->warnings, Warnings{}) << seed;
    EXPECT_EQ(doc::serialize_document(opened->document).value(), doc::serialize_document(d).value()) << seed;
    expect_same_images(opened->document.images, d.images);
    for (const auto& [hash, image] : opened->document.images) {
      EXPECT_EQ(image.width, d.images.at(hash).width);
      // Bytes that are not recognised as an image are kept with size 0, so equal widths alone
      // would also hold if neither side had recognised the PNG.
      EXPECT_NE(image.width, 0u);
    }
    // Saving what was opened gives the same bytes.
    EXPECT_EQ(save(opened->document), zip) << seed;
  }
}

// A document whose text spans many of the pieces it is read in as it
// inflates comes back equal, and saves to the same bytes.
TEST(DocumentFile, LargeDocumentsReadAsTheyInflateComeBackEqual) {
  doc::GeneratorOptions options;
  options.seed = 5;
  options.layers = 4000;
  options.images = false;
  const doc::Document d = doc::generate_document(options);
  const auto zip = save(d);
  // Makes sure the text is above 1 MiB. If the generator came to make smaller documents, the test
  // would otherwise still pass without covering many pieces.
  ASSERT_GT(entry_text(zip, "document.json").size(), 1u << 20);
  auto opened = read_document_file(zip);
  ASSERT_TRUE(opened.has_value()) << opened.error().text();
  EXPECT_EQ(doc::serialize_document(opened->document).value(), doc::serialize_document(d).value());
  EXPECT_EQ(save(opened->document), zip);
  // Inflating the next piece on the thread pool while one is read changes
  // nothing read, nor the error of an entry that fails its checksum at the end.
  auto ahead = detail::read_document_file(zip, {.inflate_ahead_from = 0});
  // A threshold of 0 is reached by every declared size, so the pool is used whatever the size of
  // this document; the default would wait for 16 MiB. The limits not named in the braces keep
  // their defaults.
  ASSERT_TRUE(ahead.has_value()) << ahead.error().text();
  EXPECT_EQ(save(ahead->document), zip);
  auto crc = zip;
  const auto entry = testing::raw_entries(crc)[0];
  // The checksum stands twice in a zip archive, at offset 14 of the local header and at offset 16
  // of the central directory record. Both are changed in the same way so that they still agree
  // with each other, and what fails is the comparison with the inflated data at the end of the
  // entry. Entry 0 is document.json, which the writer puts first.
  crc[entry.local + 14] ^= 0xff;
  crc[entry.central + 16] ^= 0xff;
  EXPECT_EQ(detail::read_document_file(crc, {.inflate_ahead_from = 0}).error().text(),
            "not a valid tallowbay UI file: document.json: CRC error");
}

// Every file we write, with images, thumbnail and a version, passes the
// system's zip tools, and every entry carries the fixed date.
TEST(DocumentFile, SystemZipToolsAcceptSavedFiles) {
  // The tools belong to the system and may not be installed; the test is then skipped rather than
  // failed.
  if (!testing::have_tool("unzip") || !testing::have_tool("zipinfo")) GTEST_SKIP() << "unzip/zipinfo missing";
  const doc::Document d = document_with_pngs(5, 80);
  const auto shared = std::make_shared<const doc::Document>(document_with_pngs(6, 40));
  std::vector<Version> versions = {Version{.id = "1700000000000", .name = "first", .time = 1700000000,
                                           .design = VersionContent{VersionContent::Design{shared}}}};
  // One document serves as the version's design, as the branch's base and head and as the
  // library's document, so the archive has every kind of part while its content stays small.
  const std::vector<Branch> branches = {Branch{.id = "b-1", .name = "branch", .base = shared, .head = shared}};
  auto with_library = d;
  auto library = std::make_shared<doc::PublishedLibrary>();
  library->document = shared;
  library->manifest.id = "lib-1";
  library->manifest.name = "Kit";
  with_library.published_library = library;
  const auto thumbnail = testing::make_png(4, 4, 1);
  testing::TempDir dir;
  // The two ends of what a file can hold: document.json alone, and a file with images, thumbnail,
  // version, branch and published library together. Each round replaces a.sketvane of the round
  // before.
  for (const auto& bytes : {save(doc::Document{}), save(with_library, thumbnail, versions, branches)}) {
    const auto file = dir.path / "a.sketvane";
    ASSERT_TRUE(base::write_file_atomic(file, std::as_bytes(std::span(bytes))).has_value());
    const auto test = testing::run_tool("unzip -t '" + file.string() + "'");
    EXPECT_EQ(test.status, 0) << test.output;
    const auto info = testing::run_tool("zipinfo '" + file.string() + "'");
    EXPECT_EQ(info.status, 0) << info.output;
    const auto names = names_in(bytes);
    const std::size_t entries = names.size();
    std::size_t dated = 0;
    // The tool lists each entry with its date, so the number of matches must equal the number of
    // entries; one entry with another date makes the count fall short. 1 January 1980 is the
    // earliest day the zip date field can express.
    for (std::size_t at = info.output.find("80-Jan-01 00:00"); at != std::string::npos;
         at = info.output.find("80-Jan-01 00:00", at + 1)) {
      ++dated;
    }
    EXPECT_EQ(dated, entries) << info.output;
    auto opened = read_document_file(bytes);
    ASSERT_TRUE(opened.has_value());
    EXPECT_EQ(opened->warnings, Warnings{});
  }
}

// Bytes that are not UTF-8 in a name, a text, a version's name and a
// branch's name (come in some way that did not mend them) never make the
// file unreadable: the writer puts U+FFFD where the reader would refuse.
TEST(DocumentFile, TextThatIsNotUtf8IsWrittenAsTheReaderTakesIt) {
  doc::Document d;
  d.name = "doc \xff";
  const auto shared = std::make_shared<const doc::Document>(d);
  const std::vector<Version> versions = {Version{.id = "v1", .name = "v \xed\xa0\x80", .time = 1,
                                                 .design = VersionContent{VersionContent::Design{shared}}}};
  const std::vector<Branch> branches = {Branch{.id = "b-1", .name = "b \xfe", .base = shared, .head = shared}};
  auto opened = read_document_file(save(d, std::nullopt, versions, branches));
  ASSERT_TRUE(opened.has_value()) << opened.error().text();
  EXPECT_EQ(opened->warnings, Warnings{});
  EXPECT_EQ(opened->document.name, "doc \uFFFD");
  ASSERT_EQ(opened->versions.size(), 1u);
  // One U+FFFD stands for each byte here, not one for the whole group. ED may be followed only by
  // 80 to 9F in UTF-8, so with A0 after it the ED is already bad on its own, and the two
  // continuation bytes left over are bad in turn.
  EXPECT_EQ(opened->versions[0].name, "v \uFFFD\uFFFD\uFFFD");
  ASSERT_EQ(opened->branches.size(), 1u);
  EXPECT_EQ(opened->branches[0].name, "b \uFFFD");
  ASSERT_TRUE(opened->branches[0].base);
  // The document inside the branch is mended as well, not only the branch's own name; its pointer
  // is asserted above before it is followed here.
  EXPECT_EQ(opened->branches[0].base->name, "doc \uFFFD");
}

TEST(DocumentFile, SavedLayoutOfEntries) {
  const doc::Document d = document_with_pngs(3, 30);
  // The version shares one image with the document and brings one of its own.
  auto version_doc = std::make_shared<doc::Document>(document_with_pngs(4, 10));
  version_doc->images.insert(*d.images.begin());
  const auto thumbnail = testing::make_png(2, 2, 9);
  std::vector<Version> versions = {Version{.id = "v1", .name = "v", .time = 1,
                                           .design = VersionContent{VersionContent::Design{version_doc}}}};
  const auto zip = save(d, thumbnail, versions);

  // The order is built by hand: the text, then the document's images sorted by hash, then those of
  // the version that the document does not have. The shared image is therefore expected once,
  // among the document's own, and a second copy under versions would make the lists differ.
  std::vector<std::string> expected = {"document.json"};
  std::set<std::string> hashes;
  for (const auto& [hash, image] : d.images) hashes.insert(hash);
  for (const auto& hash : hashes) expected.push_back("images/" + hash);
  for (const auto& [hash, image] : version_doc->images) {
    if (!hashes.contains(hash)) expected.push_back("images/" + hash);
  }
  expected.push_back("thumbnail.png");
  std::vector<std::string> names = names_in(zip);
  // Has to come before the comparison below, which takes as many names as are expected and would
  // reach past the end of a shorter list.
  ASSERT_GE(names.size(), expected.size());
  EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + static_cast<std::ptrdiff_t>(expected.size())),
            expected);
  // No branches and no library are passed to save, so whatever follows the thumbnail can only
  // belong to the version history.
  for (std::size_t i = expected.size(); i < names.size(); ++i) EXPECT_TRUE(names[i].starts_with("versions/")) << names[i];

  // Opening: the document keeps its own images; the version's own image
  // stays with the version.
  auto opened = read_document_file(zip);
  ASSERT_TRUE(opened.has_value()) << opened.error().text();
  EXPECT_EQ(opened->warnings, Warnings{});
  expect_same_images(opened->document.images, d.images);
  ASSERT_EQ(opened->versions.size(), 1u);
  // The version gets back its full set, including the image stored only once for it and the
  // document together.
  expect_same_images(version_images(opened->versions[0]), version_doc->images);
}

TEST(DocumentFile, BareTextOpensWithoutImages) {
  const std::string listed = R"({"format":"sketvane","version":1,"imageIndex":[{"hash":")" + hex_hash(1) +
                             R"(","width":1,"height":1}],"name":"Bare","pages":[],"nodes":{},"next_id":2})";
  // Blanks, tabs and line ends before the opening brace must not turn the text into a supposed
  // archive.
  for (const std::string prefix : {"", "\n\n \t\r\n"}) {
    auto opened = read_document_file(bytes_of(prefix + listed));
    ASSERT_TRUE(opened.has_value()) << opened.error().text();
    EXPECT_EQ(opened->document.name, "Bare");
    EXPECT_TRUE(opened->document.images.empty());
    // The index lists a hash, yet nothing is reported: without a lookup, images are not searched
    // for, and so none counts as missing.
    EXPECT_EQ(opened->warnings, Warnings{});
    EXPECT_TRUE(opened->versions.empty());
    EXPECT_TRUE(opened->branches.empty());
  }
}

// Text on its own takes the images its index lists from the lookup, within
// the same limits and with the same warnings as an archive; only hashes are
// ever asked for.
TEST(DocumentFile, BareTextTakesItsImagesFromTheLookup) {
  const std::string a = hex_hash(1), b = hex_hash(2), c = hex_hash(3);
  const std::string text = R"({"format":"sketvane","version":1,"imageIndex":[{"hash":")" + a + R"("},{"hash":")" +
                           b + R"("},{"hash":")" + c + R"("},{"hash":"../x"}],"name":"Bare","pages":[],"nodes":{},)"
                           R"("next_id":2})";
  // Records each hash in the order the reader asks for it, so the test can also see what was never
  // asked for.
  std::vector<std::string> asked;
  const ImageLookup lookup = [&](std::string_view hash) -> std::optional<std::vector<std::uint8_t>> {
    asked.emplace_back(hash);
    if (hash == c) return std::nullopt;
    // Three outcomes by hash: a gives 1000 bytes, b gives 10, and c has no data. The bytes are no
    // real image, which does not keep them out of the store.
    return std::vector<std::uint8_t>(hash == a ? 1000 : 10, 'x');
  };
  auto opened = read_document_file(bytes_of(text), lookup);
  ASSERT_TRUE(opened.has_value()) << opened.error().text();
  // The index also lists "../x", which must not reach the lookup: a lookup that turns the name
  // into a path beside the file would leave its folder with it. The name still gets a warning
  // below, ahead of the one for c although the index lists it last.
  EXPECT_EQ(asked, (std::vector<std::string>{a, b, c}));
  ASSERT_EQ(opened->document.images.size(), 2u);
  EXPECT_EQ(opened->document.images.at(b).bytes->size(), 10u);
  const std::string missing = " is used by the file but its data is missing: it is left out, and saving this file "
                              "again drops it";
  EXPECT_EQ(opened->warnings, (Warnings{"image ../x" + missing, "image " + c + missing}));

  // With 500 bytes for all images, the 1000 of a do not fit and are left out. They are not charged
  // to the budget either, so the 10 bytes of b still get in, and one image remains.
  auto limited = detail::read_document_file(bytes_of(text), {.images_budget = 500}, lookup);
  ASSERT_TRUE(limited.has_value());
  EXPECT_EQ(limited->document.images.size(), 1u);
  EXPECT_EQ(limited->warnings.front(), "image " + a + " couldn't be read (images/" + a +
                                           " is too large: all images together exceed 500 bytes): it is left out, "
                                           "and saving this file again drops it");
}

// The envelope's version and shape, read the same way from a bare text and
// from an archive.
TEST(DocumentFile, EnvelopeVersionAndShape) {
  const std::string rest = R"("name":"D","pages":[],"nodes":{},"next_id":2)";
  struct Case {
    std::string text;
    std::string expected;
  };
  // Only a whole number above 1 makes a file too new; strings, negative numbers, fractions, null
  // and 0 are read as if no version were given. Numbers past 32 bits are shown as 4294967295, as
  // with 1099511627776. Of two versions the later counts even when it is unusable, so 2 followed
  // by "x" opens. Columns count from 1: the braces and the rest make 46 characters, the blank is
  // 47 and the x is 48; a version of 12 characters in front moves it to 60, and this error comes
  // before the one about the version.
  const Case cases[] = {
      {R"({"version":2,)" + rest + "}", "this file was saved by a newer tallowbay UI (format version 2)"},
      {R"({"version":1099511627776,)" + rest + "}",
       "this file was saved by a newer tallowbay UI (format version 4294967295)"},
      {R"({"version":4294967295,)" + rest + "}",
       "this file was saved by a newer tallowbay UI (format version 4294967295)"},
      {R"({"version":1,"version":2,)" + rest + "}", "this file was saved by a newer tallowbay UI (format version 2)"},
      {R"({"version":2,"version":"x",)" + rest + "}", "ok"},
      {R"({"version":"2",)" + rest + "}", "ok"},
      {R"({"version":-1,)" + rest + "}", "ok"},
      {R"({"version":1.5,)" + rest + "}", "ok"},
      {R"({"version":null,)" + rest + "}", "ok"},
      {R"({"version":0,)" + rest + "}", "ok"},
      {"{" + rest + "}", "ok"},
      {R"({"format":["anything"],"version":1,)" + rest + "}", "ok"},
      {R"({"imageIndex":5,)" + rest + "}", "ok"},
      {R"({"imageIndex":[7,{},{"hash":3},null],)" + rest + "}", "ok"},
      {"{" + rest + "} \n", "ok"},
      {"{" + rest + "} x",
       "not a valid tallowbay UI file: trailing characters at line 1 column 48"},
      {R"({"version":2,)" + rest + "} x", "not a valid tallowbay UI file: trailing characters at line 1 column 60"},
      {R"({"name":)", "not a valid tallowbay UI file: EOF while parsing a value at line 1 column 8"},
      {R"({"name":"D"})", "not a valid tallowbay UI file: missing field `pages` at line 1 column 12"},
  };
  for (const Case& c : cases) {
    // Each text goes in twice, bare and packed, and must give the same message, so line and column
    // count within the document text and not within the archive.
    EXPECT_EQ(open_text(bytes_of(c.text)), c.expected) << "bare " << c.text;
    EXPECT_EQ(open_text(archive_of({{"document.json", c.text}})), c.expected) << "archive " << c.text;
  }
  // A top level that is no object names what was expected.
  const std::string array_error = open_text(archive_of({{"document.json", "[1,2]"}}));
  EXPECT_EQ(array_error,
            "not a valid tallowbay UI file: invalid type: sequence, expected a tallowbay UI document object at line 1 "
            "column 5");
}

TEST(DocumentFile, TextThatIsNotUtf8) {
  struct Case {
    std::string bytes;
    std::string expected;
  };
  // The opening up to the quote of the value takes 9 bytes, 0 to 8, so the bad sequence starts at
  // index 9. The number of bytes is the part that was still well formed: F0 9F 98 is a good
  // beginning that 28 breaks, hence 3, while after E2 the 28 fails at once, hence 1. A text that
  // ends where the sequence could still have gone on is called incomplete instead.
  const Case cases[] = {
      {"{\"name\":\"\xff\"}", "not a valid tallowbay UI file: invalid utf-8 sequence of 1 bytes from index 9"},
      {"{\"name\":\"\xe2\x28\xa1\"}", "not a valid tallowbay UI file: invalid utf-8 sequence of 1 bytes from index 9"},
      {"{\"name\":\"\xf0\x9f\x98\x28\"}",
       "not a valid tallowbay UI file: invalid utf-8 sequence of 3 bytes from index 9"},
      {"{\"name\":\"\xed\xa0\x80\"}", "not a valid tallowbay UI file: invalid utf-8 sequence of 1 bytes from index 9"},
      {"{\"name\":\"\xe2\x82", "not a valid tallowbay UI file: incomplete utf-8 byte sequence from index 9"},
      {"{\"name\":\"\xf0", "not a valid tallowbay UI file: incomplete utf-8 byte sequence from index 9"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(open_text(bytes_of(c.bytes)), c.expected);
    EXPECT_EQ(open_text(archive_of({{"document.json", c.bytes}})), c.expected);
  }
}

TEST(DocumentFile, RequiredPartsMissingOrBroken) {
  // Input with nothing but blanks has no text to read and is judged as an archive, as is input
  // that begins with a zip signature but has no archive behind it.
  EXPECT_EQ(open_text({}), "not a valid tallowbay UI file: Not a zip archive");
  EXPECT_EQ(open_text(bytes_of("  \n")), "not a valid tallowbay UI file: Not a zip archive");
  EXPECT_EQ(open_text(bytes_of("PK\x03\x04 not really")), "not a valid tallowbay UI file: Not a zip archive");
  EXPECT_EQ(open_text(archive_of({{"other.json", "{}"}})), "not a valid tallowbay UI file: document.json: No such file");

  // A declared size above the limit of document.json is refused before
  // anything is read.
  auto zip = save(doc::Document{});
  // The limit plus one is 2,147,483,649, which still fits the 32-bit size field of a plain zip
  // header. Only the declared size is changed; the entry's data stays as small as it was.
  testing::declare_size(zip, testing::raw_entries(zip)[0], static_cast<std::uint32_t>(kArchiveDocumentLimit + 1));
  EXPECT_EQ(open_text(zip), "not a valid tallowbay UI file: document.json is too large");
  // The actual size counts too, whatever the headers say.
  const auto text = bytes_of(doc::serialize_document(doc::Document{}).value());
  // The same document opens under the normal limits, so the refusal below is due to the limit of
  // 100 bytes alone.
  auto small = read_document_file(save(doc::Document{}));
  ASSERT_TRUE(small.has_value());
  EXPECT_EQ(detail::read_document_file(save(doc::Document{}), {.document = 100}).error().text(),
            "not a valid tallowbay UI file: document.json is too large");
  // A text that reads but whose entry fails its checksum is refused with the
  // archive's reason, though the reading is done by then.
  auto crc = save(doc::Document{});
  const auto entry = testing::raw_entries(crc)[0];
  crc[entry.local + 14] ^= 0xff;
  crc[entry.central + 16] ^= 0xff;
  EXPECT_EQ(open_text(crc), "not a valid tallowbay UI file: document.json: CRC error");
}

// The text of a document listing `listed` hashes, and an archive with it and
// the given image entries.
std::vector<std::uint8_t> file_with_images(const std::vector<std::string>& listed,
                                           const std::vector<std::pair<std::string, std::string>>& images) {
  // The text is written by hand so that the index and the images in the archive can disagree.
  // Doubled braces in the format string give single ones in the result.
  std::string text = R"({"format":"sketvane","version":1,"imageIndex":[)";
  for (std::size_t i = 0; i < listed.size(); ++i) {
    text += fmt::format(R"({}{{"hash":"{}","width":1,"height":1}})", i ? "," : "", listed[i]);
  }
  text += R"(],"name":"D","pages":[],"nodes":{},"next_id":2})";
  std::vector<std::pair<std::string, std::string>> entries = {{"document.json", text}};
  // Images follow document.json in the order given, which makes them entries 1, 2 and so on for
  // tests that edit the raw headers.
  entries.insert(entries.end(), images.begin(), images.end());
  return archive_of(entries);
}

std::string missing_warning(const std::string& hash) {
  return "image " + hash + " is used by the file but its data is missing: it is left out, and saving this file again drops it";
}

TEST(DocumentFile, MissingImagesAreCountedPastTwenty) {
  struct Case {
    std::size_t missing;
    std::vector<std::string> tail;
  };
  // Both sides of the limit of 20: exactly 20 missing images are all named with no extra line, 21
  // give 20 names and a line counting 1, and 25 give the same 20 names and a line counting 5.
  const Case cases[] = {{20, {}}, {21, {"1 more images couldn't be loaded"}}, {25, {"5 more images couldn't be loaded"}}};
  for (const Case& c : cases) {
    std::vector<std::string> listed;
    for (std::size_t i = 0; i < c.missing; ++i) listed.push_back(hex_hash(i));
    auto opened = read_document_file(file_with_images(listed, {}));
    ASSERT_TRUE(opened.has_value());
    Warnings expected;
    for (std::size_t i = 0; i < std::min<std::size_t>(c.missing, 20); ++i) expected.push_back(missing_warning(listed[i]));
    expected.insert(expected.end(), c.tail.begin(), c.tail.end());
    EXPECT_EQ(opened->warnings, expected) << c.missing;
  }
}

TEST(DocumentFile, ImagesListedUnlistedAndUnreadable) {
  // The three ways index and archive can meet: listed with its data, listed without it, and
  // present without being listed. Only the second gives a warning; an unlisted image is kept.
  const std::string listed_present = hex_hash(1), listed_missing = hex_hash(2), unlisted = hex_hash(3);
  const std::string not_an_image = "plain words, no picture";
  const auto png = text_of(testing::make_png(7, 5, 1));
  auto opened = read_document_file(file_with_images(
      {listed_present, listed_missing}, {{"images/" + listed_present, png}, {"images/" + unlisted, not_an_image}}));
  ASSERT_TRUE(opened.has_value());
  EXPECT_EQ(opened->warnings, Warnings{missing_warning(listed_missing)});
  const auto& images = opened->document.images;
  ASSERT_EQ(images.size(), 2u);
  // The index claims 1 by 1 for this image; 7 by 5 comes from the PNG bytes, so the sizes in the
  // index do not decide.
  EXPECT_EQ(images.at(listed_present).width, 7u);
  EXPECT_EQ(images.at(listed_present).height, 5u);
  // Bytes that are no known image stay, at size 0, and are saved unchanged.
  EXPECT_EQ(images.at(unlisted).width, 0u);
  EXPECT_EQ(images.at(unlisted).height, 0u);
  const auto again = save(opened->document);
  EXPECT_EQ(entry_text(again, "images/" + unlisted), not_an_image);
  // The index of a saved file follows the image store and not the index that was read: the image
  // that was not listed before is listed now.
  EXPECT_TRUE(entry_text(again, "document.json").find(R"({"hash":")" + unlisted + R"(","width":0,"height":0})") !=
              std::string::npos);
}

// Entry names under images/ that are no hash are never taken, so they can
// never come back as a path when the file is saved.
TEST(DocumentFile, ImageNamesMustBeHashes) {
  const std::string good = hex_hash(7);
  std::string upper = good;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // The hash of 7 is zeros and an 8, which upper case leaves as it is. The A put in front is what
  // makes the name differ from a valid one, since only lowercase digits are accepted.
  upper[0] = 'A';
  struct Case {
    std::string name;
    std::string shown;  // how the warning names it; empty: no warning
  };
  // Covers a path that climbs out, an uppercase digit, a name too short, and one of 65 digits, one
  // too many. The escape character comes back as readable text in the warning, so showing it
  // cannot change the colours of a terminal. The folder entry has 64 characters after the prefix,
  // so a test of length alone would take it; names ending in a slash are passed over without a
  // warning.
  const Case cases[] = {
      {"images/../../x", "../../x"},
      {"images/" + upper, upper},
      {"images/abc", "abc"},
      {"images/" + good + "0", good + "0"},
      {"images/\x1b[31mred", "\\u001b[31mred"},
      {"images/" + good.substr(0, 63) + "/", ""},  // a folder entry
      {"images/", ""},
  };
  for (const Case& c : cases) {
    auto opened = read_document_file(file_with_images({}, {{c.name, "data"}}));
    ASSERT_TRUE(opened.has_value()) << c.name;
    EXPECT_TRUE(opened->document.images.empty()) << c.name;
    const Warnings expected =
        c.shown.empty() ? Warnings{}
                        : Warnings{"image " + c.shown +
                                   " couldn't be read (not a valid image name): it is left out, and saving this file "
                                   "again drops it"};
    EXPECT_EQ(opened->warnings, expected) << c.name;
    // Saving again yields the text alone, which shows that the name was dropped on reading and not
    // merely hidden behind the warning.
    EXPECT_EQ(names_in(save(opened->document)), std::vector<std::string>{"document.json"}) << c.name;
  }
  // A repeated prefix still names the image by its hash.
  auto opened = read_document_file(file_with_images({good}, {{"images/images/" + good, "data"}}));
  ASSERT_TRUE(opened.has_value());
  EXPECT_EQ(opened->warnings, Warnings{});
  EXPECT_TRUE(opened->document.images.contains(good));

  // A store key that is no hash is refused when saving, never written.
  doc::Document bad;
  // The entry is put into the store directly, since the reader never lets such a key in. The
  // writer checks keys for itself, so a document that came from elsewhere is held to the same
  // rule.
  bad.images.insert_or_assign("../escape", image_entry_from_bytes(bytes_of("x")));
  EXPECT_EQ(write_document_file(bad, {}, {}, {}).error(), FileError::other("invalid image hash `../escape`"));
}

TEST(DocumentFile, FirstOfTwoImageEntriesWins) {
  const std::string hash = hex_hash(4);
  // Two entries of one name: made by renaming the second of two entries.
  auto zip = file_with_images({hash}, {{"images/" + hash, "first"}, {"images/" + hex_hash(5), "second"}});
  const auto raw = testing::raw_entries(zip);
  ASSERT_EQ(raw.size(), 3u);
  // In a zip archive the name begins 30 bytes into the local header and 46 bytes into the central
  // record, and 7 more skip "images/". Both places are rewritten so that they agree, and as both
  // hashes have 64 digits no length or offset in the archive changes.
  for (std::size_t at : {raw[2].local + 30, raw[2].central + 46}) {
    std::copy(hash.begin(), hash.end(), zip.begin() + static_cast<std::ptrdiff_t>(at + 7));
  }
  auto opened = read_document_file(zip);
  ASSERT_TRUE(opened.has_value());
  EXPECT_EQ(opened->warnings, Warnings{});
  ASSERT_EQ(opened->document.images.size(), 1u);
  // The word "first" is kept under a made-up hash without a warning: an image goes by the name of
  // its entry, and its bytes are not compared with that hash on reading.
  EXPECT_EQ(text_of(*opened->document.images.at(hash).bytes), "first");
}

TEST(DocumentFile, ImageLimitsTurnIntoWarnings) {
  const std::string a = hex_hash(1), b = hex_hash(2), c = hex_hash(3);
  const std::string k1(1000, 'x');
  const auto zip = file_with_images({a, b, c}, {{"images/" + a, k1}, {"images/" + b, k1}, {"images/" + c, k1}});
  const auto left_out = [](const std::string& hash, const std::string& why) {
    return "image " + hash + " couldn't be read (" + why + "): it is left out, and saving this file again drops it";
  };
  // Each image alone within its limit, the three together over the budget.
  auto budget = detail::read_document_file(zip, {.images_budget = 2500});
  ASSERT_TRUE(budget.has_value());
  // The first two images add up to 2000 bytes of the 2500; the third would make it 3000 and is the
  // only one left out. Those already read stay.
  EXPECT_EQ(budget->warnings,
            Warnings{left_out(c, "images/" + c + " is too large: all images together exceed 2500 bytes")});
  EXPECT_EQ(budget->document.images.size(), 2u);

  // One byte below the size of each image, so all three are refused one by one. The reason then
  // names no total, which tells this limit apart from the shared budget.
  auto each = detail::read_document_file(zip, {.image = 999});
  ASSERT_TRUE(each.has_value());
  EXPECT_EQ(each->warnings, (Warnings{left_out(a, "images/" + a + " is too large"),
                                      left_out(b, "images/" + b + " is too large"),
                                      left_out(c, "images/" + c + " is too large")}));
  EXPECT_TRUE(each->document.images.empty());
}

TEST(DocumentFile, TreeProblemsBecomeWarningsAndAreRepaired) {
  doc::testing::TestDoc t;
  const doc::NodeId f1 = t.add(doc::NodeType::Frame, t.page);
  const doc::NodeId f2 = t.add(doc::NodeType::Frame, t.page);
  const doc::NodeId child = t.add(doc::NodeType::Rectangle, f1);
  // The rectangle was added under f1 and is now listed by f2 as well, so two frames claim the same
  // child.
  t.edit(f2).children.push_back(child);
  // Asserts that the damage is one validate_tree notices; otherwise the comparison of warnings
  // below would hold between two empty lists.
  ASSERT_FALSE(doc::validate_tree(t.doc).empty());
  auto opened = read_document_file(save(t.doc));
  ASSERT_TRUE(opened.has_value());
  // The warnings equal what validation says about the document before saving, so the writer passes
  // the tree on as it is and the repair happens while reading.
  EXPECT_EQ(opened->warnings, doc::validate_tree(t.doc));
  EXPECT_TRUE(doc::validate_tree(opened->document).empty());
}

TEST(DocumentFile, BadBranchIdFailsTheWholeSave) {
  const auto d = std::make_shared<const doc::Document>();
  // An empty id, one of 65 characters and one with a blank are all refused with the same message.
  // A bad branch found on reading only costs a warning, but on saving it stops the whole file, so
  // no branch is lost unnoticed.
  for (const std::string& id : std::vector<std::string>{"", std::string(65, 'a'), "has blank"}) {
    std::vector<Branch> branches = {Branch{.id = id, .name = "b", .base = d, .head = d}};
    EXPECT_EQ(write_document_file(*d, {}, {}, branches).error(),
              FileError::other("invalid or duplicate branch id `" + id + "`"));
  }
}

// Saving goes through the atomic replacement: the old file's mode stays and
// the result opens.
TEST(DocumentFile, SaveReplacesTheFileKeepingItsMode) {
  testing::TempDir dir;
  const auto file = dir.write("doc.sketvane", bytes_of("old"));
  ASSERT_EQ(::chmod(file.c_str(), 0600), 0);
  const doc::Document d = document_with_pngs(9, 20);
  const auto bytes = save(d);
  ASSERT_TRUE(base::write_file_atomic(file, std::as_bytes(std::span(bytes))).has_value());
  struct stat st{};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  // The mode also carries the type of the file; the mask leaves the permission bits to compare.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  std::ifstream in(file, std::ios::binary);
  // Reads the file byte by byte without skipping blanks, as formatted input would. The extra
  // parentheses around the first argument keep the line from being parsed as the declaration of a
  // function.
  const std::vector<std::uint8_t> back((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto opened = read_document_file(back);
  ASSERT_TRUE(opened.has_value());
  expect_same_images(opened->document.images, d.images);
}

}  // namespace
}  // namespace sketvane::format
