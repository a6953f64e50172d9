// The program's own design files as users meet them through the console
// program: a file whose optional parts are damaged still opens, says what it
// left out and saves back what it could read; a file whose required parts
// are broken is refused by name, and nothing is written in its place.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "cli_test_program.hpp"
#include "format/archive.hpp"

namespace sketvane::cli {
namespace {

namespace fs = std::filesystem;

class OwnFileProgram : public testing::ScratchTest {
 protected:
  void write(std::string_view name, std::string_view bytes) {
    std::ofstream(path(name), std::ios::binary) << bytes;
  }

  // A zip archive of the entries, in order, each deflated.
  void write_archive(std::string_view name, const std::vector<std::pair<std::string, std::string>>& entries) {
    format::ArchiveWriter writer;
    for (const auto& [entry, bytes] : entries) {
      ASSERT_TRUE(writer.add_entry(entry, bytes, format::Compression::Deflate).has_value()) << entry;
    }
    auto archive = writer.finish();
    ASSERT_TRUE(archive.has_value());
    write(name, std::string_view(reinterpret_cast<const char*>(archive->data()), archive->size()));
  }

  // Every entry of an archive on disk, in archive order.
  std::vector<std::pair<std::string, std::string>> entries_of(std::string_view name) {
    const std::string bytes = testing::read_file(path(name));
    std::vector<std::pair<std::string, std::string>> out;
    auto archive = format::ArchiveReader::open(
        std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
    EXPECT_TRUE(archive.has_value()) << name;
    if (!archive) return out;
    for (const std::string& entry : archive->entry_names()) {
      auto content = archive->read_entry(entry, bytes.size() * 1024 + 1024 * 1024);
      EXPECT_TRUE(content.has_value()) << entry;
      if (content) out.emplace_back(entry, std::string(content->begin(), content->end()));
    }
    return out;
  }

  // The result lines of a command script run by the program, one per step;
  // none when the script did not run to its end.
  std::vector<std::string> run_script(std::string_view name, std::string_view steps) {
    write(name, steps);
    auto ran = run({"run", std::string(name)});
    EXPECT_EQ(ran.status, 0) << ran.err;
    if (ran.status != 0) return {};
    return testing::lines_of(ran.out);
  }

  // `info` and `convert` both refuse the file with the error, and convert
  // leaves what was at its output as it was.
  void expect_refused(const std::string& file, const std::string& error) {
    SCOPED_TRACE(file);
    auto info = run({"info", file});
    EXPECT_EQ(info.status, 1);
    EXPECT_EQ(info.out, "");
    EXPECT_EQ(info.err, "error: can't open " + file + ": " + error + "\n");
    write("out.sketvane", "what was there");
    auto converted = run({"convert", file, "out.sketvane"});
    EXPECT_EQ(converted.status, 1);
    EXPECT_EQ(converted.err, "error: can't open " + file + ": " + error + "\n");
    EXPECT_EQ(testing::read_file(path("out.sketvane")), "what was there");
  }

  // Names of the files left in the scratch folder.
  std::vector<std::string> files_here() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
};

void replace_once(std::string& text, std::string_view what, std::string_view with) {
  const std::size_t at = text.find(what);
  ASSERT_NE(at, std::string::npos) << what << " in " << text;
  text.replace(at, what.size(), with);
}

// The archive bytes with the size declared for `entry` (in its local and its
// central header) set to `size`: an entry that claims to be over a read's
// limit or budget without taking the room, so that a test stays small.
std::string with_declared_size(std::string bytes, std::string_view entry, std::uint32_t size) {
  const auto u16 = [&](std::size_t at) {
    return static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes[at])) |
           static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes[at + 1])) << 8;
  };
  const auto put32 = [&](std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
  };
  int patched = 0;
  for (std::size_t at = 0; at + 46 <= bytes.size(); ++at) {
    const std::string_view here(bytes.data() + at, bytes.size() - at);
    if (here.starts_with("PK\x03\x04") && here.substr(30, u16(at + 26)) == entry) {
      put32(at + 22, size);
      ++patched;
    } else if (here.starts_with("PK\x01\x02") && here.substr(46, u16(at + 28)) == entry) {
      put32(at + 24, size);
      ++patched;
    }
  }
  EXPECT_EQ(patched, 2) << entry;
  return bytes;
}

// What an archive on disk keeps of an entry, as stored.
struct StoredEntry {
  format::Compression compression;
  std::uint32_t crc;
  std::uint64_t size;
  std::vector<std::uint8_t> data;
  friend bool operator==(const StoredEntry&, const StoredEntry&) = default;
};

std::optional<StoredEntry> stored_entry(const std::string& bytes, std::string_view entry) {
  auto archive =
      format::ArchiveReader::open(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
  if (!archive) return std::nullopt;
  auto raw = archive->raw_entry(entry);
  if (!raw) return std::nullopt;
  return StoredEntry{raw->compression, raw->crc, raw->size, std::move(raw->data)};
}

// The text between `"{key}":"` and the next quote, after `from`.
std::string quoted_after(std::string_view text, std::string_view key, std::size_t from = 0) {
  const std::string marker = fmt::format("\"{}\":\"", key);
  const std::size_t at = text.find(marker, from);
  if (at == std::string_view::npos) return {};
  const std::size_t begin = at + marker.size();
  return std::string(text.substr(begin, text.find('"', begin) - begin));
}

// A file with a rectangle, a version and a branch whose copy lists an image
// it lacks, holds a version history that is not JSON and a branch record
// with an id no entry may have: it opens with those three things named, in
// the order the file is read, keeps its design and its good branch, and
// saved again it opens without a word.
TEST_F(OwnFileProgram, DamagedOptionalPartsAreNamedAndTheRestIsKept) {
  ASSERT_EQ(run_script("make.jsonl",
                       "{\"command\":\"shape.rectangle\",\"params\":{\"x\":0,\"y\":0,\"width\":40,"
                       "\"height\":20,\"props\":{\"name\":\"Kept card\"}}}\n"
                       "{\"command\":\"file.saveVersion\",\"params\":{\"name\":\"Before\"}}\n"
                       "{\"command\":\"branch.create\",\"params\":{\"name\":\"Side\"}}\n"
                       "{\"command\":\"file.save\",\"params\":{\"path\":\"good.sketvane\"}}\n")
                .size(),
            4u);

  const std::string missing(64, 'a');
  auto entries = entries_of("good.sketvane");
  bool damaged_versions = false;
  bool damaged_branches = false;
  for (auto& [name, content] : entries) {
    if (name == "document.json") {
      replace_once(content, "\"imageIndex\":[]",
                   "\"imageIndex\":[{\"hash\":\"" + missing + "\",\"width\":4,\"height\":4}]");
    } else if (name == "versions/index.json") {
      content = "not json";
      damaged_versions = true;
    } else if (name == "branches/index.json") {
      replace_once(content, "{\"branches\":[", "{\"branches\":[{\"id\":\"a/b\",\"name\":\"Bad\"},");
      damaged_branches = true;
    }
  }
  ASSERT_TRUE(damaged_versions && damaged_branches) << "the made file lacks a version or a branch";
  write_archive("plan.sketvane", entries);

  const auto lines = run_script("open.jsonl",
                                "{\"command\":\"file.open\",\"params\":{\"path\":\"plan.sketvane\"}}\n"
                                "{\"command\":\"version.list\"}\n"
                                "{\"command\":\"branch.list\"}\n"
                                "{\"command\":\"file.save\"}\n");
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(
      lines[0],
      "{\"command\":\"file.open\",\"ok\":true,\"result\":{\"index\":1,\"repairs\":[\"image " + missing +
          " is used by the file but its data is missing: it is left out, and saving this file again drops "
          "it\",\"the version history was skipped: not a valid tallowbay UI file: expected ident at line 1 "
          "column 2\",\"a branch with an invalid id was skipped\"]},\"step\":0}");
  EXPECT_EQ(lines[1], "{\"command\":\"version.list\",\"ok\":true,\"result\":[],\"step\":1}");
  EXPECT_NE(lines[2].find("\"name\":\"Side\""), std::string::npos) << lines[2];
  EXPECT_EQ(lines[2].find("Bad"), std::string::npos) << lines[2];
  EXPECT_NE(lines[3].find("\"path\":\"plan.sketvane\""), std::string::npos) << lines[3];

  const auto again = run_script("reopen.jsonl",
                                "{\"command\":\"file.open\",\"params\":{\"path\":\"plan.sketvane\"}}\n"
                                "{\"command\":\"branch.list\"}\n"
                                "{\"command\":\"node.get\",\"params\":{\"id\":2}}\n");
  ASSERT_EQ(again.size(), 3u);
  EXPECT_EQ(again[0],
            "{\"command\":\"file.open\",\"ok\":true,\"result\":{\"index\":1,\"repairs\":[]},\"step\":0}");
  EXPECT_NE(again[1].find("\"name\":\"Side\""), std::string::npos) << again[1];
  EXPECT_NE(again[2].find("\"name\":\"Kept card\""), std::string::npos) << again[2];
}

// Converting an own file into another own file keeps its version history
// and its branches with their designs: the converted file had the design
// alone, and whoever converted a file to tidy it lost every version.
TEST_F(OwnFileProgram, ConvertKeepsVersionsAndBranches) {
  ASSERT_EQ(run_script("make.jsonl",
                       "{\"command\":\"shape.rectangle\",\"params\":{\"x\":0,\"y\":0,\"width\":40,"
                       "\"height\":20,\"props\":{\"name\":\"Card\"}}}\n"
                       "{\"command\":\"file.saveVersion\",\"params\":{\"name\":\"Before\"}}\n"
                       "{\"command\":\"branch.create\",\"params\":{\"name\":\"Side\"}}\n"
                       "{\"command\":\"node.set\",\"params\":{\"id\":2,\"name\":\"On the branch\"}}\n"
                       "{\"command\":\"file.save\",\"params\":{\"path\":\"plan.sketvane\"}}\n")
                .size(),
            5u);
  auto converted = run({"convert", "plan.sketvane", "copy.SKETVANE"});
  ASSERT_EQ(converted.status, 0) << converted.err;
  EXPECT_EQ(converted.out, "copy.SKETVANE\n");

  const auto lines = run_script("look.jsonl",
                                "{\"command\":\"file.open\",\"params\":{\"path\":\"copy.SKETVANE\"}}\n"
                                "{\"command\":\"version.list\"}\n"
                                "{\"command\":\"node.get\",\"params\":{\"id\":2}}\n"
                                "{\"command\":\"branch.list\"}\n");
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_NE(lines[1].find("\"name\":\"Before\""), std::string::npos) << lines[1];
  EXPECT_NE(lines[2].find("\"name\":\"Card\""), std::string::npos) << lines[2];
  const std::string marker = "\"id\":\"";
  const std::size_t at = lines[3].find(marker);
  ASSERT_NE(at, std::string::npos) << lines[3];
  EXPECT_NE(lines[3].find("\"name\":\"Side\""), std::string::npos) << lines[3];
  const std::string branch =
      lines[3].substr(at + marker.size(), lines[3].find('"', at + marker.size()) - at - marker.size());

  const auto on_branch = run_script("branch.jsonl",
                                    "{\"command\":\"file.open\",\"params\":{\"path\":\"copy.SKETVANE\"}}\n"
                                    "{\"command\":\"branch.open\",\"params\":{\"id\":\"" +
                                        branch +
                                        "\"}}\n"
                                        "{\"command\":\"node.get\",\"params\":{\"id\":2}}\n");
  ASSERT_EQ(on_branch.size(), 3u);
  EXPECT_NE(on_branch[2].find("\"name\":\"On the branch\""), std::string::npos) << on_branch[2];
}

// A branch whose stored design does not list what its instance changes
// (as a file from an earlier program may leave it) has those changes found
// again whether the file is opened or recovered after a crash: a layer
// renamed in the instance keeps its name when its main layer is renamed on
// the branch tab. A recovered file's branches skipped that step, and the
// instance took the main layer's new name.
TEST_F(OwnFileProgram, RecoveredBranchesKeepWhatTheirInstancesChange) {
  ASSERT_EQ(run_script("make.jsonl",
                       "{\"command\":\"shape.rectangle\",\"params\":{\"x\":0,\"y\":0,\"width\":40,"
                       "\"height\":20,\"props\":{\"name\":\"Face\"}}}\n"
                       "{\"command\":\"component.create\",\"params\":{\"ids\":[2]}}\n"
                       "{\"command\":\"instance.create\",\"params\":{\"component\":3,\"x\":100,\"y\":0}}\n"
                       "{\"command\":\"node.set\",\"params\":{\"id\":5,\"name\":\"Changed\"}}\n"
                       "{\"command\":\"branch.create\",\"params\":{\"name\":\"Side\"}}\n"
                       "{\"command\":\"file.save\",\"params\":{\"path\":\"good.sketvane\"}}\n")
                .size(),
            6u);
  auto entries = entries_of("good.sketvane");
  std::string branch;
  for (auto& [name, content] : entries) {
    if (!name.starts_with("branches/") || !name.ends_with("/head.json")) continue;
    branch = name.substr(9, name.size() - 9 - 10);
    replace_once(content, ",\"overrides\":[\"name\"]", "");
  }
  ASSERT_FALSE(branch.empty()) << "the made file has no branch";
  write_archive("plan.sketvane", entries);

  for (const std::string command : {"file.open", "file.recover"}) {
    SCOPED_TRACE(command);
    const auto lines = run_script(
        "open.jsonl", "{\"command\":\"" + command + "\",\"params\":{\"path\":\"plan.sketvane\"}}\n" +
                          "{\"command\":\"branch.open\",\"params\":{\"id\":\"" + branch + "\"}}\n" +
                          "{\"command\":\"node.set\",\"params\":{\"id\":2,\"name\":\"Renamed\"}}\n" +
                          "{\"command\":\"node.get\",\"params\":{\"id\":5}}\n");
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_NE(lines[3].find("\"id\":5,\"name\":\"Changed\""), std::string::npos) << lines[3];
  }
}

// A version and a branch whose documents the file declares larger than a
// read takes in are skipped when the file is opened, said by `info` and by
// `run --in`, and kept: the file saved again holds their entries exactly as
// they were stored, with their records, and says the same when opened.
// The next save used to write the file without them.
TEST_F(OwnFileProgram, EntriesAReadSkipsAreSavedBackUnchanged) {
  const auto made = run_script("make.jsonl",
                               "{\"command\":\"shape.rectangle\",\"params\":{\"x\":0,\"y\":0,\"width\":40,"
                               "\"height\":20,\"props\":{\"name\":\"Card\"}}}\n"
                               "{\"command\":\"file.saveVersion\",\"params\":{\"name\":\"Small\"}}\n"
                               "{\"command\":\"node.set\",\"params\":{\"id\":2,\"name\":\"Later card\"}}\n"
                               "{\"command\":\"file.saveVersion\",\"params\":{\"name\":\"Large\"}}\n"
                               "{\"command\":\"branch.create\",\"params\":{\"name\":\"Side\"}}\n"
                               "{\"command\":\"file.save\",\"params\":{\"path\":\"made.sketvane\"}}\n");
  ASSERT_EQ(made.size(), 6u);
  const std::string large = quoted_after(made[3], "id");
  const std::string branch = quoted_after(made[4], "id");
  ASSERT_FALSE(large.empty() || branch.empty()) << made[3] << made[4];
  const std::string large_entry = "versions/" + large + ".json";
  const std::string base_entry = "branches/" + branch + "/base.json";

  // 600 MiB each: past what one document may hold, let alone the budget.
  constexpr std::uint32_t kClaimed = 600u << 20;
  std::string plan = testing::read_file(path("made.sketvane"));
  plan = with_declared_size(std::move(plan), large_entry, kClaimed);
  plan = with_declared_size(std::move(plan), base_entry, kClaimed);
  write("plan.sketvane", plan);

  const std::string notes =
      "note: version `" + large + "` was skipped: not a valid tallowbay UI file: " + large_entry +
      " is too large: it is kept as it is, and saving this file writes it back unchanged\n"
      "note: branch `" + branch + "` was skipped: not a valid tallowbay UI file: " + base_entry +
      " is too large: it is kept as it is, and saving this file writes it back unchanged\n";
  auto info = run({"info", "plan.sketvane"});
  ASSERT_EQ(info.status, 0) << info.err;
  EXPECT_EQ(info.err, notes);

  write("edit.jsonl",
        "{\"command\":\"node.set\",\"params\":{\"id\":2,\"name\":\"Edited card\"}}\n"
        "{\"command\":\"version.list\"}\n"
        "{\"command\":\"branch.list\"}\n");
  auto edited = run({"run", "edit.jsonl", "--in", "plan.sketvane", "--out", "again.sketvane"});
  ASSERT_EQ(edited.status, 0) << edited.err;
  EXPECT_EQ(edited.err, notes + "wrote again.sketvane\n");
  const auto lines = testing::lines_of(edited.out);
  ASSERT_EQ(lines.size(), 3u);
  // The skipped version stays in the history (it can't be shown); the
  // skipped branch is not listed, but kept.
  EXPECT_NE(lines[1].find("\"name\":\"Large\""), std::string::npos) << lines[1];
  EXPECT_EQ(lines[2], "{\"command\":\"branch.list\",\"ok\":true,\"result\":[],\"step\":2}");

  const std::string again = testing::read_file(path("again.sketvane"));
  for (const std::string& entry : {large_entry, base_entry, "branches/" + branch + "/head.json"}) {
    SCOPED_TRACE(entry);
    const auto before = stored_entry(plan, entry);
    const auto after = stored_entry(again, entry);
    ASSERT_TRUE(before && after);
    EXPECT_EQ(*after, *before);
  }
  auto reopened = run({"info", "again.sketvane"});
  ASSERT_EQ(reopened.status, 0) << reopened.err;
  EXPECT_EQ(reopened.err, notes);
}

// `run --in X --out X` writes X only when it is still the file the run
// read: two runs of scripts on one file used to drop whatever the first
// one to finish wrote. Here the change comes from a second tab of the same
// run saving over X, which is what another process does to the first.
TEST_F(OwnFileProgram, ARunDoesNotWriteOverAChangeMadeSinceItReadTheFile) {
  write("make.jsonl",
        "{\"command\":\"shape.rectangle\",\"params\":{\"x\":0,\"y\":0,\"width\":40,\"height\":20}}\n");
  ASSERT_EQ(run({"run", "make.jsonl", "--out", "x.sketvane"}).status, 0);
  write("meanwhile.jsonl",
        "{\"command\":\"file.new\",\"params\":{}}\n"
        "{\"command\":\"file.saveAs\",\"params\":{\"path\":\"x.sketvane\"}}\n"
        "{\"command\":\"doc.switch\",\"params\":{\"index\":0}}\n");
  auto refused = run({"run", "meanwhile.jsonl", "--in", "x.sketvane", "--out", "x.sketvane"});
  const std::string changed = testing::read_file(path("x.sketvane"));
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.err,
            "error: x.sketvane was changed since this run read it; nothing was written (run the script again on "
            "the file as it is now, or write to another file with --out)\n");

  // The same run writing a file of its own, or the file it read unchanged,
  // writes as before.
  auto elsewhere = run({"run", "meanwhile.jsonl", "--in", "x.sketvane", "--out", "y.sketvane"});
  EXPECT_EQ(elsewhere.status, 0) << elsewhere.err;
  EXPECT_EQ(testing::read_file(path("x.sketvane")).size(), changed.size());
  write("edit.jsonl", "{\"command\":\"node.set\",\"params\":{\"id\":2,\"name\":\"Card\"}}\n");
  ASSERT_EQ(run({"run", "make.jsonl", "--out", "z.sketvane"}).status, 0);
  auto again = run({"run", "edit.jsonl", "--in", "z.sketvane", "--out", "z.sketvane"});
  EXPECT_EQ(again.status, 0) << again.err;
}

// A file whose document text is broken, or was written by a newer program,
// is refused with what is wrong with it; converting it leaves the file that
// was to be replaced as it was, and no temporary file behind.
TEST_F(OwnFileProgram, BrokenRequiredPartsAreRefusedAndNothingIsWritten) {
  write_archive("array.sketvane", {{"document.json", "[1,2]"}});
  write_archive("latin1.sketvane", {{"document.json", "{\"name\":\"Caf\xe9\"}"}});
  write_archive("newer.sketvane", {{"document.json", "{\"format\":\"sketvane\",\"version\":2}"}});
  write("far.sketvane", "\n {\"version\":99999999999,\"name\":\"x\"}");
  write("tail.json", "{\"version\":1} x");
  const struct {
    std::string file, error;
  } cases[] = {
      {"array.sketvane",
       "not a valid tallowbay UI file: invalid type: sequence, expected a tallowbay UI document object at "
       "line 1 "
       "column 5"},
      {"latin1.sketvane", "not a valid tallowbay UI file: invalid utf-8 sequence of 1 bytes from index 12"},
      {"newer.sketvane", "this file was saved by a newer tallowbay UI (format version 2)"},
      {"far.sketvane", "this file was saved by a newer tallowbay UI (format version 4294967295)"},
      {"tail.json", "not a valid tallowbay UI file: trailing characters at line 1 column 15"},
  };
  for (const auto& c : cases) expect_refused(c.file, c.error);
  for (const std::string& name : files_here())
    EXPECT_EQ(name.find(".tmp-sketvane"), std::string::npos) << name;
}

// A small file whose document would inflate far past what it is, or past
// what it declares, is refused by name before it inflates, and nothing is
// written in its place; the file the program saved opens as it was.
TEST_F(OwnFileProgram, DocumentsThatWouldInflateFarPastTheirFileAreRefused) {
  const auto made = run_script("make.jsonl",
                               "{\"command\":\"shape.rectangle\",\"params\":{\"x\":0,\"y\":0,\"width\":40,"
                               "\"height\":20,\"props\":{\"name\":\"Card\"}}}\n"
                               "{\"command\":\"file.save\",\"params\":{\"path\":\"made.sketvane\"}}\n");
  ASSERT_EQ(made.size(), 2u);
  const std::string saved = testing::read_file(path("made.sketvane"));
  const std::optional<StoredEntry> document = stored_entry(saved, "document.json");
  ASSERT_TRUE(document.has_value());
  ASSERT_EQ(document->compression, format::Compression::Deflate);
  ASSERT_GT(document->size, 100u);
  auto opened = run({"info", "made.sketvane"});
  EXPECT_EQ(opened.status, 0) << opened.err;

  // 100 MiB from a few hundred bytes; the declared size of a real document
  // cut to 100 bytes.
  write("inflated.sketvane", with_declared_size(saved, "document.json", 100u << 20));
  write("short.sketvane", with_declared_size(saved, "document.json", 100));
  const struct {
    std::string file, error;
  } cases[] = {
      {"inflated.sketvane",
       fmt::format("not a valid tallowbay UI file: document.json inflates to more than {} times its {} stored bytes, "
                   "which no file of ours does",
                   format::kMaxInflateRatio, document->data.size())},
      {"short.sketvane", "not a valid tallowbay UI file: document.json inflates past the 100 bytes it declares"},
  };
  for (const auto& c : cases) expect_refused(c.file, c.error);
}

}  // namespace
}  // namespace sketvane::cli
