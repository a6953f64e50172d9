#pragma once

#include <span>
#include <vector>

#include "doc/tree/document.hpp"
#include "doc/layout/layout.hpp"
#include "doc/tree/node_id.hpp"
#include "geom/transform.hpp"

namespace sketvane::pathops {

// One rectangle of a drawn layout grid in the frame's own coordinates; a
// square grid's rectangles are lines (x0 == x1 or y0 == y1).
struct GridRect {
  double x0 = 0;
  double y0 = 0;
  double x1 = 0;
  double y1 = 0;
  friend bool operator==(const GridRect&, const GridRect&) = default;
};

// Work per grid is capped: a square grid lists at most this many lines per
// direction, and banded grids at most kMaxGridBands bands.
inline constexpr int kMaxSquareGridLines = 4000;
inline constexpr unsigned kMaxGridBands = 500;
// Longest walk up the parents of a frame.
inline constexpr int kMaxAncestorWalk = 10'001;

// The rectangles the canvas draws for one grid over a w × h frame.
std::vector<GridRect> layout_grid_lines(const doc::LayoutGrid& grid, double w, double h);

// Snapping positions in page coordinates.
struct GridSnapLines {
  std::vector<double> xs;
  std::vector<double> ys;
};

// The frame's rotation on the page in degrees, in (−180, 180], from the
// transforms of the frame and its ancestors below the page (frame first).
double page_rotation_degrees(std::span<const geom::Transform> frame_and_ancestors);

// The snapping lines of a frame's visible grids mapped through its page
// transform; a rotated frame (see page_rotation_degrees) offers none.
// `frame_and_ancestors` holds the transforms of the frame and its ancestors
// below the page, frame first; only the first kMaxAncestorWalk are read.
GridSnapLines grid_snap_lines(std::span<const doc::LayoutGrid> grids, double frame_width,
                              double frame_height, std::span<const geom::Transform> frame_and_ancestors,
                              const geom::Transform& page_transform);

// The snapping lines of a frame's grids in page coordinates; two empty lists
// for a missing frame or one rotated on its page (the frame and its
// ancestors below the page are walked, at most kMaxAncestorWalk of them).
GridSnapLines layout_grid_snap_lines(const doc::Document& document, doc::NodeId frame,
                                     const geom::Transform& page_transform);

}  // namespace sketvane::pathops
