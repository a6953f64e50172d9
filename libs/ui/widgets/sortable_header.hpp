#pragma once

// One header cell of a table sorted by clicking its column headers: the
// title, an arrow on the sorted column and a rule along the bottom. The
// caller gives the cell's rectangle, title, alignment and sort state, and
// turns a click into a new order itself.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "ui/a11y/describe.hpp"
#include "ui/icons.hpp"
#include "ui/theme.hpp"
#include "ui/window_model.hpp"

namespace sketvane::ui {

// -1 the column cannot be sorted, 0 sorted by it (arrow down), 1 sorted
// by it the other way (arrow up), 2 sortable but sorted by another column.
using SortState = std::int8_t;

inline constexpr float kSortTitleInset = 6.0f;

// Where the parts of a cell go, for a title `title_width` wide.
struct SortHeaderLook {
  Rgba title_colour = 0;
  float title_x = 0;  // the title's left end
  // The arrow's corners (base left, base right, apex) on a sorted column.
  std::optional<std::array<Point, 3>> arrow;
  Rect rule;
  friend bool operator==(const SortHeaderLook&, const SortHeaderLook&) = default;
};
SortHeaderLook sort_header_look(const UiTokens& tokens, const Rect& cell, float title_width, bool right_aligned,
                                SortState state, bool hovered);

// Draws the cell into `cell` and returns its response; clicks are sensed
// only when the column can be sorted. The cell's accessibility node is
// selected on the sort column, with the value "descending" (state 0) or
// "ascending" (state 1).
ItemResponse sortable_column_header(const Rect& cell, std::string_view title, bool right_aligned, SortState state);

}  // namespace sketvane::ui
