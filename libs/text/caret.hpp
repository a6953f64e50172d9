#pragma once

// What editing asks of laid-out text: where the caret at a character index
// is drawn, which index lies under a point, where the caret goes one visual
// step left or right on a line holding right-to-left text, and which
// rectangles highlight a range. Coordinates are the layout's own (before the
// node's vertical offset and transform); indices are character indices.
// Nothing here fails: out-of-range input lands on the nearest line.

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "text/text_layout.hpp"

namespace sketvane::text {

struct CaretPosition {
  std::uint64_t line = 0;  // draw from the line's top to top + height
  double x = 0;

  friend bool operator==(const CaretPosition&, const CaretPosition&) = default;
};

// x0, y0, x1, y1.
using SelectionRect = std::array<double, 4>;

// A layout without lines gives (0, 0); callers then draw a 14 px caret at y 0.
CaretPosition caret_x(const TextLayout& layout, std::uint64_t index);

// The caret index nearest to the point; on a path, beside the nearest glyph.
std::uint64_t char_index_at(const TextLayout& layout, double x, double y);

// One visual step right or left; nothing when the caret's line holds no
// right-to-left glyph, so the caller moves one character itself. The result
// may lie one past the text: the caller clamps it.
std::optional<std::uint64_t> caret_move(const TextLayout& layout, std::uint64_t index, bool right);

// The highlight of the characters between a and b (either order), in line
// order; every rectangle at least 1 px wide.
std::vector<SelectionRect> selection_rects(const TextLayout& layout, std::uint64_t a, std::uint64_t b);

}  // namespace sketvane::text
