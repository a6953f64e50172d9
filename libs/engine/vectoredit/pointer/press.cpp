// A press in vector edit mode: which edited layer it acts on, what lies
// under it, the region selection it drops, and the press of the session's
// vector tool (the move tool's is in move_press.cpp). A press changes the
// selection as a click would, opens the gesture a drag from there makes,
// and records the drag that the moves and the release go on with.

#include <algorithm>
#include <cmath>
#include <utility>

#include "doc/tree/geometry.hpp"
#include "doc/vector/vector_faces.hpp"
#include "engine/canvas/canvas_ops.hpp"
#include "engine/canvas/gesture_snap.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/undo.hpp"
#include "engine/core/vector_session.hpp"
#include "engine/vectoredit/pointer/drag_edits.hpp"
#include "engine/vectoredit/pointer/pointer_p.hpp"
#include "engine/vectoredit/pointer/session_updates.hpp"
#include "engine/vectoredit/session.hpp"
#include "engine/vectoredit/vector_hits.hpp"

namespace sketvane::engine::vectoredit {

namespace {

using geom::Point;

// A vector layer with a face of its network under the page point.
bool has_face_at(const doc::Document& document, NodeId layer, Point page) {
  const doc::VectorNetwork* network = vector_network_of(document, layer);
  if (!network) return false;
  const Point local = layer_space(document, layer).to_local(page);
  return doc::face_at(*network, local.x, local.y).has_value();
}

// The layer the press acts on, when it is another than the active one.
std::optional<NodeId> pressed_layer(const doc::Document& document, const VectorEditSession& session, Point at,
                                    double tolerance) {
  if (auto hover = vector_hover(document, session, at.x, at.y, tolerance)) {
    // A pen path in progress goes on on its own layer.
    if (hover->first == session.id || (session.tool == VectorTool::Pen && session.anchor)) return std::nullopt;
    return hover->first;
  }
  if (session.tool != VectorTool::Paint || has_face_at(document, session.id, at)) return std::nullopt;
  for (const EditedLayer& other : session.others)
    if (has_face_at(document, other.id, at)) return other.id;
  return std::nullopt;
}

bool is_handle(const std::optional<VectorHover>& hit) {
  return hit && std::holds_alternative<VectorHover::Handle>(hit->value);
}

// The bend tool, and the move tool with Cmd: a point gets smooth handles
// pulled out of it (a click takes them away), a segment bends through the
// pointer, a handle moves on its own, and empty canvas starts a marquee.
std::expected<bool, CommandError> bend_press(Engine& engine, const PressContext& press, const PointerEvent& event) {
  const Point at{event.x, event.y};
  const NodeId layer = press.session.id;
  if (!press.hit) {
    start_vector_drag(engine, PointMarqueeDrag{marquee_base_selections(press.session, event.shift), at});
    return true;
  }
  if (const auto* vertex = std::get_if<VectorHover::Vertex>(&press.hit->value)) {
    const std::uint64_t v = vertex->index;
    bool had_handles = false;
    Point position;
    if (const doc::VectorNetwork* network = vector_network_of(*press.document, layer)) {
      had_handles = vertex_has_handle(*network, v);
      if (v < network->vertices.size()) position = {network->vertices[v].x, network->vertices[v].y};
    }
    if (auto r = select_only_vertex(engine, v); !r) return std::unexpected(r.error());
    if (auto r = begin_gesture(engine, "Bend"); !r) return std::unexpected(r.error());
    start_vector_drag(engine, BendVertexDrag{position, v, false, had_handles});
    return true;
  }
  if (const auto* segment = std::get_if<VectorHover::Segment>(&press.hit->value)) {
    if (auto r = begin_gesture(engine, "Bend"); !r) return std::unexpected(r.error());
    start_vector_drag(engine, BendSegmentDrag{segment->seg, segment->t});
    return true;
  }
  const auto& handle = std::get<VectorHover::Handle>(press.hit->value);
  auto drag = edit_handle_drag(engine, layer, handle.seg, handle.start, true, {});
  if (!drag) return std::unexpected(drag.error());
  if (auto r = begin_gesture(engine, "Edit handle"); !r) return std::unexpected(r.error());
  start_vector_drag(engine, std::move(*drag));
  return true;
}

// The pen: a click adds a point from the open end, joins the open end to a
// point or splits a segment, and dragging on pulls out the new point's
// handle. Off existing points and segments the click snaps (Shift turns
// snapping off and the point onto the nearest 45° ray instead).
std::expected<bool, CommandError> pen_press(Engine& engine, const PressContext& press, const PointerEvent& event) {
  const NodeId layer = press.session.id;
  Point p{event.x, event.y};
  if (!press.hit && !event.shift) {
    auto snapped = snap_gesture(engine, event, layer, {});
    if (!snapped) return std::unexpected(snapped.error());
    p = snapped->point;
  }
  const Point q = layer_space(*press.document, layer).to_local(p);
  const std::optional<PenTarget> target = pen_target_node(engine, press.session, press.hit, q.x, q.y, event.shift);
  if (!target) return true;
  if (auto r = begin_gesture(engine, "Pen"); !r) return std::unexpected(r.error());
  auto added = apply_pen_drag(engine, layer, *target, press.session.pen_handle, std::nullopt);
  if (!added) return std::unexpected(added.error());
  const bool ends_path = !std::holds_alternative<PenNewPoint>(*target);
  if (auto r = set_vector_selection(engine, *added, ends_path, std::nullopt); !r) return std::unexpected(r.error());
  start_vector_drag(engine, VectorPenDrag{press.session.pen_handle, *target, {event.x, event.y}});
  return true;
}

// The eraser's reach is 8 screen points in the layer's own units.
std::expected<bool, CommandError> eraser_press(Engine& engine, const PressContext& press, const PointerEvent& event) {
  const NodeId layer = press.session.id;
  const LayerSpace space = layer_space(*press.document, layer);
  const geom::Transform& w = space.world;
  const double tolerance =
      kEraserScreenPoints / std::max(event.zoom, 1e-6) / std::max(std::sqrt(std::abs(w.a * w.d - w.b * w.c)), 1e-9);
  const Point q = space.to_local({event.x, event.y});
  if (auto r = begin_gesture(engine, "Eraser"); !r) return std::unexpected(r.error());
  if (auto r = apply_eraser(engine, layer, {&q, 1}, tolerance); !r) return std::unexpected(r.error());
  if (auto r = clear_point_selection(engine); !r) return std::unexpected(r.error());
  start_vector_drag(engine, EraserDrag{{q}, tolerance});
  return true;
}

}  // namespace

std::expected<bool, CommandError> vector_pointer(Engine& engine, VectorEditSession session,
                                                 const PointerEvent& event) {
  OpenDoc* tab = engine.active_tab();
  if (!tab) return std::unexpected(CommandError::no_open_document());
  PressContext press;
  press.document = tab->document;
  const doc::Document& d = *press.document;
  press.tolerance = screen_tolerance(kPressScreenPoints, event.zoom);
  const Point at{event.x, event.y};

  if (const std::optional<NodeId> other = pressed_layer(d, session, at, press.tolerance)) {
    if (tab->edit.vector_edit) switch_active_layer(*tab->edit.vector_edit, *other);
    ++tab->change_counter;
    auto fresh = vector_edit_session(engine);
    if (!fresh) return std::unexpected(fresh.error());
    session = std::move(*fresh);
  }

  press.hit = vector_hit_test(d, session, at.x, at.y, press.tolerance);
  engine.overlay.vector_hover.reset();
  engine.overlay.face.clear();
  engine.overlay.guides.clear();

  VectorTool tool = session.tool;
  if (event.cmd && tool == VectorTool::Move) tool = VectorTool::Bend;

  if (tool == VectorTool::Move && !is_handle(press.hit)) {
    press.region = region_press(d, session, press.hit, event);
    if (press.region.region_hit && press.region.region && !event.shift)
      press.region_selected = std::find(session.regions.begin(), session.regions.end(), *press.region.region) !=
                              session.regions.end();
  }
  // A press elsewhere than on a selected region lets the region selection
  // go, with the points only the regions had brought in.
  if (tab->edit.vector_edit) {
    VectorEditSession& live = *tab->edit.vector_edit;
    live.region_hover.reset();
    if (!event.shift && !press.region_selected) {
      std::erase_if(live.vertices, [&](std::uint64_t v) {
        return std::find(live.region_vertices.begin(), live.region_vertices.end(), v) != live.region_vertices.end();
      });
      live.region_vertices.clear();
      live.regions.clear();
    }
  }
  ++tab->change_counter;
  if (!session.regions.empty()) {
    auto fresh = vector_edit_session(engine);
    if (!fresh) return std::unexpected(fresh.error());
    session = std::move(*fresh);
  }
  press.session = std::move(session);

  switch (tool) {
    case VectorTool::Move: return move_tool_press(engine, press, event);
    case VectorTool::Bend: return bend_press(engine, press, event);
    case VectorTool::Lasso:
      engine.overlay.lasso = {at};
      start_vector_drag(engine, PointLassoDrag{{at}, marquee_base_selections(press.session, event.shift)});
      return true;
    case VectorTool::Pen: return pen_press(engine, press, event);
    case VectorTool::Paint: {
      if (auto r = begin_gesture(engine, "Paint bucket"); !r) return std::unexpected(r.error());
      const Point q = layer_space(d, press.session.id).to_local(at);
      // Outside a closed area the press paints nothing yet; the drag may
      // still reach one.
      (void)apply_paint_bucket(engine, press.session.id, {&q, 1});
      start_vector_drag(engine, PaintBucketDrag{{q}});
      return true;
    }
    case VectorTool::Cut:
      engine.overlay.rubber = Quad{at.x, at.y, at.x, at.y};
      start_vector_drag(engine, CutDrag{press.hit, at});
      return true;
    case VectorTool::Eraser: return eraser_press(engine, press, event);
    case VectorTool::Width: return width_tool_press(engine, press, event);
  }
  return true;
}

}  // namespace sketvane::engine::vectoredit
