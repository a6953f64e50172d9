// The Libraries view of the real editor: opened by the command, the
// Assets view's button and the left tab setting, and used with the pointer
// on controls found in the accessibility tree; what it did is read back
// from the document and the notice.

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "base/test_paths.hpp"
#include "sketvane/panel_window_test_support.hpp"

namespace sketvane::app {
namespace {

using namespace testing;

class LibrariesWindowTest : public PanelWindowTest {
 protected:
  // The editor with a dialog program that answers a save dialog with the
  // text of "save-answer" and an open dialog with that of "open-answer",
  // and cancels when the file is missing.
  void start_with_dialogs() {
    const std::string save = (scratch_.path / "save-answer").string();
    const std::string open = (scratch_.path / "open-answer").string();
    start_with_dialog_program("#!/bin/sh\n"
                              "case \"$*\" in *--save*) answer='" + save + "' ;; *) answer='" + open + "' ;; esac\n"
                              "[ -f \"$answer\" ] || exit 1\n"
                              "cat \"$answer\"\n");
  }
  void answer_dialog(std::string_view kind, const fs::path& path) {
    std::ofstream(scratch_.path / (std::string(kind) + "-answer")) << path.string() << "\n";
  }

  // Whether this build's command table has the command.
  bool built(std::string_view id) {
    const json::Value list = editor().result("engine.commands");
    if (!list.is_array()) return false;
    for (const json::Value& c : list.as_array()) {
      const json::Value name = c.is_string() ? c : member(c, "id");
      if (name.if_string() == std::optional<std::string_view>(id)) return true;
    }
    return false;
  }

  std::uint64_t component(std::string_view name, double x) {
    const json::Value id = member(exec("node.create", R"({"type":"component","name":")" + std::string(name) +
                                                          R"(","x":)" + std::to_string(x) +
                                                          R"(,"y":0,"width":40,"height":40})"),
                                  "id");
    EXPECT_EQ(id.kind(), json::Kind::U64);
    return id.kind() == json::Kind::U64 ? id.as_u64() : 0;
  }

  // The status line that holds the text, waited for.
  std::string status_with(std::string_view part) {
    for (int i = 0; i < kPanelFrames; ++i) {
      const json::Value nodes = a11y();
      if (!nodes.is_array()) continue;
      for (const json::Value& n : nodes.as_array()) {
        const std::optional<std::string_view> label = member(n, "label").if_string();
        if (member(n, "role").if_string() == std::optional<std::string_view>("status") && label &&
            label->find(part) != std::string_view::npos)
          return std::string(*label);
      }
    }
    ADD_FAILURE() << "no status with " << part << " in " << json::to_string(a11y());
    return "";
  }

  void press(std::string_view role, std::string_view label) { click(wait_for(role, label).centre()); }
  std::string left_tab() { return std::string(member(inspect(), "leftTab").if_string().value_or("")); }
};

// The command, the Assets view's Libraries button and the left tab setting
// each show what they say; the back button returns to the assets.
TEST_F(LibrariesWindowTest, TheViewOpensByCommandButtonAndSetting) {
  exec("file.new");
  component("Button", 0);
  exec("select.none");
  EXPECT_EQ(left_tab(), "File");

  exec("libraries.open");
  (void)wait_for("button", "Back to assets");
  EXPECT_EQ(left_tab(), "Assets");
  EXPECT_NE(status_with(" · not published"), "");
  (void)wait_for("button", "Button");  // its tick in the publish form
  press("button", "Back to assets");
  (void)wait_for("button", "Search assets");
  EXPECT_FALSE(find("button", "Back to assets"));

  editor().result("ui.set", R"({"leftTab":"layers"})");
  frames(3);
  EXPECT_EQ(left_tab(), "File");
  EXPECT_FALSE(find("button", "Search assets"));
  editor().result("ui.set", R"({"leftTab":"assets"})");
  press("button", "Libraries");
  (void)wait_for("button", "Back to assets");
  EXPECT_TRUE(find("button", "Add library file…"));
  EXPECT_TRUE(find("button", "Paste a team library link (a view link)"));
}

// "Publish" publishes the ticked assets into the file and saves it; the
// file was never saved, so the save dialog is asked for its place.
TEST_F(LibrariesWindowTest, PublishingFromTheFormPublishesAndSaves) {
  start_with_dialogs();
  exec("file.new");
  component("Button", 0);
  component("_Base", 100);
  exec("select.none");
  exec("libraries.open");
  EXPECT_EQ(json::to_string(member(wait_for("button", "Button").node, "toggled")), "true");
  EXPECT_EQ(json::to_string(member(wait_for("button", "_Base").node, "toggled")), "false");
  const fs::path file = scratch_.path / "Kit.sketvane";
  answer_dialog("save", file);
  press("button", "Publish");
  if (!built("library.publish")) {
    (void)wait_for("status", "This action isn't available in this build yet: library.publish");
    return;
  }
  (void)wait_for("status", "Published version 1");
  EXPECT_TRUE(fs::exists(file));
  EXPECT_NE(status_with("Kit · published version 1"), "");
  (void)wait_for("button", "Publish changes");
}

}  // namespace
}  // namespace sketvane::app
