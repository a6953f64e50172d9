#pragma once

// Entries of the panels' drop-down menus: a label with an optional
// shortcut at the right, 26 points high, highlighted in the accent blue
// while hovered or focused; and the same entry with a check mark.

#include <functional>
#include <string>
#include <string_view>

#include "ui/a11y/describe.hpp"
#include "ui/theme.hpp"

struct ImDrawList;

namespace sketvane::ui {

// How shortcut texts ("Shift+Cmd+Z") are shown and recognised, when the
// keyboard handling installs its own for a context; without them entries
// use the shortcut table's display form for this platform.
struct ShortcutTexts {
  std::function<std::string(std::string_view shortcut)> key_label;
  std::function<bool(std::string_view shortcut)> parses;
};
void set_shortcut_texts(WidgetMemory& memory, ShortcutTexts texts);

inline constexpr float kMenuItemHeight = 26.0f;
inline constexpr std::string_view kCheckMark = "\u2713 ";
inline constexpr std::string_view kUncheckedIndent = "    ";

// Width of an entry: the ceiling of label + 8, plus shortcut + 8 + 24 when
// there is one, else plus 8; never less than the width still available.
float menu_item_width(float label_width, float shortcut_width, bool has_shortcut, float available);

// One entry in the current layout; true when clicked this frame (pointer,
// keyboard or assistive technology).
bool menu_item(std::string_view label, std::string_view shortcut = {});
// An entry with `picture_room` points at its right for a small picture,
// which `picture` paints into the entry's rectangle in the label's colour
// (white while the entry is lit). As wide as the ceiling of label + 8 +
// room, never less than the width still available.
using MenuPicture = std::function<void(ImDrawList& list, const Rect& row, Rgba colour)>;
float picture_menu_item_width(float label_width, float picture_room, float available);
bool preview_menu_item(std::string_view label, float picture_room, const MenuPicture& picture);
// The caller keeps and flips the checked state.
bool check_menu_item(bool checked, std::string_view label, std::string_view shortcut = {});

// The label as drawn by `check_menu_item`.
std::string check_item_text(bool checked, std::string_view label);

}  // namespace sketvane::ui
