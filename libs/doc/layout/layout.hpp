#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "base/span_equal.hpp"
#include "doc/paint/color.hpp"

namespace sketvane::doc {

// Corner radii and their smoothing.
struct Corners {
  // Top-left, top-right, bottom-right, bottom-left.
  std::array<double, 4> radii{0, 0, 0, 0};
  // 0..1.
  double smoothing = 0;

  friend bool operator==(const Corners&, const Corners&) = default;
};

enum class HConstraint : std::uint8_t { Left, Right, LeftRight, Center, Scale };
enum class VConstraint : std::uint8_t { Top, Bottom, TopBottom, Center, Scale };

// How a layer follows a resize of its parent.
struct Constraints {
  HConstraint horizontal = HConstraint::Left;
  VConstraint vertical = VConstraint::Top;

  friend bool operator==(const Constraints&, const Constraints&) = default;
};

enum class LayoutMode : std::uint8_t { Horizontal, Vertical, Grid };
enum class MainAlign : std::uint8_t { Min, Center, Max, SpaceBetween, SpaceAround, SpaceEvenly };
enum class CrossAlign : std::uint8_t { Min, Center, Max, Baseline };
enum class ContentAlign : std::uint8_t { Auto, SpaceBetween };
// Fixed size, hug the content, or fill (a share of) the free space.
enum class Sizing : std::uint8_t { Fixed, Hug, Fill };

// One column or row of a grid layout.
struct GridTrack {
  Sizing sizing = Sizing::Fill;
  // The size for fixed, the share for fill; unused by hug.
  double value = 1;

  friend bool operator==(const GridTrack&, const GridTrack&) = default;
};

// The auto layout of a frame that arranges its children. A frame's layout is
// a block of its own that the layout pass reads for every frame, in a
// document larger than the caches a miss per line: what only a grid reads
// comes first, and what every layout reads last, together, next to the
// flag after it that says whether the frame has a layout at all.
struct AutoLayout {
  std::uint32_t grid_columns = 2;
  std::uint32_t grid_rows = 2;
  std::vector<GridTrack> column_tracks{};
  std::vector<GridTrack> row_tracks{};
  LayoutMode mode = LayoutMode::Horizontal;
  bool wrap = false;
  // The frame's inside stroke takes up space.
  bool strokes_included = true;
  // True puts the first child on top of the canvas stack.
  bool reverse_z = false;
  MainAlign main_align = MainAlign::Min;
  CrossAlign cross_align = CrossAlign::Min;
  ContentAlign content_align = ContentAlign::Auto;
  // Between children along the flow (between columns in a grid).
  double gap = 10;
  // Between wrapped lines (between rows in a grid).
  double cross_gap = 10;
  // Top, right, bottom, left.
  std::array<double, 4> padding{10, 10, 10, 10};

  friend bool operator==(const AutoLayout&, const AutoLayout&) = default;
};

enum class GridCellAlign : std::uint8_t { Min, Center, Max };

// How a layer sits in its parent's auto layout.
struct ChildLayout {
  Sizing sizing_h = Sizing::Fixed;
  Sizing sizing_v = Sizing::Fixed;
  // Ignores the auto layout and follows its constraints instead.
  bool absolute = false;
  std::optional<double> min_w{};
  std::optional<double> max_w{};
  std::optional<double> min_h{};
  std::optional<double> max_h{};
  // 0-based cell; none places the layer automatically.
  std::optional<std::uint32_t> grid_column{};
  std::optional<std::uint32_t> grid_row{};
  // 0 counts as 1 in the layout pass.
  std::uint32_t grid_column_span = 0;
  std::uint32_t grid_row_span = 0;
  // None follows the frame's alignment.
  std::optional<GridCellAlign> grid_align_h{};
  std::optional<GridCellAlign> grid_align_v{};

  friend bool operator==(const ChildLayout&, const ChildLayout&) = default;
};

enum class GridKind : std::uint8_t { Grid, Columns, Rows };
enum class GridAlign : std::uint8_t { Stretch, Min, Center, Max };

// One layout grid drawn over a frame.
struct LayoutGrid {
  GridKind kind = GridKind::Grid;
  double size = 10;
  std::uint32_t count = 5;
  double gutter = 20;
  double offset = 0;
  GridAlign align = GridAlign::Stretch;
  Color color{1, 0, 0, 0.1f};
  bool visible = true;

  friend bool operator==(const LayoutGrid&, const LayoutGrid&) = default;
};

// One ruler guide: a vertical line at x = offset, or a horizontal one at
// y = offset.
struct Guide {
  bool vertical = false;
  double offset = 0;

  friend bool operator==(const Guide&, const Guide&) = default;
};

// Equalities that the node record's comparison calls by name.
inline bool corners_eq(const Corners& a, const Corners& b) { return a == b; }
inline bool child_layout_eq(const ChildLayout& a, const ChildLayout& b) { return a == b; }
inline bool auto_layout_eq(const AutoLayout& a, const AutoLayout& b) { return a == b; }
inline bool grid_list_eq(std::span<const LayoutGrid> a, std::span<const LayoutGrid> b) {
  return base::spans_equal(a, b);
}

}  // namespace sketvane::doc
