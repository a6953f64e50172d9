// The version history's row menu under a real mouse and keyboard: "Rename"
// opens the row's form with the keyboard in its name field, so the name is
// typed straight in and Enter saves it; "Delete" asks first and removes the
// version only on the confirmation's "Delete". In "Review and merge", a
// conflict's outcome rows pick a side, the last click winning, and the merge
// waits for every conflict to have one.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "sketvane/real_input_test_support.hpp"

namespace sketvane::app {
namespace {

using namespace testing;

class RealInputVersionsTest : public RealInputWindowTest {
 protected:
  json::Value versions() { return exec("version.list"); }
  std::string version_name(std::size_t i) {
    const json::Value v = versions();
    return v.is_array() && i < v.as_array().size() ? json::to_string(member(v.as_array()[i], "name")) : "none";
  }
  // Opens the row's "More" menu: the button shows while the pointer is
  // over the row.
  void row_menu(std::string_view label) {
    const Widget row = wait_steady("button", label);
    hand().move(row.centre());
    std::optional<Box> more;
    ASSERT_TRUE(wait_until([&] {
      for (const Box& b : find_all("button", "More"))
        if (Box{row.bounds}.holds(b.centre())) more = b;
      return more.has_value();
    })) << "no More on " << label;
    hand().click(more->centre());
  }
};

TEST_F(RealInputVersionsTest, ARowIsRenamedByTypingAndDeletedAfterItsConfirmation) {
  new_file();
  exec("file.save", R"({"path":")" + (scratch_.path / "Design.sketvane").string() + R"("})");
  exec("file.saveVersion", R"({"name":"Draft","description":""})");
  ASSERT_EQ(version_name(0), R"("Draft")");
  (void)editor().result("ui.menu.invoke", R"({"id":"file.versionHistory"})");

  row_menu("Version Draft");
  if (HasFatalFailure()) return;
  hand().click(wait_steady("menuItem", "Rename").centre());
  (void)wait_steady("button", "Title");
  // The name is selected as the field takes the keyboard: typing replaces it.
  hand().type("Final");
  hand().key("Return");
  EXPECT_EQ(wait_text([&] { return version_name(0); }, R"("Final")"), R"("Final")");
  EXPECT_EQ(tool(), R"("move")") << "a typed key ran a tool's shortcut";

  row_menu("Version Final");
  if (HasFatalFailure()) return;
  hand().click(wait_steady("menuItem", "Delete").centre());
  (void)wait_steady("button", "Cancel");
  EXPECT_EQ(versions().as_array().size(), 1u) << "nothing is deleted before the confirmation";
  hand().click(wait_steady("button", "Delete").centre());
  EXPECT_EQ(wait_text([&] { return std::to_string(versions().as_array().size()); }, "0"), "0");
}

// A layer renamed both on a branch and on the main file: the review's
// conflict offers both names; "Merge into main" does nothing while the
// conflict is open; "Main" and then "Branch" leave the branch picked, and
// the merge then brings the branch's name into the main file.
TEST_F(RealInputVersionsTest, AConflictIsPickedInTheReviewAndMergedWithThePick) {
  const std::string card = selected_in_new_file("rectangle", 0, 0, 100, 100);
  set_props(card, R"({"name":"Before"})");
  exec("file.save", R"({"path":")" + (scratch_.path / "Design.sketvane").string() + R"("})");
  exec("branch.create", R"({"name":"Idea"})");
  ASSERT_EQ(exec("branch.list").as_array().size(), 1u) << json::to_string(exec("branch.list"));
  set_props(card, R"({"name":"On the branch"})");
  exec("doc.switch", R"({"index":0})");
  set_props(card, R"({"name":"On main"})");
  exec("doc.switch", R"({"index":1})");
  const auto picks = [&] { return json::to_string(member(member(inspect(), "branchReview"), "picks")); };

  hand().move(on_screen(300, 300));
  hand().click(wait_steady("button", "Review and merge").centre());
  const Widget merge = wait_steady("button", "Merge into main");
  hand().click(merge.centre());
  frames(6);
  EXPECT_NE(json::to_string(member(inspect(), "branchReview")), "null")
      << "an open conflict keeps the review";
  EXPECT_EQ(picks(), "{}");

  hand().click(wait_steady("button", "Main: On main").centre());
  ASSERT_TRUE(wait_until([&] { return picks().find(R"("main")") != std::string::npos; })) << picks();
  hand().click(wait_steady("button", "Branch: On the branch").centre());
  ASSERT_TRUE(wait_until([&] { return picks().find(R"("branch")") != std::string::npos; })) << picks();
  EXPECT_EQ(picks().find(R"("main")"), std::string::npos) << "the last click wins: " << picks();

  hand().click(wait_steady("button", "Merge into main").centre());
  EXPECT_EQ(wait_text([&] { return json::to_string(member(inspect(), "branchReview")); }, "null"), "null")
      << "merged: the window closed";
  EXPECT_EQ(prop_text(card, "name"), R"("On the branch")") << "the main file shows the branch's name";
}

}  // namespace
}  // namespace sketvane::app
