#pragma once

// The settings of one layout grid under its row: the fields its type and
// alignment call for (count and alignment, width or height, offset or
// margin, gutter; the cell size of a grid) and its colour with opacity.
// Every change sends the whole list of grids with this one changed.

#include <cstddef>
#include <span>
#include <string_view>
#include <vector>

#include "doc/layout/layout.hpp"
#include "doc/tree/node_id.hpp"

namespace sketvane::ui {

class EditorApp;

// The captions of the block's rows, top to bottom ("Count Type" for a row
// of two); for tests.
std::vector<std::string_view> grid_settings_rows(const doc::LayoutGrid& grid);

// The grid after choosing alignment `align` in its menu: a non-stretched
// grid without a positive finite size gets 60, a stretched one with count
// 0 gets 1.
doc::LayoutGrid with_grid_align(doc::LayoutGrid grid, doc::GridAlign align);

// The grid with the red, green and blue of the hexadecimal text; its own
// alpha kept (within 0..1, 0 when not finite). None when the text does not
// read.
std::optional<doc::LayoutGrid> with_grid_hex(doc::LayoutGrid grid, std::string_view text);

// The opacity field's value: alpha × 100 rounded half away from zero.
double shown_grid_alpha(const doc::LayoutGrid& grid);

void layout_grid_settings(EditorApp& app, std::span<const doc::NodeId> ids, std::span<const doc::LayoutGrid> grids,
                          std::size_t index);

}  // namespace sketvane::ui
