#pragma once

// What one menu of the menu table shows, worked out from the table alone:
// its command rows, its separators (never leading a menu, never two in a
// row), one row per submenu at the place of the submenu's first row, and
// the recent-files row. The drawing walks this list.

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/menu_table.hpp"

namespace sketvane::ui {

using engine::main_menu_entries;
using engine::MenuEntry;

struct MenuItem {
  enum class Kind : std::uint8_t { Command, Separator, Submenu, Recent };
  Kind kind = Kind::Command;
  // The English label of a command or of the recent-files row; a
  // submenu's own name.
  std::string_view label;
  // The command of a command or recent-files row.
  std::string_view command;
  // The path of the popup a submenu or the recent-files row opens.
  std::string path;

  friend bool operator==(const MenuItem&, const MenuItem&) = default;
};

// The command whose row opens the list of recent files.
inline constexpr std::string_view kOpenRecentCommand = "file.openRecent";

// The items of the menu at `path` ("Edit", "Edit/Copy as"), in order; empty
// for a path the table does not know.
std::vector<MenuItem> menu_items(std::string_view path);

// The menus the main menu lists as submenus, in its order (the table's
// top-level menus without "Tools").
inline constexpr std::array<std::string_view, 11> kMainMenuNames = {
    "File", "Edit", "View", "Object", "Text", "Arrange", "Vector", "Plugins", "Preferences", "Libraries", "Help"};

}  // namespace sketvane::ui
