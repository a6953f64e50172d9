/*
 * Turns the flat menu table into the rows of one menu in a single pass, keeping the table's order.
 * Labels and commands are views, while paths are strings the items own.
 */
#include "ui/menus/main_menu_entries.hpp"

#include <algorithm>

namespace sketvane::ui {

std::vector<MenuItem> menu_items(std::string_view path) {
  std::vector<MenuItem> items;
  // The slash keeps "Edit/Copy" from matching rows of "Edit/Copy as".
  const std::string prefix = std::string(path) + "/";
  std::vector<std::string_view> submenus_seen;
  // Starting as true drops a leading separator by the same test that drops a repeated one.
  bool after_separator = true;
  for (const MenuEntry& entry : main_menu_entries()) {
    if (entry.menu == path) {
      if (entry.is_separator()) {
        if (!after_separator) items.push_back({.kind = MenuItem::Kind::Separator});
        after_separator = true;
        continue;
      }
      if (entry.command == kOpenRecentCommand) {
        items.push_back({.kind = MenuItem::Kind::Recent,
                         .label = entry.label,
                         .command = entry.command,
                         .path = prefix + std::string(entry.label)});
      } else {
        items.push_back({.kind = MenuItem::Kind::Command, .label = entry.label, .command = entry.command});
      }
      after_separator = false;
      continue;
    }
    if (!entry.menu.starts_with(prefix)) continue;
    std::string_view rest = entry.menu.substr(prefix.size());
    // For "View" and a row in "View/Panels", the rest is "Panels" and so is the name; anything
    // after a further slash is cut off.
    const std::string_view name = rest.substr(0, rest.find('/'));
    if (name.empty() || std::find(submenus_seen.begin(), submenus_seen.end(), name) != submenus_seen.end()) continue;
    submenus_seen.push_back(name);
    items.push_back({.kind = MenuItem::Kind::Submenu, .label = name, .path = prefix + std::string(name)});
    after_separator = false;
  }
  return items;
}

}  // namespace sketvane::ui
