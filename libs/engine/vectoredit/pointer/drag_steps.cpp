// The moves and the release of a vector edit drag. Each move recomputes the
// whole edit from the gesture's start document for the pointer where it is
// now, so the document always shows the press-to-pointer result; the
// release keeps the gesture as one undo step, throws it away, or settles a
// click from the flags the press and the moves left.

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

#include "engine/canvas/snapping.hpp"
#include "engine/canvas/transform_box.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/undo.hpp"
#include "engine/vectoredit/network_commands.hpp"
#include "engine/vectoredit/point_edits.hpp"
#include "engine/vectoredit/pointer/drag_edits.hpp"
#include "engine/vectoredit/pointer/pointer_p.hpp"
#include "engine/vectoredit/pointer/session_updates.hpp"
#include "engine/vectoredit/session.hpp"
#include "engine/vectoredit/vector_hits.hpp"

namespace sketvane::engine::vectoredit {

namespace {

using geom::Point;

// Samples and lasso points are at least this far apart on screen.
constexpr double kSampleScreenPoints = 2;
constexpr std::size_t kMaxLassoPoints = 100'000;
// A cut released nearer than this to its press is a click.
constexpr double kCutClickScreenPoints = 3;
constexpr std::size_t kMaxPaintSamples = 10'000;
// The eraser adds at most this many samples per move and stops erasing
// past the total.
constexpr std::size_t kMaxEraserStepSamples = 500;
constexpr std::size_t kMaxEraserSamples = 19'999;

// What a step reads besides the drag.
struct StepContext {
  NodeId layer = 0;
  LayerSpace space;
  bool snap_objects = false;
  bool snap_pixels = false;
};

double screen_distance(Point a, Point b, double zoom) { return std::hypot(a.x - b.x, a.y - b.y) * zoom; }

// The page rectangle spanned by two points; a coordinate that is not a
// number gives way to the other.
std::array<double, 4> span_rect(Point a, Point b) {
  auto lo = [](double u, double v) { return std::isnan(u) ? v : std::isnan(v) ? u : std::min(u, v); };
  auto hi = [](double u, double v) { return std::isnan(u) ? v : std::isnan(v) ? u : std::max(u, v); };
  return {lo(a.x, b.x), lo(a.y, b.y), hi(a.x, b.x), hi(a.y, b.y)};
}

std::expected<void, CommandError> step_move_points(Engine& engine, const StepContext& c, MovePointsDrag& m,
                                                   const PointerEvent& e) {
  Point delta{e.x - m.start.x, e.y - m.start.y};
  // Near the press the points stay where the last larger move put them.
  if (std::hypot(delta.x, delta.y) * e.zoom < 1) return {};
  SnapAxes axes = SnapAxes::Both;
  if (e.shift) {
    if (std::abs(delta.x) <= std::abs(delta.y)) {
      delta.x = 0;
      axes = SnapAxes::Vertical;
    } else {
      delta.y = 0;
      axes = SnapAxes::Horizontal;
    }
  }
  const PointSnapData& snap = *m.snap;
  std::vector<Point> moving;
  moving.reserve(std::min(snap.positions.size(), kMaxMovingPoints));
  for (std::size_t i = 0; i < snap.positions.size() && i < kMaxMovingPoints; ++i)
    moving.push_back(snap.positions[i] + delta);
  const std::optional<Point> reference = snap.reference ? std::optional(*snap.reference + delta) : std::nullopt;
  SnapResult r = snap_moving_points(*snap.targets, moving, reference, e.zoom, c.snap_objects, c.snap_pixels, axes);
  delta = delta + Point{r.dx, r.dy};
  engine.overlay.guides = std::move(r.guides);
  if (auto done = apply_move_points(engine, c.layer, m.split, m.points, *m.others, c.space.vector_to_local(delta),
                                    delta);
      !done)
    return done;
  m.moved = true;
  return {};
}

// The pointer alone snapped against the drag's targets.
Point snapped_pointer(Engine& engine, const SnapTargets& targets, const PointerEvent& e, bool objects, bool pixels,
                      bool with_reference) {
  const Point at{e.x, e.y};
  SnapResult r = snap_moving_points(targets, {&at, 1}, with_reference ? std::optional(at) : std::nullopt, e.zoom,
                                    objects, pixels, SnapAxes::Both);
  engine.overlay.guides = std::move(r.guides);
  return {at.x + r.dx, at.y + r.dy};
}

TouchedVertices box_of(const std::vector<std::uint64_t>& vertices, const geom::Transform& frame, double width,
                       double height) {
  return TouchedVertices{vertices, frame, width, height};
}

std::expected<void, CommandError> step(Engine& engine, const StepContext& c, VectorDrag& drag, const PointerEvent& e) {
  const Point at{e.x, e.y};
  if (auto* m = std::get_if<MovePointsDrag>(&drag)) return step_move_points(engine, c, *m, e);
  if (auto* h = std::get_if<EditHandleDrag>(&drag)) {
    const Point p = snapped_pointer(engine, *h->snap, e, c.snap_objects, c.snap_pixels, true);
    return apply_edit_handle(engine, c.layer, h->segment, h->at_start, c.space.to_local(p), h->grab_offset, *h->others,
                             h->independent || e.alt);
  }
  if (auto* s = std::get_if<ScalePointsDrag>(&drag)) {
    const Point p = snapped_pointer(engine, *s->snap, e, c.snap_objects, false, false);
    const Point in_box = geom::affine_inverse(s->frame).apply(p);
    const ResizedBox r = resize_axis(s->handle_kind, s->handle_index, in_box.x, in_box.y, s->width, s->height,
                                     e.shift, e.alt);
    const TouchedVertices box = box_of(s->vertices, s->frame, s->width, s->height);
    return apply_vertex_transform(engine, c.layer, s->vertices,
                                  box_resize_transform(box, {r.x0, r.y0}, {r.x1, r.y1}));
  }
  if (auto* r = std::get_if<RotatePointsDrag>(&drag)) {
    const Point centre = r->frame.apply({r->width / 2, r->height / 2});
    const double pointer_angle = std::atan2(at.y - centre.y, at.x - centre.x);
    double angle = (pointer_angle - r->start_angle) * 180 / std::numbers::pi;
    if (e.shift) angle = std::round(angle / 15) * 15;
    const geom::Transform turn = geom::rotate_about(geom::Transform{}, centre.x, centre.y, -angle);
    if (auto done = apply_vertex_transform(engine, c.layer, r->vertices, turn); !done) return done;
    engine.overlay.cursor = Cursor{Cursor::Rotate{pointer_angle * 180 / std::numbers::pi}};
    r->angle = angle;
    return {};
  }
  if (auto* b = std::get_if<BendSegmentDrag>(&drag))
    return apply_bend_segment(engine, c.layer, b->segment, b->t, c.space.to_local(at));
  if (auto* b = std::get_if<BendVertexDrag>(&drag)) {
    if (!b->moved && screen_distance(c.space.world.apply(b->start), at, e.zoom) < kSampleScreenPoints) return {};
    if (auto done = apply_bend_vertex(engine, c.layer, b->vertex, c.space.to_local(at) - b->start); !done)
      return done;
    b->moved = true;
    return {};
  }
  if (auto* m = std::get_if<PointMarqueeDrag>(&drag)) {
    const std::array<double, 4> rect = span_rect(m->start, at);
    engine.overlay.marquee = rect;
    return marquee_select_points(engine, m->bases, rect);
  }
  if (auto* l = std::get_if<PointLassoDrag>(&drag)) {
    if (l->path.empty() ||
        (screen_distance(l->path.back(), at, e.zoom) >= kSampleScreenPoints && l->path.size() < kMaxLassoPoints))
      l->path.push_back(at);
    engine.overlay.lasso = l->path;
    return lasso_select_points(engine, l->bases, l->path);
  }
  if (auto* pen = std::get_if<VectorPenDrag>(&drag)) {
    const Point delta = at - pen->start;
    if (std::hypot(delta.x, delta.y) * e.zoom < kSampleScreenPoints) return {};
    const Point local = c.space.vector_to_local(delta);
    const std::pair<double, double> handle{local.x, local.y};
    auto made = apply_pen_drag(engine, c.layer, pen->target, pen->pen_tangent, handle);
    if (!made) return std::unexpected(std::move(made.error()));
    const bool new_point = std::holds_alternative<PenNewPoint>(pen->target);
    return set_vector_selection(engine, *made, !new_point, new_point ? std::optional(handle) : std::nullopt);
  }
  if (auto* cut = std::get_if<CutDrag>(&drag)) {
    engine.overlay.rubber = {cut->start.x, cut->start.y, at.x, at.y};
    return {};
  }
  if (auto* paint = std::get_if<PaintBucketDrag>(&drag)) {
    if (!paint->samples.empty() &&
        (screen_distance(c.space.world.apply(paint->samples.back()), at, e.zoom) < kSampleScreenPoints ||
         paint->samples.size() >= kMaxPaintSamples))
      return {};
    paint->samples.push_back(c.space.to_local(at));
    // Samples outside every closed area paint nothing.
    (void)apply_paint_bucket(engine, c.layer, paint->samples);
    return {};
  }
  if (auto* eraser = std::get_if<EraserDrag>(&drag)) {
    engine.overlay.brush = std::array<double, 3>{at.x, at.y, kEraserScreenPoints / std::max(e.zoom, 1e-6)};
    const Point last = eraser->samples.empty() ? c.space.to_local(at) : eraser->samples.back();
    const Point to = c.space.to_local(at);
    const double spacing = std::max(eraser->tolerance / 3, 1e-6);
    const double steps = std::floor(std::hypot(to.x - last.x, to.y - last.y) / spacing);
    const std::size_t n = std::isfinite(steps) ? static_cast<std::size_t>(std::min(steps, double(kMaxEraserStepSamples)))
                                               : 0;
    for (std::size_t i = 1; i <= n; ++i) eraser->samples.push_back(last + (to - last) * (double(i) / double(n)));
    if (n > 0 && eraser->samples.size() <= kMaxEraserSamples)
      return apply_eraser(engine, c.layer, eraser->samples, eraser->tolerance);
    return {};
  }
  if (auto* width = std::get_if<WidthDrag>(&drag)) return width_drag_step(engine, c.layer, *width, e);
  return {};
}

// A cut released 3 screen points or more from the press cuts along the
// line (a line that crosses nothing leaves nothing behind); a shorter one
// is a click that splits at what was pressed and selects the new points.
std::expected<void, CommandError> release_cut(Engine& engine, const CutDrag& cut, const PointerEvent& e) {
  engine.overlay.rubber.reset();
  if (auto r = begin_gesture(engine, "Cut"); !r) return r;
  const Point at{e.x, e.y};
  if (screen_distance(cut.start, at, e.zoom) >= kCutClickScreenPoints) {
    if (auto cuts = vector_cut(engine, cut.start, at); !cuts) return cancel_gesture(engine);
    return finish_gesture(engine);
  }
  const OpenDoc* tab = engine.active_tab();
  const NodeId layer = tab && tab->edit.vector_edit ? tab->edit.vector_edit->id : 0;
  std::vector<std::uint64_t> made;
  if (cut.hit && !std::holds_alternative<VectorHover::Handle>(cut.hit->value)) {
    auto split = apply_cut_click(engine, layer, *cut.hit);
    if (!split) return std::unexpected(std::move(split.error()));
    made = std::move(*split);
  }
  if (auto r = finish_gesture(engine); !r) return r;
  return select_cut_points(engine, made);
}

std::expected<void, CommandError> release(Engine& engine, VectorDrag& drag, const PointerEvent& e) {
  OpenDoc* tab = engine.active_tab();
  if (!tab) return std::unexpected(CommandError::no_open_document());
  if (const auto* m = std::get_if<MovePointsDrag>(&drag)) {
    // A point inserted at the press stays even without movement.
    if (m->moved || m->split) return finish_gesture(engine);
    if (auto r = cancel_gesture(engine); !r) return r;
    if (m->from_box) return clear_point_selection(engine);
    return {};
  }
  if (const auto* s = std::get_if<ScalePointsDrag>(&drag)) {
    if (s->toggle_on_click && tab->gesture && tab->document.same_record(tab->gesture->document)) {
      if (auto r = cancel_gesture(engine); !r) return r;
      return toggle_point_selection(engine, s->vertex);
    }
    return finish_gesture(engine);
  }
  if (const auto* b = std::get_if<BendVertexDrag>(&drag)) {
    if (b->moved) return finish_gesture(engine);
    if (!b->sharpen_on_click) return cancel_gesture(engine);
    const NodeId layer = tab->edit.vector_edit ? tab->edit.vector_edit->id : 0;
    if (auto r = apply_sharpen_vertex(engine, layer, b->vertex); !r) return r;
    return finish_gesture(engine);
  }
  if (std::holds_alternative<PointMarqueeDrag>(drag) || std::holds_alternative<PointLassoDrag>(drag)) {
    // With nothing picked on the active layer, the first layer that has
    // picked points becomes the active one.
    if (tab->edit.vector_edit && tab->edit.vector_edit->vertices.empty()) {
      VectorEditSession& live = *tab->edit.vector_edit;
      for (const EditedLayer& other : live.others) {
        if (other.vertices.empty()) continue;
        switch_active_layer(live, other.id);
        break;
      }
    }
    return {};
  }
  if (const auto* cut = std::get_if<CutDrag>(&drag)) return release_cut(engine, *cut, e);
  if (const auto* width = std::get_if<WidthDrag>(&drag)) {
    // A new width point stays even without movement.
    if (width->moved || width->mode == 1) return finish_gesture(engine);
    return cancel_gesture(engine);
  }
  return finish_gesture(engine);
}

}  // namespace

std::expected<void, CommandError> vector_drag_step(Engine& engine, const PointerEvent& event) {
  PointerState& ps = pointer_state(engine);
  auto* vector = std::get_if<VectorEditDrag>(&ps.drag);
  if (!vector) return {};
  const OpenDoc* tab = engine.active_tab();
  if (!tab) return std::unexpected(CommandError::no_open_document());
  const doc::Document& base = tab->gesture ? *tab->gesture->document : *tab->document;
  StepContext c;
  c.layer = tab->edit.vector_edit ? tab->edit.vector_edit->id : 0;
  c.space = layer_space(base, c.layer);
  c.snap_objects = tab->view.snap_objects && !event.cmd;
  c.snap_pixels = tab->view.snap_pixel;
  // The step works on a copy, kept only when it succeeds, so a failing
  // step leaves the drag as it was.
  VectorDrag next = vector->drag;
  if (auto r = step(engine, c, next, event); !r) return r;
  if (auto* still = std::get_if<VectorEditDrag>(&ps.drag)) still->drag = std::move(next);
  return {};
}

std::expected<void, CommandError> vector_drag_release(Engine& engine, const PointerEvent& event) {
  PointerState& ps = pointer_state(engine);
  DragState taken = std::exchange(ps.drag, std::monostate{});
  engine.overlay.marquee.reset();
  engine.overlay.lasso.clear();
  engine.overlay.guides.clear();
  auto* vector = std::get_if<VectorEditDrag>(&taken);
  if (!vector) return {};
  if (auto r = release(engine, vector->drag, event); !r) {
    // A release that failed keeps no half-made edit open.
    if (const OpenDoc* tab = engine.active_tab(); tab && tab->gesture) (void)cancel_gesture(engine);
    return r;
  }
  if (OpenDoc* tab = engine.active_tab()) ++tab->change_counter;
  return {};
}

}  // namespace sketvane::engine::vectoredit
