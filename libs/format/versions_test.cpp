/*
 * Exercises version histories end to end on archives built in memory. Small builders make versions
 * from raw text; these go out through write_versions, or an archive is assembled by hand from
 * literal entries, and read_versions takes the history back while it appends to a warning list and
 * lowers a budget in place. Stored text stays opaque until load_version_design, which is why many
 * fixtures hold text that is no document at all. Error and warning texts are compared whole, so
 * rewording one in the library means changing it here too. The tests share no state: each makes
 * its own writer, warnings and budget.
 */
#include "format/versions.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include "base/json/writer.hpp"
#include "format/envelope.hpp"
#include "format/versions_test_support.hpp"

namespace sketvane::format {
namespace {

using testing::archive_of;
using testing::document_with_images;
using testing::finish_and_open;
using testing::hash_of;

// A stored document text that prepare_document reads.
std::string stored_text(std::string_view name) {
  // EXPECT is used because ASSERT returns without a value and so compiles only in void functions;
  // on failure the helper goes on with an empty text.
  auto text = document_text(doc::Document(std::string(name)));
  EXPECT_TRUE(text.has_value());
  return text.value_or("");
}

// Nothing looks at the text here, so a test can pass an empty, malformed or non-UTF-8 one. Name,
// description, time and the autosave flag keep their defaults unless the test sets them
// afterwards.
Version stored_version(std::string id, std::string text, ImageMap images = {}) {
  Version v;
  v.id = std::move(id);
  // The range constructor converts char by char, so a byte such as \xff arrives as 255 even where
  // char is signed.
  v.design.value = VersionContent::StoredText{
      std::make_shared<const std::vector<std::uint8_t>>(text.begin(), text.end()), std::move(images)};
  return v;
}

// Doubles as a check of the form: std::get throws when the version holds a Design or a Carried
// entry. The reference points into `v`, so it lasts no longer than the version.
const VersionContent::StoredText& stored_of(const Version& v) {
  return std::get<VersionContent::StoredText>(v.design.value);
}

// The map iterates in ascending hash order, so the result does not depend on the order in which
// images were inserted.
std::vector<std::string> hashes_of(const ImageMap& images) {
  std::vector<std::string> out;
  for (const auto& [hash, image] : images) out.push_back(hash);
  return out;
}

// The lengths sit on both sides of the limit: 64 bytes pass, 65 and 0 do not. The "é" case shows
// that letters outside ASCII are refused.
TEST(EntryIdRule, AcceptsOnlyShortAsciiWords) {
  const struct {
    std::string id;
    bool valid;
  } cases[] = {
      {"1734500000000", true},
      {"a-b_C9", true},
      {std::string(64, 'x'), true},
      {"", false},
      {std::string(65, 'x'), false},
      {"a/b", false},
      {"a.b", false},
      {"..", false},
      {"a b", false},
      {"é", false},
      {"a\nb", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_valid_entry_id(c.id), c.valid) << c.id;
  // A version named "index" would share its entry with the history's index.
  EXPECT_TRUE(is_valid_entry_id("index"));
  EXPECT_FALSE(is_valid_version_id("index"));
  EXPECT_TRUE(is_valid_version_id("index2"));
}

TEST(CutToChars, KeepsWholeCharacters) {
  EXPECT_EQ(cut_to_chars("abc", 2), "ab");
  // A limit beyond the end returns the whole text.
  EXPECT_EQ(cut_to_chars("abc", 5), "abc");
  // The limit counts characters, not bytes: "é" takes 2 bytes in UTF-8 and the emoji 4, so a limit
  // of 2 keeps 6 bytes here.
  EXPECT_EQ(cut_to_chars("é😀x", 2), "é😀");
  EXPECT_EQ(cut_to_chars(std::string(300, 'n'), kMaxNameChars), std::string(200, 'n'));
}

// The images are handed over as b, a and must come out as a, b, because the map orders them by
// hash.
TEST(VersionIndexRecord, KeysInByteOrderAndAutoOnlyForAutosaves) {
  Version v = stored_version(
      "v1", "{}", {{hash_of('b'), testing::image_of("b")}, {hash_of('a'), testing::image_of("a")}});
  v.name = "First";
  v.description = "desc";
  v.time = 42;
  EXPECT_EQ(base::json::to_string(version_index_record(v)),
            fmt::format(R"({{"description":"desc","id":"v1","images":["{}","{}"],"name":"First","time":42}})",
                        hash_of('a'), hash_of('b')));
  v.is_auto = true;
  // "auto" sorts before "description", so it moves to the front of the record. The 22 bytes
  // compared are the 13 up to and including the first comma and 9 of the next key.
  EXPECT_EQ(base::json::to_string(version_index_record(v)).substr(0, 22), R"({"auto":true,"descript)");
}

TEST(WriteVersions, EmptyHistoryWritesNothing) {
  ArchiveWriter writer;
  ASSERT_TRUE(write_versions(writer, "versions", {}).has_value());
  // Not even an index entry may appear.
  EXPECT_EQ(writer.entry_count(), 0u);
}

TEST(WriteVersions, RefusesBadOrRepeatedIds) {
  for (const std::string& id : {std::string(), std::string(65, 'a'), std::string("a/b"), std::string("a.b"),
                                std::string("index"), std::string("dup")}) {
    // The first version is valid, so the error has to come from the second one; "dup" is a
    // well-formed id that fails only because it repeats.
    std::vector<Version> versions{stored_version("dup", "{}"), stored_version(id, "{}")};
    // A new writer per id, since a failed write leaves its archive unfinished.
    ArchiveWriter writer;
    auto written = write_versions(writer, "versions", versions);
    ASSERT_FALSE(written.has_value()) << id;
    EXPECT_EQ(written.error(), FileError::other(fmt::format("invalid or duplicate version id `{}`", id)));
  }
}

// One Design version and two stored texts go out and come back in order,
// the stored texts byte for byte and the design as the text its writer made.
TEST(VersionHistory, RoundTripsThroughTheArchive) {
  const auto design = document_with_images("Design", {hash_of('a'), hash_of('b')});
  const std::string text_b = stored_text("Stored B") + "  ";  // odd bytes stay as they are
  const std::string text_c = "not even JSON";
  std::vector<Version> versions;
  Version first;
  first.id = "100";
  first.name = "First";
  first.description = "the first";
  first.time = 1'700'000'000;
  // Only the document is given, so text_size is value-initialized to 0, meaning not counted yet.
  first.design.value = VersionContent::Design{design};
  versions.push_back(first);
  // This version names just one of the design's two images, so the read has to pick images per
  // record instead of handing over all that the file holds.
  versions.push_back(stored_version("101", text_b, {{hash_of('b'), design->images.at(hash_of('b'))}}));
  versions.back().is_auto = true;
  versions.back().time = 7;
  versions.push_back(stored_version("x_9", text_c));
  versions.back().name = "Third";

  ArchiveWriter writer;
  ASSERT_TRUE(write_versions(writer, "versions", versions).has_value());
  auto archive = finish_and_open(writer);
  ASSERT_TRUE(archive.reader);
  // The index follows the documents. This is not sorted order, where "index" would come before
  // "x_9".
  EXPECT_EQ(archive.reader->entry_names(),
            (std::vector<std::string>{"versions/100.json", "versions/101.json", "versions/x_9.json",
                                      "versions/index.json"}));

  Warnings warnings;
  std::uint64_t budget = kVersionBudget;
  const ImageMap loaded = testing::loaded_from({design});
  auto read = read_versions(*archive.reader, "versions", loaded, warnings, budget);
  EXPECT_TRUE(warnings.empty());
  ASSERT_EQ(read.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(read[i].id, versions[i].id);
    EXPECT_EQ(read[i].name, versions[i].name);
    EXPECT_EQ(read[i].description, versions[i].description);
    EXPECT_EQ(read[i].time, versions[i].time);
    EXPECT_EQ(read[i].is_auto, versions[i].is_auto);
    EXPECT_EQ(hashes_of(version_images(read[i])), hashes_of(version_images(versions[i])));
  }
  // The version went in as a Design but comes back as StoredText: reading does not parse it.
  EXPECT_EQ(stored_of(read[0]).view(), document_text(*design).value());
  EXPECT_EQ(stored_of(read[1]).view(), text_b);
  EXPECT_EQ(stored_of(read[2]).view(), text_c);
  // The images are the file's, shared, not copies.
  EXPECT_EQ(stored_of(read[0]).images.at(hash_of('a')).bytes, design->images.at(hash_of('a')).bytes);
  // The budget falls by the length of the three texts as read; the images and the index are not
  // charged.
  EXPECT_EQ(budget, kVersionBudget - stored_of(read[0]).text->size() - text_b.size() - text_c.size());

  // Loading gives the design with the version's images; the version is kept.
  auto loaded_design = load_version_design(read[0]);
  ASSERT_TRUE(loaded_design.has_value()) << loaded_design.error().text();
  EXPECT_EQ((*loaded_design)->name, "Design");
  EXPECT_EQ(hashes_of((*loaded_design)->images), (std::vector<std::string>{hash_of('a'), hash_of('b')}));
  EXPECT_EQ(document_text(**loaded_design).value(), document_text(*design).value());
  // The same text was read without a warning above; that it is no document shows only when it is
  // loaded.
  auto broken = load_version_design(read[2]);
  ASSERT_FALSE(broken.has_value());
  EXPECT_TRUE(broken.error().is_not_valid());
}

TEST(LoadVersionDesign, RefusesTextThatIsNotUtf8) {
  // The bad byte is at index 9 because {"name":" takes up indexes 0 to 8.
  auto loaded = load_version_design(stored_version("v", "{\"name\":\"\xff\"}"));
  ASSERT_FALSE(loaded.has_value());
  EXPECT_EQ(loaded.error().text(),
            "not a valid tallowbay UI file: invalid utf-8 sequence of 1 bytes from index 9");
}

// One archive and what reading it must give: `entries` are pairs of path and text, while `ids` and
// `warnings` are compared in full and in order, so an extra warning fails the case.
struct ReadCase {
  const char* what;
  std::vector<std::pair<std::string, std::string>> entries;
  std::vector<std::string> ids;
  std::vector<std::string> warnings;
};

// An absent index, or one that parses but has no "versions" array, gives an empty history
// silently; only an index that is not JSON earns a warning. In the id case nine records yield two
// versions and seven warnings: empty, slash, number, no id, repeated "a", not an object, and
// "index".
TEST(ReadVersions, KeepsWhatItCanAndWarnsOnce) {
  const std::string doc = stored_text("D");
  // Doubled braces are literal ones to fmt, so the records land inside {"versions":[...]}.
  const auto index = [](std::string records) { return fmt::format(R"({{"versions":[{}]}})", records); };
  const ReadCase cases[] = {
      {"no index", {{"versions/a.json", doc}}, {}, {}},
      {"index is an array", {{"versions/index.json", "[]"}}, {}, {}},
      {"index without versions", {{"versions/index.json", R"({"other":[]})"}}, {}, {}},
      {"versions not an array", {{"versions/index.json", R"({"versions":{}})"}}, {}, {}},
      {"index not JSON",
       {{"versions/index.json", "{oops"}},
       {},
       {"the version history was skipped: not a valid tallowbay UI file: key must be a string at line 1 "
        "column 2"}},
      {"invalid ids are skipped",
       {{"versions/index.json",
         index(
             R"({"id":"a"},{"id":""},{"id":"a/b"},{"id":7},{"name":"x"},{"id":"a"},5,{"id":"index"},{"id":"b"})")},
        {"versions/a.json", doc},
        {"versions/b.json", doc}},
       {"a", "b"},
       std::vector<std::string>(7, "a version with an invalid id was skipped")},
      {"missing document entry",
       {{"versions/index.json", index(R"({"id":"a"},{"id":"b"})")}, {"versions/b.json", doc}},
       {"b"},
       {"version `a` was skipped: not a valid tallowbay UI file: versions/a.json: No such file"}},
  };
  for (const ReadCase& c : cases) {
    auto archive = archive_of(c.entries);
    ASSERT_TRUE(archive.reader) << c.what;
    Warnings warnings;
    // Reset for each case, because read_versions lowers it.
    std::uint64_t budget = kVersionBudget;
    auto read = read_versions(*archive.reader, "versions", {}, warnings, budget);
    std::vector<std::string> ids;
    for (const Version& v : read) ids.push_back(v.id);
    EXPECT_EQ(ids, c.ids) << c.what;
    EXPECT_EQ(warnings, c.warnings) << c.what;
  }
}

TEST(ReadVersions, ReadsRecordFieldsLeniently) {
  const std::string long_name(300, 'n');
  const std::string long_description(2500, 'd');
  auto archive = archive_of({
      {"versions/index.json",
       fmt::format(
           R"({{"versions":[)"
           R"({{"id":"a","time":1.5,"name":"{}","description":"{}","auto":true,"images":["{}","{}",3]}},)"
           R"({{"id":"b","time":-3,"name":5,"auto":"yes","images":"{}","extra":1}},)"
           R"({{"id":"c","time":18446744073709551615}}]}})",
           long_name, long_description, hash_of('a'), hash_of('z'), hash_of('a'))},
      {"versions/a.json", "A"},
      {"versions/b.json", "B"},
      {"versions/c.json", ""},
  });
  ASSERT_TRUE(archive.reader);
  const ImageMap loaded{{hash_of('a'), testing::image_of("a")}};
  Warnings warnings;
  std::uint64_t budget = kVersionBudget;
  auto read = read_versions(*archive.reader, "versions", loaded, warnings, budget);
  EXPECT_TRUE(warnings.empty());
  ASSERT_EQ(read.size(), 3u);
  EXPECT_EQ(read[0].time, 0u);
  EXPECT_EQ(read[0].name, std::string(200, 'n'));
  EXPECT_EQ(read[0].description, std::string(2000, 'd'));
  EXPECT_TRUE(read[0].is_auto);
  // The hash the file lacks is dropped.
  EXPECT_EQ(hashes_of(version_images(read[0])), std::vector<std::string>{hash_of('a')});
  EXPECT_EQ(read[1].time, 0u);
  EXPECT_EQ(read[1].name, "");
  EXPECT_FALSE(read[1].is_auto);
  EXPECT_TRUE(version_images(read[1]).empty());
  EXPECT_EQ(read[2].time, UINT64_MAX);
  // An empty document entry is still a version; its text is simply empty.
  EXPECT_EQ(stored_of(read[2]).view(), "");
}

TEST(ReadVersions, KeepsTheFirstHundred) {
  std::vector<std::pair<std::string, std::string>> entries;
  std::string records;
  // All 120 records have a document entry, so the count alone decides what is dropped. Ids run
  // from v0, which makes v99 the hundredth.
  for (int i = 0; i < 120; ++i) {
    records += fmt::format(R"({}{{"id":"v{}"}})", i == 0 ? "" : ",", i);
    entries.emplace_back(fmt::format("versions/v{}.json", i), "x");
  }
  entries.emplace_back("versions/index.json", fmt::format(R"({{"versions":[{}]}})", records));
  auto archive = archive_of(entries);
  ASSERT_TRUE(archive.reader);
  Warnings warnings;
  std::uint64_t budget = kVersionBudget;
  auto read = read_versions(*archive.reader, "versions", {}, warnings, budget);
  ASSERT_EQ(read.size(), 100u);
  EXPECT_EQ(read.back().id, "v99");
  EXPECT_EQ(warnings, Warnings{"only the first 100 versions were kept"});
}

TEST(ReadVersions, CarriesEveryVersionPastTheBudgetIntoTheNextSave) {
  auto archive = archive_of({
      {"p/index.json", R"({"versions":[{"id":"a"},{"id":"b"},{"id":"c","name":"Late"},{"id":"d"}]})"},
      {"p/a.json", "aaaa"},
      {"p/b.json", "bb"},
      {"p/c.json", "c"},
      {"p/d.json", ""},
  });
  ASSERT_TRUE(archive.reader);
  Warnings warnings;
  // Traced: "aaaa" leaves 2, "bb" leaves 0, "c" needs 1 and is carried, and the empty "d" needs 0
  // and is read.
  std::uint64_t budget = 6;
  auto read = read_versions(*archive.reader, "p", {}, warnings, budget);
  std::vector<std::string> ids;
  for (const Version& v : read) ids.push_back(v.id);
  // An empty entry still fits a spent budget; the one past it stays in the
  // history, kept as the archive holds it.
  ASSERT_EQ(ids, (std::vector<std::string>{"a", "b", "c", "d"}));
  EXPECT_EQ(budget, 0u);
  EXPECT_EQ(read[2].name, "Late");
  ASSERT_TRUE(std::holds_alternative<VersionContent::Carried>(read[2].design.value));
  // The warning names 1 GiB although 6 bytes were passed: the text states `whole_budget`, left at
  // its default here, not what remained.
  EXPECT_EQ(warnings, Warnings{"version `c` was skipped: not a valid tallowbay UI file: p/c.json is too large (the "
                               "versions of a file may hold 1 GiB (1073741824 bytes) of documents together): it is "
                               "kept as it is, and saving this file writes it back unchanged"});
  auto loaded = load_version_design(read[2]);
  // A carried version has no text to parse, so loading fails with the reason alone, without the
  // budget explanation that the warning adds.
  ASSERT_FALSE(loaded.has_value());
  EXPECT_EQ(loaded.error().text(), "not a valid tallowbay UI file: p/c.json is too large");

  // Written again and read with room to spare, the carried version is the
  // text it was.
  ArchiveWriter writer;
  // Writing under "q" instead of "p" shows that a carried entry is not tied to the path it was
  // read from.
  ASSERT_TRUE(write_versions(writer, "q", read).has_value());
  auto again = finish_and_open(writer);
  ASSERT_TRUE(again.reader);
  Warnings none;
  std::uint64_t room = kVersionBudget;
  auto reread = read_versions(*again.reader, "q", {}, none, room);
  EXPECT_TRUE(none.empty());
  ASSERT_EQ(reread.size(), 4u);
  EXPECT_EQ(reread[2].name, "Late");
  EXPECT_EQ(stored_of(reread[2]).view(), "c");
  EXPECT_EQ(stored_of(reread[0]).view(), "aaaa");
}

TEST(WriteVersions, RefusesAHistoryPastWhatAReadTakesIn) {
  // Held to a budget of 5 bytes, the two texts of 3 bytes would leave the
  // second unread: the write refuses, naming the budget.
  std::vector<Version> versions = {stored_version("a", "aaa"), stored_version("b", "bbb")};
  ArchiveWriter writer;
  auto written = write_versions(writer, "versions", versions, "the versions of this file", 5);
  ASSERT_FALSE(written.has_value());
  EXPECT_EQ(written.error().text(),
            "the versions of this file would take 6 bytes of documents, more than 5 bytes, the most a file reads "
            "back of them");
  ArchiveWriter fits;
  // The limit is inclusive: 3 + 3 bytes fit a budget of exactly 6.
  EXPECT_TRUE(write_versions(fits, "versions", versions, "the versions of this file", 6).has_value());
}

}  // namespace
}  // namespace sketvane::format
