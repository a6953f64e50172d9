#pragma once

// Outlines of layers on the canvas (hover, selection), the layers the
// canvas treats as top level, and the marks of one variable-width point.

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

// One point of the variable-width stroke: on the path and at both edges.
struct WidthItem {
  std::uint64_t id = 0;
  geom::Point centre, side_a, side_b;
};
// The part of a width point the pointer is over.
struct WidthItemHover {
  std::uint64_t id = 0;
  enum class Part : std::uint8_t { Centre, SideA, SideB } part = Part::Centre;
};
void paint_width_item(const CanvasContext& ctx, ShapeList& out, const WidthItem& item, bool preview,
                      const std::optional<WidthItemHover>& hover, std::optional<std::uint64_t> selected);

}  // namespace sketvane::ui
