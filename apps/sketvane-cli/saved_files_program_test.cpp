// Files as the tabs that hold them, through the real console program: a
// symbolic link is written through to the file it names and stays a link,
// a file is one tab however its path is spelled, and a save does not
// overwrite what another program wrote to the file since the tab read it.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "cli_test_program.hpp"

namespace sketvane::cli {
namespace {

namespace fs = std::filesystem;

class SavedFilesProgram : public testing::ScratchTest {
 protected:
  void write(std::string_view name, std::string_view text) {
    std::ofstream(path(name), std::ios::binary) << text;
  }

  // The result lines of a script run by the program in the scratch folder.
  std::vector<std::string> run_steps(std::string_view steps, const std::vector<std::string>& options = {}) {
    write("steps.jsonl", steps);
    std::vector<std::string> args{"run", "steps.jsonl"};
    args.insert(args.end(), options.begin(), options.end());
    auto ran = run(args);
    EXPECT_EQ(ran.status, 0) << ran.err;
    return testing::lines_of(ran.out);
  }

  // The first line `info` prints for a file: its name and how many layers.
  std::string summary_of(std::string_view name) {
    auto ran = run({"info", std::string(name)});
    EXPECT_EQ(ran.status, 0) << ran.err;
    return testing::lines_of(ran.out).empty() ? std::string() : testing::lines_of(ran.out).front();
  }

  // Every entry of a folder (recursively), so a test sees no temporary file left.
  std::vector<std::string> entries() const {
    std::vector<std::string> names;
    for (const auto& e : fs::recursive_directory_iterator(dir_))
      names.push_back(e.path().lexically_relative(dir_).string());
    std::sort(names.begin(), names.end());
    return names;
  }
};

constexpr std::string_view kTwoLayers =
    "{\"command\":\"node.create\",\"params\":{\"type\":\"rectangle\",\"name\":\"A\"}}\n"
    "{\"command\":\"node.create\",\"params\":{\"type\":\"rectangle\",\"name\":\"B\"}}\n";

// Each writer of a user's file, given a link (relative, in another folder,
// and a link to a link), replaces the file at the end of the links through
// a temporary file in that file's folder; the links stay links and nothing
// else is left behind.
TEST_F(SavedFilesProgram, WritesThroughSymbolicLinksToTheFileTheyName) {
  fs::create_directories(path("real"));
  fs::create_directories(path("links"));
  ASSERT_EQ(run_steps("{\"command\":\"node.create\",\"params\":{\"type\":\"rectangle\"}}\n",
                      {"--out", "real/doc.sketvane"})
                .size(),
            1u);
  fs::copy_file(path("real/doc.sketvane"), path("real/out.sketvane"));
  fs::copy_file(path("real/doc.sketvane"), path("real/converted.json"));
  fs::create_symlink("../real/doc.sketvane", path("links/doc.sketvane"));
  fs::create_symlink("../real/out.sketvane", path("links/hop.sketvane"));
  fs::create_symlink("hop.sketvane", path("links/out.sketvane"));
  fs::create_symlink("../real/converted.json", path("links/converted.json"));
  const std::string before = summary_of("real/doc.sketvane");
  ASSERT_NE(before.find("(2 nodes"), std::string::npos) << before;

  // file.save of a file opened through its link.
  auto saved = run_steps(
      "{\"command\":\"file.open\",\"params\":{\"path\":\"links/doc.sketvane\"}}\n"
      "{\"command\":\"node.create\",\"params\":{\"type\":\"rectangle\"}}\n"
      "{\"command\":\"file.save\",\"params\":{}}\n");
  ASSERT_EQ(saved.size(), 3u);
  EXPECT_NE(saved[2].find("\"ok\":true"), std::string::npos) << saved[2];
  // run --out through two links.
  ASSERT_EQ(run_steps(kTwoLayers, {"--out", "links/out.sketvane"}).size(), 2u);
  // convert to a link.
  auto converted = run({"convert", "real/out.sketvane", "links/converted.json"});
  ASSERT_EQ(converted.status, 0) << converted.err;

  for (const char* link : {"links/doc.sketvane", "links/hop.sketvane", "links/out.sketvane", "links/converted.json"})
    EXPECT_TRUE(fs::is_symlink(path(link))) << link << " is no longer a link";
  EXPECT_NE(summary_of("real/doc.sketvane").find("(3 nodes"), std::string::npos) << summary_of("real/doc.sketvane");
  EXPECT_NE(summary_of("real/out.sketvane").find("(3 nodes"), std::string::npos) << summary_of("real/out.sketvane");
  EXPECT_NE(summary_of("real/converted.json").find("(3 nodes"), std::string::npos)
      << summary_of("real/converted.json");
  EXPECT_EQ(entries(), (std::vector<std::string>{"links", "links/converted.json", "links/doc.sketvane",
                                                 "links/hop.sketvane", "links/out.sketvane", "real",
                                                 "real/converted.json", "real/doc.sketvane", "real/out.sketvane",
                                                 "steps.jsonl"}));
}

// A link that names itself cannot be written through: the save says so and
// the link is left alone.
TEST_F(SavedFilesProgram, LinkLoopIsRefusedAndLeftAlone) {
  fs::create_symlink("loop.sketvane", path("loop.sketvane"));
  write("steps.jsonl", kTwoLayers);
  auto ran = run({"run", "steps.jsonl", "--out", "loop.sketvane"});
  EXPECT_NE(ran.status, 0);
  EXPECT_NE(ran.err.find("loop.sketvane: Too many levels of symbolic links"), std::string::npos) << ran.err;
  EXPECT_TRUE(fs::is_symlink(path("loop.sketvane")));
  EXPECT_EQ(entries(), (std::vector<std::string>{"loop.sketvane", "steps.jsonl"}));
}

// The same file opened as an absolute path, bare, with "./", through ".."
// and through a link is one tab: every open after the first switches to it
// and reads nothing (its answer is the index alone), and the tab keeps the
// first spelling.
TEST_F(SavedFilesProgram, OneFileIsOneTabHoweverItsPathIsSpelled) {
  fs::create_directories(path("sub"));
  ASSERT_EQ(run_steps(kTwoLayers, {"--out", "doc.sketvane"}).size(), 2u);
  fs::create_symlink("../doc.sketvane", path("sub/link.sketvane"));
  std::string steps;
  for (const std::string& spelling : {path("doc.sketvane"), std::string("doc.sketvane"), std::string("./doc.sketvane"),
                                      std::string("sub/../doc.sketvane"), std::string("sub/link.sketvane")})
    steps += "{\"command\":\"file.open\",\"params\":{\"path\":\"" + spelling + "\"}}\n";
  steps += "{\"command\":\"doc.list\",\"params\":{}}\n";
  auto lines = run_steps(steps);
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[0], "{\"command\":\"file.open\",\"ok\":true,\"result\":{\"index\":1,\"repairs\":[]},\"step\":0}");
  for (std::size_t i = 1; i < 5; ++i)
    EXPECT_EQ(lines[i], fmt::format("{{\"command\":\"file.open\",\"ok\":true,\"result\":{{\"index\":1}},\"step\":{}}}", i));
  EXPECT_EQ(lines[5], "{\"command\":\"doc.list\",\"ok\":true,\"result\":[{\"active\":false,\"dirty\":false,\"index\":0,"
                      "\"name\":\"Untitled\",\"path\":null},{\"active\":true,\"dirty\":false,\"index\":1,"
                      "\"name\":\"Untitled\",\"path\":\"" + path("doc.sketvane") + "\"}],\"step\":5}");
}

std::string step(std::string_view command, std::string_view params = "{}") {
  return fmt::format("{{\"command\":\"{}\",\"params\":{}}}\n", command, params);
}

// Two tabs stand for two editors of one file: the second saves over it, so
// the first one's save is refused with a text that says what to do, and the
// file keeps the second one's design. Saving again what the tab itself
// wrote, or what it read again, goes through; file.saveAs to the path
// overwrites on purpose. (Another process changing the file, and a file
// only touched, are in the MCP session test.)
TEST_F(SavedFilesProgram, SaveRefusesToOverwriteAnotherProgramsChange) {
  ASSERT_EQ(run_steps(kTwoLayers, {"--out", "doc.sketvane"}).size(), 2u);
  const std::string rectangle = step("node.create", R"({"type":"rectangle"})");
  write("steps.jsonl", step("file.open", R"({"path":"doc.sketvane"})") + rectangle + step("file.save") +
                           // Read again, then saved again.
                           step("file.revert") + rectangle + step("file.save") +
                           // Another editor writes the file.
                           step("file.new") + rectangle + rectangle + rectangle + rectangle + rectangle +
                           step("file.saveAs", R"({"path":"doc.sketvane"})") + step("doc.switch", R"({"index":1})") +
                           rectangle + step("file.save"));
  auto ran = run({"run", "steps.jsonl"});
  EXPECT_EQ(ran.status, 1) << ran.err;
  auto lines = testing::lines_of(ran.out);
  ASSERT_EQ(lines.size(), 16u) << ran.out;
  EXPECT_NE(lines[2].find("\"ok\":true"), std::string::npos) << lines[2];
  EXPECT_NE(lines[5].find("\"ok\":true"), std::string::npos) << lines[5];
  EXPECT_NE(lines[12].find("\"ok\":true"), std::string::npos) << lines[12];
  EXPECT_NE(lines[15].find("\"ok\":false"), std::string::npos) << lines[15];
  EXPECT_NE(lines[15].find("doc.sketvane was changed by another program since it was opened or saved here: "
                           "`file.saveAs` with its path overwrites it, another path keeps both, `file.revert` "
                           "reads it again"),
            std::string::npos)
      << lines[15];
  EXPECT_NE(summary_of("doc.sketvane").find("(6 nodes"), std::string::npos) << summary_of("doc.sketvane");
}

}  // namespace
}  // namespace sketvane::cli
