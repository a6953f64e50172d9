#pragma once

// The floating "Keyboard shortcuts" window: every row of the shortcut table
// and the pointer and presentation gestures, narrowed by a group selector
// and a search text, spread over three columns.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/shortcut_table.hpp"
#include "ui/theme.hpp"

namespace sketvane::ui {

// Per window; survives closing the window.
struct ShortcutsWindowState {
  bool open = false;
  std::uint8_t group = 0;
  std::string query;
};

// One displayed row: at most two key texts and the translated label.
struct ShortcutRow {
  std::vector<std::string> keys;
  std::string label;
};

// Any group: what a search text lists.
inline constexpr std::uint8_t kAnyGroup = 255;

struct ShortcutFilter {
  std::uint8_t group = kAnyGroup;
  std::string query;  // trimmed and lower-cased
};

// A search text ignores the selected group; blanks alone are no search.
ShortcutFilter shortcut_filter(std::uint8_t selected_group, std::string_view query);
bool filter_passes(const ShortcutFilter& filter, std::uint8_t group, std::string_view translated,
                   std::string_view english);

// The label the menu table gives a command (its first row that is not a
// separator), when there is a menu table.
using MenuLabelOf = std::function<std::optional<std::string_view>(std::string_view command)>;

// The English label of a table row: its own, else the menu's, else the
// command registry's, else the command id.
std::string shortcut_english_label(const engine::ShortcutEntry& entry, const MenuLabelOf& menu_label);

// The rows of the table that pass the filter, in table order.
std::vector<ShortcutRow> shortcut_rows(std::span<const engine::ShortcutEntry> table,
                                       const ShortcutFilter& filter, bool not_mac,
                                       const MenuLabelOf& menu_label);
// The gesture rows that pass the filter, their key text for the platform.
std::vector<ShortcutRow> gesture_rows(std::span<const engine::GestureRow> gestures,
                                      const ShortcutFilter& filter, bool not_mac);

// The translated title of a group.
std::string_view group_title(std::uint8_t group);

// The window's width for an operating-system window `os_width` points wide.
float shortcuts_window_width(float os_width);

inline constexpr float kShortcutLineHeight = 28.0f;
inline constexpr std::size_t kMostLinesShown = 9;
// The list area's height: one line per row of the fullest group's column
// (table and gesture rows together, three columns), at most nine lines, so
// the window keeps its height whatever the filter shows.
float shortcuts_list_height(std::span<const engine::ShortcutEntry> table,
                            std::span<const engine::GestureRow> gestures);

// How the columns split the rows: `per_column` (at least 1) rows each, in
// order; the sizes of the columns.
std::vector<std::size_t> column_sizes(std::size_t rows, std::size_t per_column);

// ---- drawing (the current toolkit window)

// A single-line field bound to the text, 180 points wide, with the hint
// "Search shortcuts".
void shortcut_search_field(std::string& query);

// Draws the rows in side-by-side columns of `column_width`, `gap` apart.
void shortcut_columns(float gap, std::span<const ShortcutRow> rows, std::size_t per_column,
                      float column_width, const UiTokens& tokens);

// One 26-point row.
void shortcut_row(const ShortcutRow& row, const UiTokens& tokens, float width);

// The window's body: the group pills and the search field, then the list or
// the empty text.
void shortcuts_list(ShortcutsWindowState& state, float width, const UiTokens& tokens, bool not_mac,
                    const MenuLabelOf& menu_label);

// Draws the window while it is open, anchored at the bottom centre of an
// operating-system window of `os_size` points; its close button clears
// `state.open`.
void shortcuts_window(ShortcutsWindowState& state, float os_width, float os_height, const UiTokens& tokens,
                      bool not_mac, const MenuLabelOf& menu_label);

}  // namespace sketvane::ui
