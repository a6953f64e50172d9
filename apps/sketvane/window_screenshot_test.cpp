// The editor's window as people see it: the real program under its own
// Xvfb server, driven and captured through its control protocol and
// compared with a reference picture.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <optional>

#include "base/test_paths.hpp"
#include "sketvane/prefs.hpp"
#include "sketvane/recovery_copy.hpp"
#include "sketvane/window_test_support.hpp"
#include "ui/window_model.hpp"

namespace sketvane::app {
namespace {

using namespace testing;

constexpr int kWidth = kScreenWidth;
constexpr int kHeight = kScreenHeight;

class EditorWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(xvfb_.display().empty()) << "Xvfb did not start";
    fs::create_directories(config_ / std::string(kAppFolderName));
  }

  void start_editor(const std::vector<std::string>& args) {
    auto started = EditorProcess::start(xvfb_.display(), scratch_.path, args);
    ASSERT_TRUE(started) << started.error();
    editor_ = std::move(*started);
  }

  void expect_scene(const std::string& name, int rows, std::size_t files, std::uint64_t window = 0) {
    expect_window_scene(*editor_, scratch_.path, name, rows, files, window);
  }

  // An engine command run in the editor's main window.
  json::Value run(std::string_view command, std::string_view params) {
    return editor_->result("engine.execute", std::string(R"({"command":")") + std::string(command) +
                                                 R"(","params":)" + std::string(params) + "}");
  }
  // A new layer made by "node.create" with these parameters: its id as
  // text, empty (and the test failed) when none was made.
  std::string create(std::string_view params) {
    const json::Value made = run("node.create", params);
    EXPECT_EQ(member(made, "id").kind(), json::Kind::U64) << json::to_string(made);
    return member(made, "id").kind() == json::Kind::U64 ? std::to_string(member(made, "id").as_u64()) : "";
  }

  Xvfb xvfb_;
  platform::testing::ScratchDir scratch_;
  fs::path config_ = scratch_.path / "config";
  std::unique_ptr<EditorProcess> editor_;
};

// Unsaved work of a dead instance comes back as a tab with unsaved changes;
// its folder goes.
TEST_F(EditorWindowTest, RecoveredDocumentInItsTab) {
  const fs::path dead = config_ / std::string(kAppFolderName) / "Recovery" / "999999";
  fs::create_directories(dead);
  ASSERT_TRUE(write_recovery_copy(dead / "5.sketvane", doc::Document("Plan")));
  start_editor({});
  // The bottom band holds the recovered-files notice above the toolbar,
  // which goes after a few seconds: the comparison stops above it.
  expect_scene("editor_recovered_tab", kHeight - 140, 1);
  EXPECT_FALSE(fs::exists(dead));
}

// Files from the command line open in order; one that cannot be opened is
// logged and the next still opens. With a file open no new one is made,
// although the preferences were read.
TEST_F(EditorWindowTest, CommandLineFilesOpenPastAFailure) {
  std::ofstream(config_ / std::string(kAppFolderName) / "state.json") << R"({"prefs":{}})";
  const fs::path file = scratch_.path / "Board.sketvane";
  ASSERT_TRUE(write_recovery_copy(file, doc::Document("Board")));
  const fs::path missing = scratch_.path / "missing.sketvane";
  start_editor({missing.string(), "file://" + file.string()});
  expect_scene("editor_opened_file", kHeight, 1);
  const std::string log = editor_->log();
  EXPECT_NE(log.find(missing.string() + ": "), std::string::npos) << log;
}

// A file opened through the control protocol opens in a window of its own
// that is as large as the main one and looks as the main window does with
// the file opened from the command line; a file that cannot be opened is
// refused with the reason and adds no tab. Without preferences the editor
// starts with no file.
TEST_F(EditorWindowTest, FileOpenedThroughControlInItsOwnWindow) {
  const fs::path file = scratch_.path / "Board.sketvane";
  ASSERT_TRUE(write_recovery_copy(file, doc::Document("Board")));
  start_editor({});
  ASSERT_EQ(open_file_count(*editor_), 0u);
  EXPECT_EQ(json::to_string(editor_->result("window.new", R"({"path":")" + file.string() + R"("})")),
            R"({"window":1})");
  expect_scene("editor_opened_file", kHeight, 1, 1);
  const fs::path missing = scratch_.path / "missing.sketvane";
  const std::string refused = editor_->error("window.new", R"({"path":")" + missing.string() + R"("})");
  EXPECT_NE(refused.find(missing.string()), std::string::npos) << refused;
  EXPECT_EQ(open_file_count(*editor_, 1), 1u);
  EXPECT_EQ(open_file_count(*editor_), 0u);
}

// A returning user, whose preferences read, starts on one new file; a
// first start, without them, shows the home screen with none (above).
TEST_F(EditorWindowTest, ReadablePreferencesStartOnOneNewFile) {
  std::ofstream(config_ / std::string(kAppFolderName) / "state.json") << R"({"prefs":{"theme":"light"}})";
  start_editor({});
  EXPECT_EQ(open_file_count(*editor_), 1u);
  // The window shows the file, with its canvas, not the home screen.
  EXPECT_TRUE(poll_until([&] {
    const json::Value rect = member(member(editor_->result("ui.inspect"), "canvas"), "rect");
    return rect.is_array() && rect.as_array().size() == 4 &&
           rect.as_array()[2].number_as_f64().value_or(0) > rect.as_array()[0].number_as_f64().value_or(0);
  })) << json::to_string(editor_->result("ui.inspect"));
}

// Asked to quit with nothing unsaved, the editor ends at once, saves the
// preferences although none changed and removes its recovery folder.
TEST_F(EditorWindowTest, QuitSavesPreferencesAndCleansUp) {
  start_editor({});
  expect_scene("editor_home", kHeight, 0);
  const fs::path folder = config_ / std::string(kAppFolderName);
  ASSERT_EQ(instance_recovery_folders(folder / "Recovery", editor_->pid()).size(), 1u);
  ::kill(editor_->pid(), SIGTERM);
  const std::optional<int> status = editor_->wait_for_end();
  ASSERT_TRUE(status) << "the editor did not end";
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << editor_->log();
  EXPECT_TRUE(fs::exists(folder / "state.json"));
  EXPECT_TRUE(fs::is_empty(folder / "Recovery"));
}

// A star in vector edit mode with two of its points selected through the
// control protocol: the canvas draws the engine's overlay (its ten points,
// the two selected filled) and the box around the selected points, and the
// vector edit toolbar replaces the tools.
TEST_F(EditorWindowTest, StarInVectorEditModeWithTwoPointsSelected) {
  start_editor({});
  run("file.new", "{}");
  const std::string id = create(R"({"type":"star","x":300,"y":150,"width":300,"height":300,"select":false})");
  ASSERT_FALSE(id.empty());
  run("view.set", R"({"zoom":1,"cx":450,"cy":300})");
  EXPECT_EQ(json::to_string(run("vector.edit.begin", R"({"ids":[)" + id + "]}")),
            R"({"id":)" + id + R"(,"layers":[)" + id + "]}");
  EXPECT_EQ(json::to_string(run("vector.edit.select", R"({"vertices":[0,2]})")), R"({"ok":true})");
  const json::Value state = run("vector.edit.state", "{}");
  EXPECT_EQ(json::to_string(member(member(state, "overlay"), "selectedVertices")), "[0,2]");
  EXPECT_EQ(member(member(state, "overlay"), "vertices").as_array().size(), 10u);
  EXPECT_EQ(json::to_string(member(state, "tool")), R"("move")");
  expect_scene("vector_edit_star", kHeight, 1);
}

// A rectangle in vector edit mode with its filled area selected: the canvas
// hatches the region with the engine's stripes under the path and points.
TEST_F(EditorWindowTest, SelectedRegionIsHatched) {
  start_editor({});
  run("file.new", "{}");
  const std::string id =
      create(R"({"type":"rectangle","x":300,"y":150,"width":300,"height":200,"select":false})");
  ASSERT_FALSE(id.empty());
  run("view.set", R"({"zoom":1,"cx":450,"cy":250})");
  ASSERT_EQ(member(run("vector.edit.begin", R"({"ids":[)" + id + "]}"), "id").kind(), json::Kind::U64);
  EXPECT_EQ(json::to_string(run("vector.edit.select", R"({"regions":[0]})")), R"({"ok":true})");
  const json::Value state = run("vector.edit.state", "{}");
  EXPECT_EQ(json::to_string(member(state, "regions")), "[0]");
  EXPECT_EQ(json::to_string(member(state, "regionVertices")), "[0,1,2,3]");
  expect_scene("vector_edit_region_hatched", kHeight, 1);
}

// A line with a variable-width stroke in the width tool: the canvas draws
// each width point across the stroke with its knobs, the selected one's
// centre filled, and no tangent handles.
TEST_F(EditorWindowTest, VariableWidthStrokeInTheWidthTool) {
  start_editor({});
  run("file.new", "{}");
  const std::string id = create(R"({"type":"line","x":250,"y":250,"width":400,"height":0,"select":false})");
  ASSERT_FALSE(id.empty());
  run("node.set", R"({"id":)" + id + R"(,"strokeWeight":16})");
  run("view.set", R"({"zoom":1,"cx":450,"cy":250})");
  ASSERT_EQ(member(run("vector.edit.begin", R"({"ids":[)" + id + "]}"), "id").kind(), json::Kind::U64);
  EXPECT_EQ(json::to_string(run("vector.edit.tool", R"({"tool":"width"})")), R"({"tool":"width"})");
  EXPECT_EQ(json::to_string(run("vector.edit.widthPoint", R"({"t":0.3,"scale":4})")), R"({"index":1,"points":3})");
  EXPECT_EQ(json::to_string(run("vector.edit.widthPoint", R"({"t":0.75,"width":20,"side":"right"})")),
            R"({"index":2,"points":4})");
  EXPECT_EQ(json::to_string(run("vector.edit.widthPoint", R"({"index":0,"scale":0})")), R"({"index":0,"points":4})");
  const json::Value state = run("vector.edit.state", "{}");
  EXPECT_EQ(json::to_string(member(state, "widthPoint")), "0");
  ASSERT_EQ(member(state, "widthPoints").as_array().size(), 4u);
  EXPECT_EQ(json::to_string(member(member(state, "widthPoints").as_array()[2], "oneSided")), "true");
  expect_scene("vector_edit_width_points", kHeight, 1);
}

TEST(EditorProgramTest, VersionAnywhereOpensNothing) {
  for (const std::vector<std::string>& args : {std::vector<std::string>{"-V"}, {"missing.sketvane", "--version"}}) {
    std::string command = std::string(SKETVANE_EDITOR_PATH);
    for (const auto& a : args) command += " " + a;
    std::FILE* out = ::popen((command + " 2>&1").c_str(), "r");
    ASSERT_NE(out, nullptr);
    std::string text;
    std::array<char, 256> buf{};
    while (std::fgets(buf.data(), buf.size(), out)) text += buf.data();
    EXPECT_EQ(::pclose(out), 0);
    ASSERT_EQ(text.size(), std::string("tallowbay UI 0.6.3 ()\n").size() + 40) << text;
    EXPECT_TRUE(text.starts_with("tallowbay UI 0.6.3 (")) << text;
    EXPECT_TRUE(text.ends_with(")\n")) << text;
  }
}

}  // namespace
}  // namespace sketvane::app
