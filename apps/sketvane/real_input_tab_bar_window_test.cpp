// The tab bar under a real mouse: a branch tab with edits closes at once,
// since its branch keeps them; a tab with unsaved changes stays, closes
// the open dialog and says how to close it anyway; and the new-file
// button's text carries its shortcut.

#include <gtest/gtest.h>

#include <string>

#include "sketvane/real_input_test_support.hpp"

namespace sketvane::app {
namespace {

using namespace testing;

class RealInputTabBarTest : public RealInputWindowTest {
 protected:
  std::string dialogs() { return json::to_string(member(inspect(), "dialogs")); }
  bool about_open() { return json::to_string(member(member(inspect(), "dialogs"), "about")) == "true"; }
  // The close button of the selected tab, with the pointer away from the
  // others.
  Widget close_button() {
    hand().move(on_screen(300, 300));
    return wait_steady("button", "Close tab");
  }
};

TEST_F(RealInputTabBarTest, ClosingTabsAsTheEngineRulesAndTheNewFileShortcut) {
  new_file();
  const std::string card = make("rectangle", 0, 0, 100, 100);
  exec("file.save", R"({"path":")" + (scratch_.path / "Design.sketvane").string() + R"("})");
  exec("branch.create", R"({"name":"Idea"})");
  ASSERT_EQ(open_file_count(editor()), 2u);
  set_props(card, R"({"name":"On the branch"})");
  ASSERT_EQ(json::to_string(member(status(), "dirty")), "true") << json::to_string(status());

  // The branch tab keeps nothing unsaved that its branch does not: one
  // click closes it, without a word.
  hand().click(close_button().centre());
  EXPECT_TRUE(wait_until([&] { return open_file_count(editor()) == 1; })) << open_file_count(editor());
  EXPECT_EQ(editor().log().find("Unsaved changes: save first"), std::string::npos) << editor().log();

  // The main file with an edit not saved: the click closes the About
  // dialog, says what to do, and keeps the tab.
  set_props(card, R"({"name":"On main"})");
  editor().result("ui.menu.invoke", R"({"id":"help.about"})");
  ASSERT_TRUE(wait_until([&] { return about_open(); })) << dialogs();
  hand().click(close_button().centre());
  expect_notice("Unsaved changes: save first, or close again with Alt to discard");
  EXPECT_TRUE(wait_until([&] { return !about_open(); })) << dialogs();
  EXPECT_EQ(open_file_count(editor()), 1u);

  // The new-file button names its shortcut, and its click makes a file.
  const Widget button = wait_steady("button", "New tab");
  EXPECT_EQ(json::to_string(member(button.node, "shortcut")), R"("Ctrl+N")") << json::to_string(button.node);
  hand().click(button.centre());
  EXPECT_TRUE(wait_until([&] { return open_file_count(editor()) == 2; })) << open_file_count(editor());
}

}  // namespace
}  // namespace sketvane::app
