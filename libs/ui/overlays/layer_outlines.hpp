#pragma once

// Outlines of layers on the canvas (hover, selection) and the layers the
// canvas treats as top level.

#include <vector>

#include "ui/overlays/canvas_context.hpp"

namespace sketvane::ui {

// Traces the layer: the real outline of ellipses, polygons, stars, vectors
// and boolean operations (followed to within half a screen point), the
// transformed box of everything else. A missing layer draws nothing.
void paint_layer_outline(const CanvasContext& ctx, ShapeList& out, const doc::Document& document, NodeId node,
                         Stroke stroke);

// Appends the visible children of `node` and, right after each visible
// section whose contents are shown, that section's own list (sections are
// looked into down to 32 levels).
void visible_top_layers(const doc::Document& document, NodeId node, unsigned depth, std::vector<NodeId>& out);

}  // namespace sketvane::ui
