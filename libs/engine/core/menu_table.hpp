#pragma once

// The built-in table of the editor's menus: every row of every menu and
// submenu, in the order the menus show them. Plain data with no toolkit in
// it, so that the console program can list it beside the commands as well
// as the editor can draw it.

#include <span>
#include <string_view>

namespace sketvane::engine {

// One row: the menu path (a submenu is its parent's path, "/" and its own
// name, as in "Edit/Copy as"), the English label ("-" for a separator, whose
// command is empty) and the command the row runs.
struct MenuEntry {
  std::string_view menu;
  std::string_view label;
  std::string_view command;

  bool is_separator() const { return label == "-"; }
};

inline constexpr std::size_t kMenuEntryCount = 242;

// The 242 rows in their fixed order. A submenu's rows are shown in its
// parent menu at the place of the submenu's first row; apart from the
// separators' empty command no command stands in the table twice.
std::span<const MenuEntry> main_menu_entries();

// The top-level menus in the order they first occur: "File", "Edit", ...,
// "Help", "Tools".
std::span<const std::string_view> top_level_menus();

}  // namespace sketvane::engine
