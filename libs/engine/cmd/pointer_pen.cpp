// The Pen tool outside vector edit mode: each press places a point of a
// new path (or closes it), a drag right after the press pulls out that
// point's handles, and the vector layer on the canvas always shows the path
// so far. The whole path, from its first point to its end, is the one
// "Pen" gesture and so one undo step.

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

#include "doc/tree/geometry.hpp"
#include "doc/tree/tree.hpp"
#include "engine/canvas/drawn_layers.hpp"
#include "engine/canvas/gesture_snap.hpp"
#include "engine/canvas/hit_testing.hpp"
#include "engine/canvas/selection.hpp"
#include "engine/canvas/snapping.hpp"
#include "engine/cmd/pointer_tools.hpp"
#include "engine/cmd/pointer_tools_p.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/undo.hpp"
#include "engine/vectoredit/pointer/session_updates.hpp"
#include "engine/vectoredit/session.hpp"
#include "geom/segment.hpp"
#include "pathops/commit.hpp"

namespace sketvane::engine {

namespace {

using geom::Point;

// Screen points within which a pen press closes onto an earlier point, or
// continues an open end.
constexpr double kPenReach = 8;

doc::Paint solid(float grey) {
  return doc::Paint{.kind = doc::SolidPaint{doc::Color{grey, grey, grey, 1}}, .opacity = 1, .visible = true};
}

// The vector network of the pen points, mapped into the container, its box
// corner and size.
struct PenShape {
  // Coordinates here are relative to the box's top-left corner, while box itself stays in the
  // container's space; apply_pen_path puts the two together again through the layer's transform.
  doc::VectorNetwork network;
  geom::Bounds box;
};

// Turns each pair of neighbouring points into one cubic curve. The first point is read directly,
// so pen must hold at least one; apply_pen_path calls this with two or more. Gives nothing when a
// mapped point is not finite or the path has no box.
std::optional<PenShape> pen_shape(const PenPath& pen, const geom::Transform& to_container) {
  struct Mapped {
    Point anchor, in, out;
  };
  // Handles are stored as offsets from their anchor, so they are added to it before mapping;
  // transforming a bare offset would wrongly apply the translation to it.
  std::vector<Mapped> pts;
  for (const PenPoint& p : pen.points)
    pts.push_back({to_container.apply(p.anchor), to_container.apply(p.anchor + p.in),
                   to_container.apply(p.anchor + p.out)});
  geom::BezierPath path;
  path.move_to(pts[0].anchor);
  for (std::size_t i = 1; i < pts.size(); ++i) path.curve_to(pts[i - 1].out, pts[i].in, pts[i].anchor);
  if (pen.closed) {
    // The closing side is drawn as a real curve, so the last point's out handle and the first
    // point's in handle shape it too.
    path.curve_to(pts.back().out, pts[0].in, pts[0].anchor);
    path.close_path();
  }
  if (!geom::all_finite(path)) return std::nullopt;
  const std::optional<geom::Bounds> box = geom::path_bounding_box(path);
  if (!box) return std::nullopt;
  // With a box from (30, 40) to (130, 90), the point (50, 60) is stored as (20, 20), and the layer
  // later gets the translation (30, 40) and the size 100 by 50.
  const geom::BezierPath moved = geom::map_points(path, [&](Point p) { return Point{p.x - box->x0, p.y - box->y0}; });
  doc::VectorNetwork network = doc::VectorNetwork::from_path(moved);
  for (doc::Segment& s : network.segments) {
    // Mapping and shifting can leave rounding residue in handles that were zero. When both ends
    // are that small they become exactly zero, so the segment is plainly straight.
    if (std::abs(s.ta.x) + std::abs(s.ta.y) < 1e-9 && std::abs(s.tb.x) + std::abs(s.tb.y) < 1e-9) s.ta = s.tb = {0, 0};
  }
  if (!pen.closed) network.regions.clear();
  // join_to is a pen point's index used as a vertex index, so vertices must keep the order of the
  // points. With five points and join_to 2, a segment runs from vertex 4 to vertex 2, leaving
  // along the last out handle and arriving without one.
  if (pen.join_to && !network.vertices.empty() && *pen.join_to < network.vertices.size()) {
    const std::uint64_t last = network.vertices.size() - 1;
    if (*pen.join_to != last) {
      const Point leave = pts.back().out - pts.back().anchor;
      network.segments.push_back({.a = last, .b = *pen.join_to, .ta = leave, .tb = {0, 0}});
    }
  }
  return PenShape{std::move(network), *box};
}

}  // namespace

NodeId container_under(const doc::Document& d, NodeId page, Point at, const LayerBoxIndex* page_index) {
  if (const auto under = container_under_top(d, page, at, page_index)) return under->second;
  return page;
}

// Press and hover both get their point here unless Shift is held, so the rubber line ends where a
// press would place the point. Before the path has a layer to name, the anchors placed so far are
// passed instead.
std::expected<GestureSnap, CommandError> snap_pen_point(Engine& engine, const PointerEvent& event) {
  const std::optional<PenPath>& pen = pointer_state(engine).pen;
  if (pen && pen->layer) return snap_gesture(engine, event, pen->layer, {});
  if (pen && !pen->points.empty()) {
    std::vector<Point> anchors;
    for (const PenPoint& p : pen->points) anchors.push_back(p.anchor);
    return snap_gesture(engine, event, std::nullopt, anchors);
  }
  return snap_gesture(engine, event, std::nullopt, {});
}

// Rebuilds the whole layer from the pen's points after each press or handle step, rather than
// patching it. A single point has no segment yet, so it appears in the overlay only and the
// document stays untouched.
std::expected<void, CommandError> apply_pen_path(Engine& engine) {
  PointerState& ps = pointer_state(engine);
  if (!ps.pen) return {};
  PenPath& pen = *ps.pen;
  engine.overlay.pen.clear();
  for (const PenPoint& p : pen.points) engine.overlay.pen.push_back(p.anchor);
  if (pen.points.size() < 2) {
    if (OpenDoc* tab = engine.active_tab()) ++tab->change_counter;
    return {};
  }
  if (!engine.active_tab()) return std::unexpected(CommandError::no_open_document());
  // The gesture begins just before the layer is first made. Later calls find pen.layer set and
  // stay inside the same gesture, which keeps the path one undo step.
  if (!pen.layer) {
    if (auto r = begin_gesture(engine, "Pen"); !r) return r;
  }
  OpenDoc& tab = *engine.active_tab();
  const NodeId container = pen.has_parent ? pen.parent : tab.page.value_or(0);
  // Kept as the state to return to if the insert fails, and as the baseline commit_document
  // compares with. The shape is also worked out before make_mut, so a path that is not finite
  // leaves the document alone.
  const DocHandle before = tab.document;
  const geom::Transform to_container = geom::affine_inverse(doc::world_transform(*before, container));
  std::optional<PenShape> shape = pen_shape(pen, to_container);
  if (!shape) return std::unexpected(CommandError::invalid_params("tool.pen", "the path's points must be finite"));
  doc::Document& d = tab.document.make_mut();
  // If the layer has gone from the document, a new one is made from the same points.
  std::optional<NodeId> id = pen.layer && d.node(*pen.layer) ? pen.layer : std::nullopt;
  if (!id) {
    auto fresh = d.new_node_id();
    if (!fresh) return std::unexpected(doc::command_error_from(fresh.error()));
    doc::Node layer = new_named_node(*fresh, doc::NodeKind::of_type(doc::NodeType::Vector), "Vector", 0, 0);
    layer.fills = std::vector<doc::Paint>{};
    layer.strokes = std::vector<doc::Paint>{solid(0)};
    if (auto r = doc::insert_node(d, std::move(layer), container, std::nullopt); !r) {
      tab.document = before;
      return std::unexpected(doc::command_error_from(r.error()));
    }
    id = *fresh;
  }
  doc::Node& n = *d.get_node_mut(*id);
  doc::NodeKind kind = doc::NodeKind::of_type(doc::NodeType::Vector);
  std::get<doc::NodeKind::Vector>(kind.value).network = std::move(shape->network);
  n.kind = std::move(kind);
  n.transform = geom::Transform{1, 0, 0, 1, shape->box.x0, shape->box.y0};
  n.width = shape->box.width();
  n.height = shape->box.height();
  // A closed path is filled light grey unless the user gave it a fill.
  if (pen.closed && n.fills.empty()) n.fills = std::vector<doc::Paint>{solid(217.0f / 255.0f)};
  (void)pathops::commit_document(d, *before, engine.services().commit);
  tab.selection = {*id};
  ++tab.change_counter;
  pen.layer = *id;
  return {};
}

std::expected<void, CommandError> pen_tool_press(Engine& engine, const PointerEvent& event) {
  if (!engine.active_tab()) return std::unexpected(CommandError::no_open_document());
  engine.overlay.guides.clear();
  Point at{event.x, event.y};
  // A pointer off the number line places nothing: the path holds only
  // finite points.
  if (!geom::is_finite(at)) return {};
  if (!event.shift) {
    auto snapped = snap_pen_point(engine, event);
    if (!snapped) return std::unexpected(snapped.error());
    at = snapped->point;
  }
  PointerState& ps = pointer_state(engine);
  const double reach = kPenReach * page_per_screen(event.zoom);
  if (!ps.pen) {
    const OpenDoc& tab = *engine.active_tab();
    if (auto end = open_end_at(*tab.document, tab.selection, event.x, event.y, reach))
      return continue_pen_from(engine, end->first, end->second);
    ps.pen = PenPath{};
  }
  PenPath& pen = *ps.pen;
  // Measured from the raw pointer, not the snapped point, so snapping cannot pull a press off the
  // point it aims at.
  const auto near = [&](const PenPoint& p) { return geom::distance(p.anchor, {event.x, event.y}) < reach; };
  // Closing needs three points or more; with two, a press on the first one adds a third point.
  if (pen.points.size() > 2 && near(pen.points.front())) {
    pen.closed = true;
    if (auto r = apply_pen_path(engine); !r) return r;
    return end_pointer_drag(engine);
  }
  if (pen.points.size() >= 3) {
    // The first point was tested above and the last is left out, so five points give indices 1 to
    // 3. The first match in path order wins, not the nearest.
    for (std::size_t i = 1; i + 1 < pen.points.size(); ++i) {
      if (!near(pen.points[i])) continue;
      pen.join_to = i;
      if (auto r = apply_pen_path(engine); !r) return r;
      return end_pointer_drag(engine);
    }
  }
  // Chosen once, at the first point. Later presses over another frame keep the same parent, so the
  // path stays in one coordinate space.
  if (!pen.has_parent) {
    const OpenDoc& tab = *engine.active_tab();
    const std::shared_ptr<const LayerBoxIndex> page_index = page_box_index(engine, tab);
    pen.parent = container_under(*tab.document, tab.page.value_or(0), {event.x, event.y}, page_index.get());
    pen.has_parent = true;
  }
  // Turns the line from the last point to the nearest 45 degrees and keeps its length: from (0,
  // 0), a press at (10, 3) lies at about 17 degrees and lands near (10.44, 0).
  if (event.shift && !pen.points.empty()) {
    const Point from = pen.points.back().anchor;
    const Point d = at - from;
    const double step = std::numbers::pi / 4;
    const double angle = std::round(std::atan2(d.y, d.x) / step) * step;
    const double length = geom::length(d);
    at = from + Point{std::cos(angle), std::sin(angle)} * length;
  }
  // Checked again because the Shift arithmetic can overflow even from finite input.
  if (!geom::is_finite(at)) return {};
  pen.points.push_back({at, {0, 0}, {0, 0}});
  // Holds the raw press position, so handles grow from zero with the pointer's travel even when
  // the anchor snapped elsewhere.
  ps.drag = PenHandleDrag{{event.x, event.y}};
  return apply_pen_path(engine);
}

// Sets mirrored handles on the newest point: a press at (100, 100) dragged to (120, 100) gives out
// (20, 0) and in (-20, 0). A move that is not finite keeps the previous handles and the drag goes
// on.
std::expected<void, CommandError> pen_handle_step(Engine& engine, PenHandleDrag drag, const PointerEvent& e) {
  PointerState& ps = pointer_state(engine);
  if (ps.pen && !ps.pen->points.empty()) {
    PenPoint& last = ps.pen->points.back();
    const Point out = Point{e.x, e.y} - drag.anchor;
    if (!geom::is_finite(out)) {
      ps.drag = drag;
      return {};
    }
    last.out = out;
    last.in = -out;
    if (auto r = apply_pen_path(engine); !r) return r;
  }
  ps.drag = drag;
  return {};
}

// The order matters: tool state is reset first, then vector edit opens on the layer, and only then
// can its Pen be chosen and started from the vertex. A failing step returns its error and skips
// the rest.
std::expected<void, CommandError> continue_pen_from(Engine& engine, NodeId layer, std::uint64_t vertex) {
  reset_tool_state(engine, Tool::Move);
  const NodeId ids[] = {layer};
  if (auto r = vectoredit::enter_vector_edit(engine, ids); !r) return r;
  if (auto r = vectoredit::set_vector_tool(engine, VectorTool::Pen); !r) return r;
  OpenDoc* tab = engine.active_tab();
  if (!tab || !tab->edit.vector_edit) return std::unexpected(CommandError::no_open_document());
  tab->edit.vector_edit->pen_handle.reset();
  // The path goes on from that end, which shows selected.
  return vectoredit::start_pen_from_vertex(engine, vertex);
}

}  // namespace sketvane::engine
