// Hover and double click in vector edit mode. A hover shows what a press
// would act on: the point, handle or segment under the pointer and on which
// edited layer, the cursor of the vector tool, the eraser's circle, the
// face the paint bucket would fill, the region a move-tool press would
// select, and the pen's rubber band to the snapped pointer. A double click
// ends an open pen path, or leaves the mode on empty canvas with the move
// tool.

#include <algorithm>
#include <cmath>

#include "doc/tree/geometry.hpp"
#include "doc/vector/vector_faces.hpp"
#include "engine/canvas/canvas_ops.hpp"
#include "engine/canvas/gesture_snap.hpp"
#include "engine/canvas/transform_box.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/vector_session.hpp"
#include "engine/vectoredit/pointer/pointer_p.hpp"
#include "engine/vectoredit/session.hpp"
#include "engine/vectoredit/vector_hits.hpp"
#include "engine/vectoredit/width_points.hpp"
#include "geom/flatten.hpp"

namespace sketvane::engine::vectoredit {

namespace {

using geom::Point;

// The paint bucket shows the face under the pointer up to this many
// segments, flattened to this accuracy in screen points.
constexpr std::size_t kMostFaceSegments = 3'000;
constexpr double kFaceScreenAccuracy = 0.25;

Cursor tool_cursor(VectorTool tool, const std::optional<VectorHover>& active_hit, const PointerEvent& e) {
  switch (tool) {
    case VectorTool::Move:
      if (!active_hit) return e.cmd ? Cursor{Cursor::Crosshair{}} : Cursor{Cursor::Default{}};
      if (e.cmd) return Cursor{Cursor::Pen{PenCursor::Bend}};
      if (e.alt && std::holds_alternative<VectorHover::Segment>(active_hit->value))
        return Cursor{Cursor::Pen{PenCursor::Add}};
      return Cursor{Cursor::Default{}};
    case VectorTool::Pen:
      if (active_hit && std::holds_alternative<VectorHover::Vertex>(active_hit->value))
        return Cursor{Cursor::Pen{PenCursor::Close}};
      if (active_hit && std::holds_alternative<VectorHover::Segment>(active_hit->value))
        return Cursor{Cursor::Pen{PenCursor::Add}};
      return Cursor{Cursor::Pen{PenCursor::New}};
    case VectorTool::Bend: return Cursor{Cursor::Pen{PenCursor::Bend}};
    default: return Cursor{Cursor::Crosshair{}};
  }
}

// The outline of the face under the pointer on the page, flattened.
std::vector<std::vector<Point>> face_outline(const doc::Document& d, NodeId layer, Point at, double zoom) {
  const doc::VectorNetwork* network = vector_network_of(d, layer);
  if (!network || network->segments.size() > kMostFaceSegments) return {};
  const LayerSpace space = layer_space(d, layer);
  const Point local = space.to_local(at);
  const std::optional<doc::VectorFace> face = doc::face_at(*network, local.x, local.y);
  if (!face) return {};
  // The accuracy in the layer's units: screen points over the zoom and
  // the layer's scale.
  const geom::Transform& w = space.world;
  const double scale = std::max(std::sqrt(std::abs(w.a * w.d - w.b * w.c)), 1e-9);
  std::vector<std::vector<Point>> out =
      collect_polylines(geom::flattened(face->path, kFaceScreenAccuracy / zoom / scale).elements);
  for (std::vector<Point>& polygon : out) {
    for (Point& p : polygon) p = w.apply(p);
  }
  std::erase_if(out, [](const std::vector<Point>& polygon) { return polygon.size() < 3; });
  return out;
}

}  // namespace

std::expected<void, CommandError> vector_edit_hover(Engine& engine, const PointerEvent& event) {
  OpenDoc* tab = engine.active_tab();
  if (!tab) return std::unexpected(CommandError::no_open_document());
  if (!tab->edit.vector_edit) return {};
  const DocHandle document = tab->document;
  const doc::Document& d = *document;
  const VectorEditSession session = *tab->edit.vector_edit;
  const double zoom = std::max(event.zoom, 1e-6);
  const double tolerance = screen_tolerance(kPressScreenPoints, event.zoom);
  const Point at{event.x, event.y};

  std::optional<VectorHover> active_hit;
  std::optional<std::pair<NodeId, VectorHover>> hover;
  if (session.tool != VectorTool::Width) {
    active_hit = vector_hit_test(d, session, at.x, at.y, tolerance);
    hover = active_hit ? std::optional(std::pair{session.id, *active_hit})
                       : vector_hover(d, session, at.x, at.y, tolerance);
  }
  Point pen_point = at;
  std::vector<MeasureLine> pen_lines;
  if (session.tool == VectorTool::Pen && !active_hit && !event.shift) {
    auto snapped = snap_gesture(engine, event, session.id, {});
    if (!snapped) return std::unexpected(snapped.error());
    pen_point = snapped->point;
    pen_lines = std::move(snapped->lines);
  }

  ToolOverlay& o = engine.overlay;
  o.vector_hover = hover ? std::optional(hover->second) : std::nullopt;
  o.vector_hover_on = hover ? std::optional(hover->first) : std::nullopt;
  o.width_hover.reset();
  o.face.clear();
  o.guides.clear();
  o.rubber.reset();
  o.cursor = tool_cursor(session.tool, active_hit, event);
  o.brush.reset();
  if (session.tool == VectorTool::Eraser) o.brush = std::array<double, 3>{at.x, at.y, kEraserScreenPoints / zoom};

  std::optional<std::uint64_t> region;
  switch (session.tool) {
    case VectorTool::Move: {
      if (event.cmd) break;
      const auto [box, index] = points_box_hit(d, session, active_hit, event);
      if (is_box_handle(box)) {
        if (const std::optional<TouchedVertices> points = vertex_selection_box(engine))
          o.cursor = handle_angle(box_corners(*points), box_handle_kind(box), index);
        o.vector_hover.reset();
        break;
      }
      const bool on_active = hover && hover->first == session.id &&
                             !std::holds_alternative<VectorHover::Handle>(hover->second.value);
      if (hover && !on_active) break;
      region = region_press(d, session, active_hit, event).region;
      if (region) {
        o.vector_hover.reset();
        o.vector_hover_on.reset();
      }
      break;
    }
    case VectorTool::Paint: o.face = face_outline(d, session.id, at, zoom); break;
    case VectorTool::Width: o.width_hover = width_point_hit(d, session, at.x, at.y, event.zoom); break;
    case VectorTool::Pen: {
      const doc::VectorNetwork* network = vector_network_of(d, session.id);
      if (!session.anchor || !network || *session.anchor >= network->vertices.size()) break;
      const doc::Vertex& anchor = network->vertices[*session.anchor];
      const Point from = doc::world_transform(d, session.id).apply({anchor.x, anchor.y});
      o.rubber = Quad{from.x, from.y, pen_point.x, pen_point.y};
      o.guides = std::move(pen_lines);
      break;
    }
    default: break;
  }

  VectorEditSession& live = *tab->edit.vector_edit;
  live.region_hover = region;
  if (region) {
    if (const doc::VectorNetwork* network = vector_network_of(d, session.id)) live.region_hash = network->hash();
  }
  ++tab->change_counter;
  return {};
}

std::expected<void, CommandError> vector_edit_double_click(Engine& engine, const PointerEvent& event) {
  const OpenDoc* tab = engine.active_tab();
  if (!tab) return std::unexpected(CommandError::no_open_document());
  if (!tab->edit.vector_edit) return {};
  const VectorEditSession& session = *tab->edit.vector_edit;
  // An open pen path ends wherever the double click lands.
  if (session.anchor) return escape_vector_edit(engine);
  const double tolerance = screen_tolerance(kPressScreenPoints, event.zoom);
  if (session.tool != VectorTool::Move || vector_hover(*tab->document, session, event.x, event.y, tolerance))
    return {};
  return exit_vector_edit(engine);
}

}  // namespace sketvane::engine::vectoredit
