#pragma once

// The main menu that opens from the editor's menu button: the "Actions…"
// row that opens the actions palette, then one row per menu of the menu
// table, each opening that menu as a submenu beside it.

#include <string_view>

#include "ui/menus/menu_bar.hpp"

namespace sketvane::ui {

inline constexpr float kActionsRowHeight = 30.0f;
inline constexpr Rgba kActionsRowFill = rgba(0x12, 0x12, 0x12, 0x12);

// The body of the main menu; sets `close` when an entry was used.
void main_menu(const MenuBodyHost& host, const UiTokens& tokens, bool& close);

// The body of the main menu's submenu `name`: the menu's rows as the menu
// bar shows them; a chosen row sets `close`.
void main_submenu(const MenuBodyHost& host, std::string_view name, bool& close);

}  // namespace sketvane::ui
