// The layers panel under a real mouse: a click on a row's expand toggle
// opens and closes the row, whether or not the row is selected, and the
// header's search button opens and closes the search. The press and its
// release come in frames of their own, as a hand gives them.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sketvane/real_input_test_support.hpp"

namespace sketvane::app {
namespace {

using namespace testing;

class RealInputLayersTest : public RealInputWindowTest {
 protected:
  // The row's expanded state as its accessible node reports it.
  std::string expanded(std::string_view row) {
    const std::optional<Widget> w = find_in(a11y(), "treeItem", row);
    return w ? json::to_string(member(w->node, "expanded")) : "<no row>";
  }
};

TEST_F(RealInputLayersTest, TheExpandToggleOpensAndClosesTheRow) {
  struct Case {
    const char* name;
    bool select_row;
  };
  for (const Case& c : {Case{"nothing selected", false}, Case{"the row selected", true}}) {
    SCOPED_TRACE(c.name);
    new_file();
    const std::string card = make("frame", 100, 100, 300, 200, R"(,"name":"Card")");
    make("rectangle", 20, 20, 40, 40, R"(,"name":"Chip","parent":)" + card);
    exec("select.none");
    editor_->result("ui.set", R"({"collapseLayers":true})");
    ASSERT_TRUE(wait_until([&] { return expanded("Card") == "false"; })) << expanded("Card");
    if (c.select_row) {
      hand().click(wait_steady("treeItem", "Card").centre());
      ASSERT_TRUE(wait_until([&] { return selection() == "[" + card + "]"; })) << selection();
    }
    hand().click(wait_steady("button", "Expand").centre());
    EXPECT_TRUE(wait_until([&] { return expanded("Card") == "true" && find("treeItem", "Chip"); }))
        << "the toggle opens the row: " << expanded("Card");
    hand().click(wait_steady("button", "Collapse").centre());
    EXPECT_TRUE(wait_until([&] { return expanded("Card") == "false" && !find("treeItem", "Chip"); }))
        << "and closes it again: " << expanded("Card");
    exec("file.close", R"({"force":true})");
  }
}

TEST_F(RealInputLayersTest, TheSearchButtonOpensAndClosesTheSearch) {
  new_file();
  make("rectangle", 100, 100, 50, 50, R"(,"name":"Chip")");
  hand().click(wait_steady("button", "Search layers").centre());
  ASSERT_TRUE(wait_until([&] { return find("button", "Find layers").has_value(); })) << "the search opens";
  hand().type("zz");
  EXPECT_TRUE(wait_until([&] { return !find("treeItem", "Chip"); })) << "what is typed searches the layers";
  hand().click(wait_steady("button", "Search layers").centre());
  EXPECT_TRUE(wait_until([&] { return !find("button", "Find layers") && find("treeItem", "Chip"); }))
      << "the search closes and the rows come back";
}

}  // namespace
}  // namespace sketvane::app
