#pragma once

// Snap lines, spacing lines and measured distances on the canvas, with
// their labels placed so that they cover neither each other nor the
// selection's size label.

#include <vector>

#include "ui/overlays/canvas_context.hpp"

namespace sketvane::ui {

struct MeasureLabel {
  Vec2 p0, p1;  // the screen ends of the label's line
  Vec2 size;    // the label box
};

// One box per label, in order; each placed box is avoided by the ones
// after it, as are the `taken` rectangles.
std::vector<Rect> place_measure_labels(const std::vector<MeasureLabel>& labels, const std::vector<Rect>& taken);

void measure_overlay(const CanvasContext& ctx, ShapeList& out, const std::vector<Rect>& taken);

}  // namespace sketvane::ui
