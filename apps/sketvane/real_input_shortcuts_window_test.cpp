// The keyboard-shortcuts dialog under a real mouse: its categories are the
// group pills, so each is a selectable item that tells assistive
// technology whether it is the one shown, and a click on another category
// shows that one. The clicks reach the editor through the X server
// (XTEST); what is selected is read from the accessibility tree.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

#include "sketvane/real_input_test_support.hpp"

namespace sketvane::app {
namespace {

using namespace testing;

class RealInputShortcutsTest : public RealInputWindowTest {
 protected:
  // "true" or "false" as the category's node says; "<no tab>" without one.
  std::string selected(std::string_view category) {
    const std::optional<Widget> tab = find_in(a11y(), "listItem", category);
    return tab ? json::to_string(member(tab->node, "selected")) : std::string("<no tab>");
  }
};

TEST_F(RealInputShortcutsTest, TheCategoriesAreSelectableTabs) {
  constexpr std::string_view kCategories[] = {"Essential", "Tools",     "View",    "Zoom",
                                              "Text",      "Shape",     "Selection", "Edit",
                                              "Transform", "Arrange",   "Components", "Prototype"};
  new_file();
  exec("help.shortcuts");
  const Widget first = wait_steady("listItem", "Essential");
  float left = first.bounds[0];
  for (std::string_view category : kCategories) {
    SCOPED_TRACE(category);
    const std::optional<Widget> tab = find_in(a11y(), "listItem", category);
    ASSERT_TRUE(tab) << "every category is a selectable item";
    EXPECT_GE(tab->bounds[0], left) << "in the categories' order";
    left = tab->bounds[0];
    EXPECT_EQ(json::to_string(member(tab->node, "selected")), category == "Essential" ? "true" : "false");
  }

  hand().click(wait_steady("listItem", "Transform").centre());
  EXPECT_TRUE(wait_until([&] { return selected("Transform") == "true"; })) << selected("Transform");
  EXPECT_EQ(selected("Essential"), "false");

  // A click on the category shown keeps it shown.
  hand().click(wait_steady("listItem", "Transform").centre());
  frames(5);
  EXPECT_EQ(selected("Transform"), "true");
  EXPECT_EQ(selected("Essential"), "false");
}

}  // namespace
}  // namespace sketvane::app
