// The context menus under a real mouse: a right click on a layer offers
// what applies to it, and the rows that have nothing to act on there are
// shown disabled; a right click on a document tab offers to open its file
// in a window of its own.

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <string>
#include <vector>

#include "sketvane/real_input_test_support.hpp"

namespace sketvane::app {
namespace {

using namespace testing;

class RealInputContextMenuTest : public RealInputWindowTest {
 protected:
  // Whether the open menu shows the row, and disabled.
  std::string row_state(const std::string& label) {
    const Widget row = wait_steady("menuItem", label);
    return json::to_string(member(row.node, "disabled")) == "true" ? "disabled" : "enabled";
  }
};

// A frame, a group, an instance and a rectangle, each right-clicked: the
// menu opens for the layer clicked, "Ungroup" only for the group and
// "Detach instance" only for the instance.
TEST_F(RealInputContextMenuTest, RowsThatDoNotApplyToTheLayerAreDisabled) {
  new_file();
  const std::string frame = make("frame", 0, 0, 100, 100, R"(,"name":"Plain")");
  const std::string one = make("rectangle", 200, 0, 40, 100);
  const std::string two = make("rectangle", 260, 0, 40, 100);
  select({one, two});
  const std::string group = json::to_string(member(exec("object.group"), "id"));
  const std::string main = make("frame", 400, 0, 100, 100, R"(,"name":"Card")");
  select({main});
  exec("component.create");
  const std::string instance =
      json::to_string(member(exec("instance.create", R"({"component":)" + main + R"(,"x":400,"y":200})"), "id"));
  const std::string rectangle = make("rectangle", 0, 200, 100, 100);
  exec("select.set", R"({"ids":[]})");
  struct Case {
    const char* name;
    std::string id;
    std::array<double, 2> at;
    const char* ungroup;
    const char* detach;
  };
  const Case cases[] = {
      {"frame", frame, {50, 50}, "disabled", "disabled"},
      {"group", group, {220, 50}, "enabled", "disabled"},
      {"instance", instance, {450, 250}, "disabled", "enabled"},
      {"rectangle", rectangle, {50, 250}, "disabled", "disabled"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_FALSE(c.id.empty() || c.id == "null");
    hand().click(on_screen(c.at[0], c.at[1]), Button::Secondary);
    EXPECT_TRUE(wait_until([&] { return selected_ids() == std::vector<std::string>{c.id}; })) << selection();
    EXPECT_EQ(row_state("Ungroup"), c.ungroup);
    EXPECT_EQ(row_state("Detach instance"), c.detach);
    EXPECT_EQ(row_state("Copy"), "enabled");
    hand().key("Escape");
    EXPECT_TRUE(wait_until([&] { return !find("menuItem", "Copy"); })) << "Escape closes the menu";
    EXPECT_EQ(selected_ids(), std::vector<std::string>{c.id}) << "and leaves the selection alone";
  }
}

// A right click picks by the rules a press on the layer follows: while
// the view shows outlines a rectangle is hit on its outline and not inside
// it, so a right click inside opens the empty canvas's menu and selects
// nothing.
TEST_F(RealInputContextMenuTest, InOutlinesARightClickPicksByTheOutline) {
  new_file();
  const std::string rectangle = make("rectangle", 100, 100, 200, 150);
  const struct {
    const char* what;
    bool outlines;
    std::array<double, 2> at;
    std::vector<std::string> selected;
    const char* row;
  } cases[] = {
      {"inside the rectangle", false, {200, 175}, {rectangle}, "Copy"},
      {"inside it in outlines", true, {200, 175}, {}, "Paste here"},
      {"on its left edge in outlines", true, {100, 175}, {rectangle}, "Copy"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    exec("select.set", R"({"ids":[]})");
    exec("view.outlines", c.outlines ? R"({"on":true})" : R"({"on":false})");
    hand().click(on_screen(c.at[0], c.at[1]), Button::Secondary);
    (void)wait_steady("menuItem", c.row);
    EXPECT_EQ(selected_ids(), c.selected) << selection();
    EXPECT_EQ(!find("menuItem", "Copy"), c.selected.empty()) << "the menu acts on what was picked";
    hand().key("Escape");
    EXPECT_TRUE(wait_until([&] { return !find("menuItem", c.row); })) << "Escape closes the menu";
  }
}

// "Copy as CSS" from a right click puts the layer's CSS on the clipboard,
// as the Inspect tab writes it, where another program pastes it.
TEST_F(RealInputContextMenuTest, CopyAsCssPutsTheLayersCssOnTheClipboard) {
  if (std::system("command -v xclip >/dev/null 2>&1") != 0) GTEST_SKIP() << "xclip is not installed";
  new_file();
  const std::string rectangle = make("rectangle", 100, 100, 120, 48);
  hand().click(on_screen(160, 124), Button::Secondary);
  EXPECT_TRUE(wait_until([&] { return selected_ids() == std::vector<std::string>{rectangle}; })) << selection();
  hand().click(wait_steady("menuItem", "Copy as CSS").centre());
  const std::string css =
      wait_clipboard([](const std::string& s) { return s.find("width: 120px;") != std::string::npos; });
  EXPECT_NE(css.find("height: 48px;"), std::string::npos) << css;
  expect_notice("Copied as CSS");
}

// A right click on a document tab opens the tab's menu as the kit draws
// it: one row, in the interface's language, across the menu's fixed 200
// points; choosing it moves the file into a window of its own.
TEST_F(RealInputContextMenuTest, ATabsMenuOpensItsFileInANewWindow) {
  exec("pref.language", R"({"language":"de"})");
  new_file();
  const auto windows = [&] { return editor().result("window.list", R"({"window":0})"); };
  const json::Value before = windows();
  ASSERT_EQ(before.as_array().size(), 1u) << json::to_string(before);
  const json::Value files = member(before.as_array()[0], "files");
  ASSERT_TRUE(files.is_array() && files.as_array().size() == 1) << json::to_string(before);
  const std::string name(files.as_array()[0].as_string());
  hand().click(wait_steady("listItem", name).centre(), Button::Secondary);
  const Widget row = wait_steady("menuItem", "In neuem Fenster öffnen");
  EXPECT_FALSE(find("menuItem", "Open in new window")) << "the row is translated";
  EXPECT_NEAR(row.bounds[2] - row.bounds[0], 200.0f, 0.5f) << "the row spans the menu's width";
  hand().click(row.centre());
  json::Value after;
  EXPECT_TRUE(wait_until([&] {
    after = windows();
    return after.as_array().size() == 2;
  })) << json::to_string(after);
  ASSERT_EQ(after.as_array().size(), 2u);
  EXPECT_EQ(json::to_string(member(after.as_array()[0], "files")), "[]");
  EXPECT_EQ(json::to_string(member(after.as_array()[1], "files")), json::to_string(files));
}

}  // namespace
}  // namespace sketvane::app
