#pragma once

// Everything the canvas paints over the document picture, in one fixed
// order: pixel grid, layout grids and frame names, hover and view-option
// outlines, drop and swap feedback, slot marks, the selection, tool
// feedback, guides and rulers. Reads the engine's state of this frame and
// changes nothing.

#include <array>
#include <vector>

#include "ui/overlays/canvas_context.hpp"

namespace sketvane::ui {

// Where a frame's name was drawn, in page coordinates, for clicks on names
// in the next frame.
struct FrameTitleHit {
  NodeId node = 0;
  std::array<geom::Point, 4> corners{};
};

// Paints into `out`; returns the frame-name hits in drawing order. Nothing
// without an active tab.
std::vector<FrameTitleHit> canvas_view(const CanvasContext& ctx, ShapeList& out);

// The ruler step for a zoom: 1 from zoom 50, else the first of 2, 5, 10,
// … 5000 that is at least 50 screen points long, else 10000.
double ruler_step(double zoom);

}  // namespace sketvane::ui
