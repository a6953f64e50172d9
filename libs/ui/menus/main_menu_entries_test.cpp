#include "ui/menus/main_menu_entries.hpp"

#include <gtest/gtest.h>

#include <set>

namespace sketvane::ui {
namespace {

using Kind = MenuItem::Kind;

// A short picture of a menu: "label" for a command, "-" for a separator,
// "label>" for a submenu or the recent-files row.
std::vector<std::string> outline(std::string_view path, std::size_t count) {
  std::vector<std::string> out;
  for (const MenuItem& item : menu_items(path)) {
    if (out.size() == count) break;
    if (item.kind == Kind::Separator) {
      out.push_back("-");
    } else {
      out.push_back(std::string(item.label) + (item.kind == Kind::Command ? "" : ">"));
    }
  }
  return out;
}

TEST(MainMenuEntries, TableKeepsItsShape) {
  const auto entries = main_menu_entries();
  ASSERT_EQ(entries.size(), 242u);
  std::set<std::string_view> commands;
  std::vector<std::string_view> top_level, submenus;
  for (const MenuEntry& e : entries) {
    SCOPED_TRACE(std::string(e.menu) + " " + std::string(e.label));
    EXPECT_EQ(e.is_separator(), e.command.empty());
    if (!e.command.empty()) {
      EXPECT_TRUE(commands.insert(e.command).second) << "twice: " << e.command;
    }
    const std::string_view top = e.menu.substr(0, e.menu.find('/'));
    if (std::find(top_level.begin(), top_level.end(), top) == top_level.end()) top_level.push_back(top);
    if (e.menu != top && std::find(submenus.begin(), submenus.end(), e.menu) == submenus.end())
      submenus.push_back(e.menu);
  }
  const auto listed = engine::top_level_menus();
  EXPECT_EQ(top_level, std::vector<std::string_view>(listed.begin(), listed.end()));
  EXPECT_EQ(submenus, (std::vector<std::string_view>{"Edit/Copy as", "Edit/Select all with same", "View/Outlines",
                                                     "View/Panels", "View/Theme", "Object/Boolean groups",
                                                     "Object/Select layer", "Text/Alignment", "Text/Adjust",
                                                     "Text/Case", "Plugins/Development"}));
  // The main menu lists every top-level menu but "Tools".
  EXPECT_EQ(std::vector<std::string_view>(kMainMenuNames.begin(), kMainMenuNames.end()),
            std::vector<std::string_view>(listed.begin(), listed.end() - 1));
  EXPECT_EQ(listed.back(), "Tools");
}

TEST(MainMenuEntries, MenusShowSubmenusWhereTheirFirstRowStands) {
  const std::pair<std::string_view, std::vector<std::string>> cases[] = {
      {"Edit", {"Undo", "Redo", "-", "Copy as>", "Cut", "Copy"}},
      // "Full screen" stands among the "View/Panels" rows: the submenu row
      // takes the place of the first of them.
      {"View", {"Pixel grid", "Layout grids", "Rulers", "Slices", "Comments", "Multiplayer cursors", "-",
                "Outlines>", "Pixel preview", "Mask outlines", "Frame outlines", "Soft-proof sRGB", "-",
                "Panels>", "Full screen", "-", "Zoom in"}},
      {"View/Outlines", {"Show outlines", "Show outlines for selection", "-", "Include hidden layers",
                         "Include object bounds"}},
      {"Plugins", {"Run last plugin", "Manage plugins…", "Development>"}},
      {"Object/Select layer", {"Select children", "Select parent", "Select next sibling", "Select previous sibling"}},
  };
  for (const auto& [path, want] : cases) {
    SCOPED_TRACE(path);
    EXPECT_EQ(outline(path, want.size()), want);
  }
  // "Open recent" ends the File menu as a row leading to its own popup.
  const std::vector<MenuItem> file = menu_items("File");
  ASSERT_FALSE(file.empty());
  EXPECT_EQ(file.back(), (MenuItem{Kind::Recent, "Open recent", "file.openRecent", "File/Open recent"}));
  EXPECT_EQ(menu_items("Edit")[3].path, "Edit/Copy as");
}

TEST(MainMenuEntries, SeparatorsNeverLeadOrRepeat) {
  std::set<std::string_view> paths;
  for (const MenuEntry& e : main_menu_entries()) paths.insert(e.menu);
  for (std::string_view path : paths) {
    SCOPED_TRACE(path);
    const std::vector<MenuItem> items = menu_items(path);
    ASSERT_FALSE(items.empty());
    EXPECT_NE(items.front().kind, Kind::Separator);
    for (std::size_t i = 1; i < items.size(); ++i)
      EXPECT_FALSE(items[i].kind == Kind::Separator && items[i - 1].kind == Kind::Separator) << i;
  }
  // A path the table does not know, or only the start of one, has nothing.
  for (std::string_view unknown : {"", "Fil", "Edit/Copy", "Edit/Copy as/More", "edit"})
    EXPECT_TRUE(menu_items(unknown).empty()) << unknown;
}

}  // namespace
}  // namespace sketvane::ui
