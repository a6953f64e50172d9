// A designer starts a document from a template with the real mouse: the
// main menu's File > "New from template…" leaves the open document for the
// home screen's Templates page, and a click on a card opens a new, unsaved
// document built from it, on its first page, in the canvas colour of the
// theme.

#include <gtest/gtest.h>

#include <string>

#include "sketvane/real_input_test_support.hpp"

namespace sketvane::app {
namespace {

using namespace testing;

class TemplateMenuTest : public RealInputWindowTest,
                         public ::testing::WithParamInterface<const char*> {};

TEST_P(TemplateMenuTest, NewFromTemplateInTheFileMenuShowsTheTemplatesAndACardOpensOne) {
  const std::string theme = GetParam();
  (void)editor().result("ui.set", R"({"theme":")" + theme + R"("})");
  new_file();
  const std::string first_tab = json::to_string(member(status(), "document"));
  (void)editor().result("ui.set", R"({"mainMenu":true})");
  hand().move(wait_steady("menuItem", "File").centre());
  hand().click(wait_steady("menuItem", "New from template…").centre());
  ASSERT_TRUE(wait_until([&] {
    const std::optional<Widget> page = find_in(a11y(), "button", "Templates");
    return page && member(page->node, "toggled").is_bool() && member(page->node, "toggled").as_bool();
  })) << "the Templates page shows";
  // Asking for the templates opened nothing and left the document alone.
  EXPECT_EQ(json::to_string(member(status(), "documents")), "1");

  hand().click(wait_steady("button", "Landing page").centre());
  EXPECT_EQ(wait_text([&] { return json::to_string(member(status(), "documents")); }, "2"), "2");
  EXPECT_EQ(wait_text([&] { return json::to_string(member(status(), "document")); }, R"("Landing page")"),
            R"("Landing page")")
      << "the first tab was " << first_tab;
  EXPECT_TRUE(wait_until([&] { return !find_in(a11y(), "button", "Templates"); })) << "the home screen is gone";

  const json::Value pages = exec("page.list");
  ASSERT_TRUE(pages.is_array() && pages.as_array().size() == 1) << json::to_string(pages);
  const json::Value& page = pages.as_array()[0];
  EXPECT_EQ(json::to_string(member(page, "name")), R"("Landing page")");
  EXPECT_EQ(json::to_string(member(page, "current")), "true");
  EXPECT_EQ(json::to_string(member(page, "children")), "2") << "the Desktop and Phone frames";
  // Never saved, and none of the build's commands to undo.
  const json::Value state = status();
  EXPECT_TRUE(member(state, "path").is_null()) << json::to_string(state);
  EXPECT_EQ(json::to_string(member(state, "undo")), "0") << json::to_string(state);
  const json::Value shown = exec("node.get", R"({"id":)" + json::to_string(member(page, "id")) + "}");
  EXPECT_EQ(json::to_string(member(shown, "background")), theme == "dark" ? R"("#1E1E1E")" : R"("#F5F5F5")");
}

INSTANTIATE_TEST_SUITE_P(Themes, TemplateMenuTest, ::testing::Values("light", "dark"));

}  // namespace
}  // namespace sketvane::app
