#pragma once

// The selection on the canvas: each selected layer's outline, the transform
// box with its handles and size label, the arc and shape handles of the
// layer in hand, the Scale tool's pivot and the custom rotation origin.

#include <optional>
#include <string>
#include <vector>

#include "ui/overlays/canvas_context.hpp"

namespace sketvane::ui {

// The one rule for numbers shown on the canvas: two decimals at most,
// whole numbers without a point (12, 12.5, 0.33, -3).
std::string measure_text(double value);

// The size label hangs this far below the selection's lowest corner, and
// its box (11-point text and 4 points) reaches this far below that corner.
inline constexpr float kSizeLabelGap = 9.0f;
inline constexpr float kSizeLabelReach = kSizeLabelGap + 11.0f + 4.0f;

// A small filled pill with white semibold 11-point text; its top-left
// corner at (x, y), or centred on x. Returns the pill.
Rect accent_label(const CanvasContext& ctx, ShapeList& out, float x, float y, bool centred, std::string_view text,
                  Rgba colour);

// The box's outline (when asked), square handles on its first `handles`
// corners, and the size label below it when dimensions are shown; returns
// the label's rectangle.
std::optional<Rect> paint_selection_box(const CanvasContext& ctx, ShapeList& out, const std::array<Vec2, 4>& corners,
                                        Rgba colour, bool outline, int handles, std::string_view label);

// A component set, or a layer inside a main component or an instance.
bool is_component_related(const doc::Document& document, NodeId id);
Rgba hover_outline_color(const doc::Document& document, NodeId id);

// Where the Scale tool scales about: the given pivot, else the anchor's
// point of the selection's box.
std::optional<geom::Point> scale_pivot_point(std::optional<geom::Point> pivot, const doc::Document& document,
                                             const std::vector<NodeId>& selection, std::array<std::uint8_t, 2> anchor);

// The selection step of the canvas painter; returns the size label's
// rectangle when one was drawn.
std::optional<Rect> paint_selection(const CanvasContext& ctx, ShapeList& out);

void paint_arc_handles(const CanvasContext& ctx, ShapeList& out, Rgba colour);
void paint_shape_handles(const CanvasContext& ctx, ShapeList& out, Rgba colour);

}  // namespace sketvane::ui
