/*
 * Checks writing and reading of branches against in-memory archives. The write tests hand branches
 * to write_branches and look at the entries or the refusal. The read tests build archives from
 * literal entry texts, so they can hold damage and odd values, and compare the kept branches and
 * the exact warnings. The round trip joins both halves: it writes, reopens the finished archive
 * and compares with the branches it began with. Images travel apart from the branch entries, so a
 * read gets them as a map from the caller.
 */
#include "format/branches.hpp"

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

// The hashes in the map's own order, without the image data, so that two image sets can be
// compared and printed on failure.
std::vector<std::string> hashes_of(const ImageMap& images) {
  std::vector<std::string> out;
  for (const auto& [hash, image] : images) out.push_back(hash);
  return out;
}

// Leaves the remaining fields at their defaults: empty name, no versions, time 0, client 0 and
// state Active.
Branch branch_of(std::string id, std::shared_ptr<const doc::Document> base,
                 std::shared_ptr<const doc::Document> head) {
  Branch b;
  b.id = std::move(id);
  b.base = std::move(base);
  b.head = std::move(head);
  return b;
}

// Documents are compared through their written text; one that can't be written gives an empty text
// here. Image sets are compared separately with hashes_of.
std::string text_of(const doc::Document& d) { return document_text(d).value_or(""); }

TEST(BranchState, NamesRoundTrip) {
  for (BranchState s : {BranchState::Active, BranchState::Merged, BranchState::Archived}) {
    EXPECT_EQ(branch_state_from_name(branch_state_name(s)), s);
  }
  // An unknown name must give none rather than some state; ReadsRecordFieldsLeniently shows that a
  // record holding this same text reads as Active.
  EXPECT_EQ(branch_state_from_name("closed"), std::nullopt);
}

TEST(BranchIndexRecord, KeysInByteOrder) {
  Branch b = branch_of("B", document_with_images("base", {hash_of('a')}), document_with_images("head", {}));
  b.name = "Work";
  b.time = 9;
  b.client = 3;
  b.state = BranchState::Merged;
  // The doubled braces are fmt's escapes for single ones. A head without images still writes its
  // key, with an empty list.
  EXPECT_EQ(base::json::to_string(branch_index_record(b)),
            fmt::format(
                R"({{"baseImages":["{}"],"client":3,"headImages":[],"id":"B","name":"Work","state":"merged",)"
                R"("time":9}})",
                hash_of('a')));
}

TEST(WriteBranches, NoBranchesWriteNothing) {
  ArchiveWriter writer;
  // Not even an empty index may be written. write_document_file skips this call when it has no
  // branches at all, so this checks the function by itself.
  ASSERT_TRUE(write_branches(writer, {}).has_value());
  EXPECT_EQ(writer.entry_count(), 0u);
}

TEST(WriteBranches, RefusesBadOrRepeatedIds) {
  const auto d = document_with_images("d", {});
  // An empty id, one of 65 characters, one with a slash and one with a space break the id rule.
  // The last, "dup", is a valid id, refused because the first branch already took it.
  for (const std::string& id :
       {std::string(), std::string(65, 'a'), std::string("a/b"), std::string("a b"), std::string("dup")}) {
    // A new writer for each case, so that nothing added before a refusal reaches the next one.
    ArchiveWriter writer;
    auto written = write_branches(writer, {branch_of("dup", d, d), branch_of(id, d, d)});
    ASSERT_FALSE(written.has_value()) << id;
    EXPECT_EQ(written.error(), FileError::other(fmt::format("invalid or duplicate branch id `{}`", id)));
  }
}

// Two branches, one with three versions, go out and come back with every
// field, their designs, their image sets and their own histories.
TEST(Branches, RoundTripThroughTheArchive) {
  const auto base = document_with_images("Base", {hash_of('a')});
  // The second image belongs to the head alone, so mixing up the image lists of base and head
  // would show below.
  const auto head = document_with_images("Head", {hash_of('a'), hash_of('b')});
  const auto other = document_with_images("Other", {});
  std::vector<Branch> branches{branch_of("B", base, head), branch_of("C-2", other, other)};
  branches[0].name = "Feature";
  branches[0].time = 1'700'000'000;
  // Above 2,147,483,647, so a client number passed through a signed 32-bit integer would not come
  // back the same.
  branches[0].client = 4'000'000'000u;
  branches[0].state = BranchState::Archived;
  for (const char* id : {"v1", "v2", "v3"}) {
    Version v;
    v.id = id;
    v.name = id;
    // The version shares the head's document, so its images must come back as the head's two.
    v.design.value = VersionContent::Design{head};
    branches[0].versions.push_back(std::move(v));
  }
  branches[1].name = "Other";
  branches[1].state = BranchState::Merged;

  ArchiveWriter writer;
  ASSERT_TRUE(write_branches(writer, branches).has_value());
  auto archive = finish_and_open(writer);
  ASSERT_TRUE(archive.reader);
  // Each branch's history index follows its versions, and the branch index comes after every
  // branch. The second branch has no versions and so no entries for a history. No image entries
  // appear: write_document_file writes those itself.
  EXPECT_EQ(
      archive.reader->entry_names(),
      (std::vector<std::string>{"branches/B/base.json", "branches/B/head.json", "branches/B/versions/v1.json",
                                "branches/B/versions/v2.json", "branches/B/versions/v3.json",
                                "branches/B/versions/index.json", "branches/C-2/base.json",
                                "branches/C-2/head.json", "branches/index.json"}));

  Warnings warnings;
  // Stands in for the images the container loads before it reads branches. The third document has
  // no images and need not be listed.
  auto read = read_branches(*archive.reader, testing::loaded_from({base, head}), warnings);
  // The streamed message is evaluated only when the check fails, so front() is not called on an
  // empty list.
  EXPECT_TRUE(warnings.empty()) << warnings.front();
  ASSERT_EQ(read.size(), 2u);
  for (std::size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(read[i].id, branches[i].id);
    EXPECT_EQ(read[i].name, branches[i].name);
    EXPECT_EQ(read[i].time, branches[i].time);
    EXPECT_EQ(read[i].client, branches[i].client);
    EXPECT_EQ(read[i].state, branches[i].state);
    EXPECT_EQ(text_of(*read[i].base), text_of(*branches[i].base));
    EXPECT_EQ(text_of(*read[i].head), text_of(*branches[i].head));
    EXPECT_EQ(hashes_of(read[i].base->images), hashes_of(branches[i].base->images));
    EXPECT_EQ(hashes_of(read[i].head->images), hashes_of(branches[i].head->images));
  }
  EXPECT_EQ(read[0].head->images.at(hash_of('b')).bytes, head->images.at(hash_of('b')).bytes);
  ASSERT_EQ(read[0].versions.size(), 3u);
  EXPECT_EQ(read[0].versions[2].id, "v3");
  EXPECT_EQ(hashes_of(version_images(read[0].versions[2])), hashes_of(head->images));
  EXPECT_TRUE(read[1].versions.empty());
}

// One archive given as entry names and texts, with the branch ids and the warnings expected from
// it, both in order.
struct ReadCase {
  const char* what;
  std::vector<std::pair<std::string, std::string>> entries;
  std::vector<std::string> ids;
  std::vector<std::string> warnings;
};

TEST(ReadBranches, KeepsWhatItCanAndWarnsOnce) {
  const std::string doc = text_of(doc::Document("D"));
  const std::string newer = R"({"version":2})";
  const auto index = [](std::string records) { return fmt::format(R"({{"branches":[{}]}})", records); };
  // An index that is valid JSON of the wrong shape gives no branches and no warning, while broken
  // JSON gives one. Of the six records with ids in question, the first "B" stays and the other
  // five warn once each. The base is read before the head, so a branch with both unreadable
  // reports the base's error. Positions count from the text: the cut index is 12 characters long,
  // and nine bytes precede the bad byte 0xC3.
  const ReadCase cases[] = {
      {"no index", {{"branches/B/base.json", doc}, {"branches/B/head.json", doc}}, {}, {}},
      {"index is an array", {{"branches/index.json", "[1]"}}, {}, {}},
      {"index not JSON",
       {{"branches/index.json", "{\"branches\":"}},
       {},
       {"the branches were skipped: not a valid tallowbay UI file: EOF while parsing a value at line 1 "
        "column 12"}},
      {"invalid ids",
       {{"branches/index.json", index(R"({"id":"B"},{"id":""},{"id":"a/b"},{"id":"B"},{"name":"n"},"B")")},
        {"branches/B/base.json", doc},
        {"branches/B/head.json", doc}},
       {"B"},
       std::vector<std::string>(5, "a branch with an invalid id was skipped")},
      {"missing base and broken head: the base's error",
       {{"branches/index.json", index(R"({"id":"A"},{"id":"B"})")},
        {"branches/A/head.json", "not JSON"},
        {"branches/B/base.json", doc},
        {"branches/B/head.json", doc}},
       {"B"},
       {"branch `A` was skipped: not a valid tallowbay UI file: branches/A/base.json: No such file"}},
      {"a newer format version",
       {{"branches/index.json", index(R"({"id":"A"})")},
        {"branches/A/base.json", doc},
        {"branches/A/head.json", newer}},
       {},
       {"branch `A` was skipped: this file was saved by a newer tallowbay UI (format version 2)"}},
      {"head not UTF-8",
       {{"branches/index.json", index(R"({"id":"A"})")},
        {"branches/A/base.json", doc},
        {"branches/A/head.json", "{\"name\":\"\xc3\"}"}},
       {},
       {"branch `A` was skipped: not a valid tallowbay UI file: invalid utf-8 sequence of 1 bytes from index "
        "9"}},
  };
  for (const ReadCase& c : cases) {
    auto archive = archive_of(c.entries);
    ASSERT_TRUE(archive.reader) << c.what;
    Warnings warnings;
    // No list for carried branches is passed, so a branch that can't be read shows up only as its
    // warning.
    auto read = read_branches(*archive.reader, {}, warnings);
    std::vector<std::string> ids;
    for (const Branch& b : read) ids.push_back(b.id);
    EXPECT_EQ(ids, c.ids) << c.what;
    EXPECT_EQ(warnings, c.warnings) << c.what;
  }
}

TEST(ReadBranches, ReadsRecordFieldsLeniently) {
  const std::string doc = text_of(doc::Document("D"));
  // Record "a" holds values just out of range: a client of 2^32, one past the largest, an unknown
  // state, a negative time and a 250-character name. Record "b" has wrong kinds of value: a number
  // as state, a fraction as time and a string where a list of images belongs. Record "c" holds
  // values that must survive, with the largest 32-bit client.
  std::vector<std::pair<std::string, std::string>> entries{
      {"branches/index.json",
       fmt::format(
           R"({{"branches":[)"
           R"({{"id":"a","client":4294967296,"state":"closed","time":-1,"name":"{}","headImages":["{}","{}"]}},)"
           R"({{"id":"b","client":-1,"state":2,"time":1.5,"baseImages":"{}"}},)"
           R"({{"id":"c","client":4294967295,"state":"archived","time":5}}]}})",
           std::string(250, 'n'), hash_of('a'), hash_of('z'), hash_of('a'))}};
  for (const char* id : {"a", "b", "c"}) {
    entries.emplace_back(fmt::format("branches/{}/base.json", id), doc);
    entries.emplace_back(fmt::format("branches/{}/head.json", id), doc);
  }
  auto archive = archive_of(entries);
  ASSERT_TRUE(archive.reader);
  const ImageMap loaded{{hash_of('a'), testing::image_of("a")}};
  Warnings warnings;
  auto read = read_branches(*archive.reader, loaded, warnings);
  // Fields that fall back to defaults or are cut short cost neither the branch nor a warning.
  EXPECT_TRUE(warnings.empty());
  ASSERT_EQ(read.size(), 3u);
  EXPECT_EQ(read[0].client, 0u);
  EXPECT_EQ(read[0].state, BranchState::Active);
  EXPECT_EQ(read[0].time, 0u);
  // A long name is cut to its first 200 characters rather than dropped.
  EXPECT_EQ(read[0].name, std::string(200, 'n'));
  // The hash the file lacks is dropped.
  EXPECT_EQ(hashes_of(read[0].head->images), std::vector<std::string>{hash_of('a')});
  EXPECT_TRUE(read[0].base->images.empty());
  EXPECT_EQ(read[1].client, 0u);
  EXPECT_EQ(read[1].state, BranchState::Active);
  EXPECT_EQ(read[1].time, 0u);
  // The hash is among the loaded images, so the set is empty because the value was not a list.
  EXPECT_TRUE(read[1].base->images.empty());
  EXPECT_EQ(read[2].client, 4294967295u);
  EXPECT_EQ(read[2].state, BranchState::Archived);
  EXPECT_EQ(read[2].time, 5u);
}

TEST(ReadBranches, KeepsTheFirstHundred) {
  const std::string doc = text_of(doc::Document("D"));
  std::vector<std::pair<std::string, std::string>> entries;
  std::string records;
  for (int i = 0; i < 150; ++i) {
    records += fmt::format(R"({}{{"id":"b{}"}})", i == 0 ? "" : ",", i);
    entries.emplace_back(fmt::format("branches/b{}/base.json", i), doc);
    entries.emplace_back(fmt::format("branches/b{}/head.json", i), doc);
  }
  // The index goes in as the last entry here and as the first in the test above; reading finds it
  // by name either way.
  entries.emplace_back("branches/index.json", fmt::format(R"({{"branches":[{}]}})", records));
  auto archive = archive_of(entries);
  ASSERT_TRUE(archive.reader);
  Warnings warnings;
  auto read = read_branches(*archive.reader, {}, warnings);
  ASSERT_EQ(read.size(), 100u);
  // Ids count from b0, so b99 is the hundredth record: the first ones are kept, in index order.
  EXPECT_EQ(read.back().id, "b99");
  // The fifty records left over share a single warning.
  EXPECT_EQ(warnings, Warnings{"only the first 100 branches were kept"});
}

}  // namespace
}  // namespace sketvane::format
