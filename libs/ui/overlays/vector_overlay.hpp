#pragma once

// What vector edit mode and the shape builder show over the document: the
// edited paths' segments, handles and points, the hovered face, the rubber
// band, the box of selected points, and the shape builder's regions.

#include <optional>
#include <vector>

#include "engine/json/editor_state_json.hpp"
#include "engine/vectoredit/width_points.hpp"
#include "ui/overlays/canvas_context.hpp"

namespace sketvane::ui {

// A session for each further edited layer, in session order: that layer
// alone with its own remembered selection, whose overlay the canvas draws
// under the active layer's.
std::vector<engine::VectorEditSession> extra_vector_sessions(const engine::VectorEditSession& session);

void paint_vector_edit(const CanvasContext& ctx, ShapeList& out, const engine::VectorEditOverlay& view, bool show_handles,
                       const std::optional<engine::VectorHover>& hover, bool primary);

// Fills a region (polygons of screen points) with a diagonal hatch and
// outlines it.
void paint_region_hatch(ShapeList& out, const std::vector<std::vector<Vec2>>& polygons, Rgba colour);

// One width point of the width tool: the line across the stroke and its
// knobs, grown under the pointer; the selected point's centre is filled. A
// preview (where a new point would go) is drawn half transparent and never
// grows.
void paint_width_item(const CanvasContext& ctx, ShapeList& out, const engine::vectoredit::WidthMark& item, bool preview,
                      std::optional<std::uint64_t> selected);

// The vector edit step of the canvas painter; returns the label rectangle
// of the selected points' box when one was drawn.
std::optional<Rect> paint_vector_edit_step(const CanvasContext& ctx, ShapeList& out);

// The shape builder step: every region outlined, the chosen ones hatched.
void paint_shape_builder(const CanvasContext& ctx, ShapeList& out);

}  // namespace sketvane::ui
