#pragma once

// Two renderings of one layer, earlier and later, in a rectangle of the
// caller's: side by side, each in its own pane, or overlaid with a split
// line the user drags across. The view only draws pictures it is given:
// the caller has them rendered off the UI thread, as the canvas picture
// is, and draws the view only once both exist.

#include <cstdint>
#include <string>

#include "ui/icons.hpp"
#include "ui/theme.hpp"
#include "ui/window_model.hpp"

namespace sketvane::ui {

// One side: the toolkit texture of its rendering, the bounds of the layer
// it shows and its caption ("Before", "Now", "Main", "Branch").
struct CompareSide {
  std::uint64_t texture = 0;
  double min_x = 0, min_y = 0, max_x = 0, max_y = 0;
  std::string caption;
};

struct CompareStyle {
  Rgba background = 0;
  Rgba caption = 0;
};

// The layer's size per axis, never below 1e-6 (an empty layer counts as
// that), as 32-bit floats.
Point compare_side_size(const CompareSide& side);

// A size fitted into a box: the scale that fits it, clamped to
// 0.001..2, the drawn size and its top-left corner (centred in the box).
struct CompareFit {
  Point origin;
  float scale = 1;
  Point size;
  friend bool operator==(const CompareFit&, const CompareFit&) = default;
};
CompareFit compare_fit(Point size, const Rect& box);

// Where everything stands: the picture area, each side's fit (the same
// fit for both when overlaid), and in overlay mode the split's x.
struct CompareLayout {
  Rect picture;
  CompareFit first, second;
  float split_x = 0;
  // Side by side: the two panes.
  Rect left_pane, right_pane;
};
CompareLayout compare_layout(const Rect& rect, Point first, Point second, bool overlaid, float split);

// The split for a pointer at `x` over an overlaid fit: 0..1.
float compare_split_at(const CompareFit& fit, float x);

inline constexpr Rgba kCompareAccent = rgba(13, 153, 255);

// Draws the view; while the overlay's split target ("compare_split") is
// clicked or dragged, moves `split`.
void compare_view(const CompareStyle& style, const Rect& rect, const CompareSide& first, const CompareSide& second,
                  bool overlaid, float& split);

}  // namespace sketvane::ui
