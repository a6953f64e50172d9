#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "doc/tree/document.hpp"
#include "doc/layout/layout.hpp"
#include "doc/tree/node_id.hpp"

namespace sketvane::pathops {

// A grid never has more than this many columns or rows.
inline constexpr std::uint64_t kMaxGridTracks = 1000;

// Where one child of a grid sits: its first column and row and how many of
// each it spans.
struct GridPlacement {
  doc::NodeId node = 0;
  std::uint64_t column = 0;
  std::uint64_t row = 0;
  std::uint64_t column_span = 1;
  std::uint64_t row_span = 1;
  friend bool operator==(const GridPlacement&, const GridPlacement&) = default;
};

// The children's cells, in flow order, and the number of rows they need.
struct GridCells {
  std::vector<GridPlacement> placements;
  std::uint64_t row_count = 1;
};

// The start and end of one column (x) or row (y) in the frame.
struct TrackSpan {
  double start = 0;
  double end = 0;
  friend bool operator==(const TrackSpan&, const TrackSpan&) = default;
};

// A grid as the layout pass, the panels and the canvas see it: positions
// in the frame's coordinates (insets included) and the frame's grid size.
struct GridLayout {
  std::vector<TrackSpan> columns;
  std::vector<TrackSpan> rows;
  std::vector<GridPlacement> placements;
  double width = 0;
  double height = 0;
};

enum class GridAxis : std::uint8_t { Columns, Rows };

// The grid of a frame in grid mode; none for a missing node, one without
// auto layout or one in another mode.
std::optional<GridLayout> grid_tracks(const doc::Document& doc, doc::NodeId frame);

// Places the children into cells: anchored ones first, then those anchored
// on one axis, then the rest from a cursor that only moves forward.
GridCells grid_cells(const doc::Document& doc, const doc::AutoLayout& layout, std::span<const doc::NodeId> children);

// The content size of each track of an axis from the placements and their
// contributions (one per placement).
std::vector<double> track_sizes(std::span<const GridPlacement> placements, std::span<const double> contributions,
                                std::span<const doc::GridTrack> tracks, std::uint64_t count, double gap,
                                GridAxis axis, bool hug);

// The final track sizes: fixed tracks at their size, fill and implicit
// tracks sharing the free space by weight, but never below their content.
std::vector<double> finish_track_sizes(std::span<const doc::GridTrack> tracks, std::span<const double> content,
                                       bool free_known, double free_space);

// Column count of a layout: `grid_columns` limited to 1000, 1 for 0.
std::uint64_t grid_column_count(const doc::AutoLayout& layout);

}  // namespace sketvane::pathops
