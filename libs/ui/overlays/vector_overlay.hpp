#pragma once

// What vector edit mode and the shape builder show over the document: the
// edited paths' segments, handles and points, the hovered face, the rubber
// band, the box of selected points, and the shape builder's regions.

#include <optional>
#include <vector>

#include "ui/overlays/canvas_context.hpp"

namespace sketvane::ui {

// One vector layer as vector edit mode shows it, in page coordinates.
struct VectorEditView {
  std::optional<std::uint64_t> anchor;
  NodeId node = 0;
  std::vector<std::array<geom::Point, 4>> segments;
  std::vector<geom::Point> vertices;
  struct Handle {
    std::uint64_t segment = 0;
    bool at_start = true;
    geom::Point vertex, handle;
  };
  std::vector<Handle> handles;
  std::vector<std::uint64_t> selected_vertices;
  std::vector<std::uint64_t> selected_segments;
  std::vector<std::pair<std::uint64_t, bool>> selected_handles;
};

// The edited layer's view; none when it is missing or not a vector. The
// handles shown are those of the segments at selected points and of
// selected segments.
std::optional<VectorEditView> vector_edit_view(const doc::Document& document, const engine::VectorEditState& session);

// A session for each further layer that the session's selection has parts
// of, in the order they first appear: the layer with the same selection,
// whose parts of that layer its view shows.
std::vector<engine::VectorEditState> extra_vector_sessions(const engine::VectorEditState& session);

void paint_vector_edit(const CanvasContext& ctx, ShapeList& out, const VectorEditView& view, bool show_handles,
                       const std::optional<engine::VectorHover>& hover, bool primary);

// Fills a region (polygons of screen points) with a diagonal hatch and
// outlines it.
void paint_region_hatch(ShapeList& out, const std::vector<std::vector<Vec2>>& polygons, Rgba colour);

// The vector edit step of the canvas painter; returns the label rectangle
// of the selected points' box when one was drawn.
std::optional<Rect> paint_vector_edit_step(const CanvasContext& ctx, ShapeList& out);

// The shape builder step: every region outlined, the chosen ones hatched.
void paint_shape_builder(const CanvasContext& ctx, ShapeList& out);

}  // namespace sketvane::ui
