#pragma once

// The rows of the dark popup menus (the main menu and the canvas context
// menu): an action row with its shortcut and check mark, a row that opens
// a submenu, a thin separator, and the frame that gives every such popup
// the same dark rounded panel with a soft shadow. The colours are the
// menu tokens, the same in both themes.

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "ui/a11y/describe.hpp"
#include "ui/theme.hpp"
#include "ui/widget_memory.hpp"

namespace sketvane::ui {

inline constexpr float kMenuRowHeight = 28.0f;
inline constexpr float kMenuFontSize = 12.0f;
inline constexpr float kMenuLabelStart = 28.0f;
inline constexpr float kMenuFrameMargin = 8.0f;
inline constexpr float kMenuFrameRadius = 13.0f;
inline constexpr Rgba kMenuSeparatorColour = rgba(30, 30, 30, 30);

// The width a row asks of its menu: label + indent + 28, then shortcut +
// 16 + 10 with a shortcut, else 8.
float menu_row_width(float label_width, float indent, float shortcut_width, bool has_shortcut);

// The widest row noted in this language (0 when none yet).
float menu_width(const WidgetMemory& memory);
// Keeps the largest width noted per language; true when it grew, and then
// a repaint is asked for (`take_menu_repaint`).
bool note_menu_width(WidgetMemory& memory, float width);
// Whether a row grew its menu since the last call.
bool take_menu_repaint(WidgetMemory& memory);

// One action row in the current layout; true when clicked (pointer,
// keyboard or assistive technology), whether enabled or not.
bool menu_row(std::string_view label, std::string_view shortcut, bool enabled, bool checked, float indent,
              const UiTokens& tokens);

// A row that opens a submenu; the caller opens it on hover or click.
ItemResponse submenu_row(std::string_view label, Rgba text, Rgba highlight);

void menu_separator();

// What the frame reports: its rectangle and whether the pointer is over it.
struct MenuFrameResponse {
  Rect rect;
  bool hovered = false;
};

// How a popup area is framed: inner margin, corners, fill, outline and a
// soft shadow.
struct PopupLook {
  float margin = 8;
  float radius = 13;
  Rgba fill = 0;
  Rgba outline = 0;
  float outline_width = 0;
  float shadow_dx = 0, shadow_dy = 0;
  float blur = 0;
  Rgba shadow = 0;
};
PopupLook menu_look(const UiTokens& tokens);

// Where a popup of `size` asked for at `at` goes so that it stays inside
// `bounds`: along each axis where it would cross the far edge it flips to
// the other side of its anchor (at − flip − size) when that side has room,
// and is shifted against the edge otherwise; it never starts before the
// near edge. A menu opened at the pointer flips around the pointer (flip
// 0); a submenu flips to the other side of its row.
std::array<float, 2> fit_popup(std::array<float, 2> at, std::array<float, 2> size, const Rect& bounds,
                               std::array<float, 2> flip = {0, 0});

// The flip of a submenu opened beside `row` at `submenu_origin`: left of
// the row, and upward so that its bottom meets the row's.
std::array<float, 2> submenu_flip(const Rect& row, float gap);

// The menu's own colours for the fields and lists inside a picker popup:
// fields a shade lighter than the menu (its hover colour is the row
// highlight), the menu's text colours. Pops them again when it ends.
struct PopupFieldColours {
  explicit PopupFieldColours(const UiTokens& tokens);
  ~PopupFieldColours();
  PopupFieldColours(const PopupFieldColours&) = delete;
  PopupFieldColours& operator=(const PopupFieldColours&) = delete;
};

// A foreground popup area with the toolkit id `id`, its top-left corner at
// (x, y), at least `min_width` wide inside its margin, kept inside the
// window by `fit_popup` with the given flip.
MenuFrameResponse framed_popup(const char* id, float x, float y, float min_width, const PopupLook& look,
                               const std::function<void()>& content, std::array<float, 2> flip = {0, 0});

// A foreground popup area with the toolkit id `id`, its top-left corner at
// (x, y), in the dark menu frame, as wide as the widest row noted in this
// language (at least `min_width`); `content` draws the rows.
MenuFrameResponse menu_frame(const char* id, float x, float y, float min_width, const std::function<void()>& content,
                             std::array<float, 2> flip = {0, 0});

// The submenu of the main menu to show open, and the context menu's
// select-layer submenu flag, as the control protocol sets them.
void set_main_submenu(WidgetMemory& memory, std::string_view name);
std::optional<std::string> main_submenu(const WidgetMemory& memory);
void set_select_layer_submenu(WidgetMemory& memory, bool open);
bool select_layer_submenu(const WidgetMemory& memory);
void forget_select_layer_submenu(WidgetMemory& memory);

}  // namespace sketvane::ui
