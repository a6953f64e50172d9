// The version history panel of the real editor, used with the pointer and
// the keyboard on a saved file: opened from the File menu, a version saved
// from the header's form, previewed from its row with the banner over the
// canvas, restored, and a branch made from the Branches section, which
// opens in a tab of its own with the branch banner; the same layer then
// renamed on both sides, reviewed from the banner, the conflict given to the
// branch and the branch merged into main in one undo step.

#include <gtest/gtest.h>

#include <string>

#include "sketvane/panel_window_test_support.hpp"
#include "sketvane/real_input_test_support.hpp"

namespace sketvane::app {
namespace {

using namespace testing;

using VersionHistoryWindowTest = PanelWindowTest;

TEST_F(VersionHistoryWindowTest, SaveAVersionPreviewAndRestoreItThenBranchTheFile) {
  const std::string card = selected_in_new_file("rectangle", 0, 0, 100, 100);
  set_props(card, R"({"name":"Before"})");
  exec("file.save", R"({"path":")" + (scratch_.path / "Design.sketvane").string() + R"("})");
  editor().result("ui.menu.invoke", R"({"id":"file.versionHistory"})");
  EXPECT_EQ(json::to_string(member(inspect(), "versionHistory")), "true");

  // The header's save button opens the form; the name field has the caret.
  click(wait_for("button", "Save version").centre());
  (void)wait_for("button", "Title");
  input(R"({"text":"Before review"})");
  frames(3);
  input(R"({"key":"Enter"})");
  frames(3);
  const json::Value versions = exec("version.list");
  ASSERT_EQ(versions.as_array().size(), 1u) << json::to_string(versions);
  EXPECT_EQ(json::to_string(member(versions.as_array()[0], "name")), R"("Before review")");
  EXPECT_FALSE(find("button", "Title")) << "the form stays open after saving";

  // Changed, then the version previewed from its row: the banner over the
  // canvas names it and offers its two ways out; the restore brings the
  // saved name back and ends the preview.
  set_props(card, R"({"name":"After"})");
  click(wait_for("button", "Version Before review").centre());
  (void)wait_for("button", "Back to current");
  (void)wait_for("button", "Restore this version");
  ASSERT_EQ(json::to_string(member(exec("version.list").as_array()[0], "previewing")), "true");
  click(wait_for("button", "Restore this version").centre());
  frames(3);
  EXPECT_EQ(prop_text(card, "name"), R"("Before")");
  EXPECT_EQ(wait_text([&] { return find("button", "Restore this version") ? "shown" : "gone"; }, "gone"), "gone");

  // A branch from the Branches section's plus button, with an empty name:
  // it opens in a tab of its own with the branch banner.
  click(wait_for("button", "Create branch").centre());
  (void)wait_for("button", "Branch name");
  input(R"({"key":"Enter"})");
  frames(3);
  (void)wait_for("button", "Review and merge");
  EXPECT_EQ(exec("branch.list").as_array().size(), 1u) << json::to_string(exec("branch.list"));

  // The same layer renamed on the branch's tab and on the main file's.
  set_props(card, R"({"name":"On the branch"})");
  exec("doc.switch", R"({"index":0})");
  set_props(card, R"({"name":"On main"})");
  const std::size_t main_steps = undo_steps();
  exec("doc.switch", R"({"index":1})");
  click(wait_for("button", "Review and merge").centre());
  (void)wait_for("button", "Merge into main");
  EXPECT_FALSE(find("button", "Review and merge")) << "the banner hides while the review is open";
  // The one conflict: the branch's side picked, as the inspection shows.
  click(wait_for("button", "Branch: On the branch").centre());
  frames(3);
  const json::Value picks = member(member(inspect(), "branchReview"), "picks");
  ASSERT_TRUE(picks.is_object()) << json::to_string(member(inspect(), "branchReview"));
  ASSERT_EQ(picks.as_object().size(), 1u) << json::to_string(picks);
  EXPECT_EQ(json::to_string(picks.as_object().begin()->value), R"("branch")");
  click(wait_for("button", "Merge into main").centre());
  frames(3);
  EXPECT_EQ(json::to_string(member(inspect(), "branchReview")), "null") << "merged: the window closed";
  EXPECT_EQ(prop_text(card, "name"), R"("On the branch")") << "the main file shows the branch's value";
  EXPECT_EQ(undo_steps(), main_steps + 1) << "in one undo step";
  exec("edit.undo");
  EXPECT_EQ(prop_text(card, "name"), R"("On main")");
}

using VersionRenameRealInputTest = RealInputWindowTest;

// A saved version renamed in its row's inline form with the real keyboard:
// a name of only spaces cannot be saved (the button is disabled and Enter
// does nothing), plain Enter in the description starts a new line and
// Ctrl+Enter there saves; Escape in the form closes it and keeps the name.
TEST_F(VersionRenameRealInputTest, TheRenameFormRefusesABlankNameAndCtrlEnterSavesIt) {
  new_file();
  exec("file.save", R"({"path":")" + (scratch_.path / "Design.sketvane").string() + R"("})");
  exec("file.saveVersion", R"({"name":"First","description":""})");
  editor().result("ui.menu.invoke", R"({"id":"file.versionHistory"})");
  const auto version = [&](std::string_view key) {
    const json::Value list = exec("version.list");
    return list.is_array() && list.as_array().size() == 1 ? json::to_string(member(list.as_array()[0], key))
                                                          : json::to_string(list);
  };
  const auto save_disabled = [&] {
    const json::Value d = member(wait_steady("button", "Save").node, "disabled");
    return d.is_bool() && d.as_bool();
  };

  hand().double_click(wait_steady("button", "Version First").centre());
  const Widget title = wait_steady("button", "Title");
  EXPECT_EQ(json::to_string(member(title.node, "value")), R"("First")") << "the form starts from the saved name";
  hand().key("a", {.ctrl = true});
  hand().type("   ");
  EXPECT_TRUE(wait_until(save_disabled)) << "a blank new name cannot be saved";
  hand().key("Return");
  frames(3);
  EXPECT_EQ(version("name"), R"("First")");
  (void)wait_steady("button", "Title");

  hand().key("a", {.ctrl = true});
  hand().type("Launch");
  EXPECT_TRUE(wait_until([&] { return !save_disabled(); }));
  hand().click(wait_steady("button", "Describe what changed").centre());
  hand().type("one");
  hand().key("Return");
  hand().type("two");
  frames(3);
  EXPECT_EQ(version("name"), R"("First")") << "plain Enter in the description does not save";
  hand().key("Return", {.ctrl = true});
  EXPECT_EQ(wait_text([&] { return version("name"); }, R"("Launch")"), R"("Launch")");
  EXPECT_EQ(version("description"), R"("one\ntwo")");

  hand().double_click(wait_steady("button", "Version Launch").centre());
  (void)wait_steady("button", "Title");
  hand().type("d");
  hand().key("Escape");
  EXPECT_TRUE(wait_until([&] { return !find("button", "Title"); })) << "Escape closes the form";
  EXPECT_EQ(version("name"), R"("Launch")");
}

}  // namespace
}  // namespace sketvane::app
