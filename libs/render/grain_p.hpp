// Pixels to grain cells along a row: the plain way, one pixel at a time,
// and the runs of pixels that share a cell, which the loops over the
// pixels take.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "geom/transform.hpp"

namespace sketvane::render {

// The cell under the centre of pixel (x, y), `cells` mapping pixels to
// cell coordinates: the floor of each coordinate, 0 for NaN, clamped to
// the 64-bit range.
std::pair<std::int64_t, std::int64_t> grain_cell_at(const geom::Transform& cells, std::uint32_t x, std::uint32_t y);

// Pixels x0 … x1 − 1 of a row, all in cell (cx, cy).
struct CellRun {
  std::uint32_t x0 = 0;
  std::uint32_t x1 = 0;
  std::int64_t cx = 0;
  std::int64_t cy = 0;
  bool operator==(const CellRun&) const = default;
};

// Row y's pixels 0 … width − 1 as runs of one cell, left to right, into
// `runs` (cleared first): the cells grain_cell_at gives, worked out for a
// few pixels of each run only. `cells` must be finite.
void cell_runs(const geom::Transform& cells, std::uint32_t y, std::uint32_t width, std::vector<CellRun>& runs);

}  // namespace sketvane::render
