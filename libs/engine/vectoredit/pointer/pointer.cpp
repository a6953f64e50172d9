// The entry of the vector edit pointer, by event kind, and what the canvas
// reads of it: the box of selected points and the snap lines.

#include "engine/vectoredit/pointer/pointer.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "doc/tree/geometry.hpp"
#include "engine/core/engine.hpp"
#include "engine/vectoredit/pointer/pointer_p.hpp"
#include "engine/vectoredit/session.hpp"
#include "engine/vectoredit/vector_hits.hpp"

namespace sketvane::engine::vectoredit {

namespace {

// The part of the segment inside the rectangle (Liang–Barsky); none when
// it misses it or a coordinate is not a number.
std::optional<MeasureLine> clip_line(MeasureLine line, const std::array<double, 4>& r) {
  // A point on the line is start + t * (dx, dy), with t from 0 to 1. t0 and t1 bound the part
  // still inside and close in side by side.
  const double dx = line.x1 - line.x0;
  const double dy = line.y1 - line.y0;
  double t0 = 0;
  double t1 = 1;
  // Each pair (p, q) states one side as p * t <= q, in the order left, right, top, bottom.
  const std::array<std::pair<double, double>, 4> sides{
      {{-dx, line.x0 - r[0]}, {dx, r[2] - line.x0}, {-dy, line.y0 - r[1]}, {dy, r[3] - line.y0}}};
  for (const auto& [p, q] : sides) {
    // Comparisons with NaN are false, so without this check a bad coordinate could slip past the
    // tests below. A difference that overflows to infinity is refused too.
    if (!std::isfinite(p) || !std::isfinite(q)) return std::nullopt;
    // The line runs parallel to this side, so q alone decides and the division by zero is avoided.
    // Lying exactly on the side (q == 0) counts as inside.
    if (p == 0) {
      if (q < 0) return std::nullopt;
      continue;
    }
    const double t = q / p;
    // Negative p means the line enters across this side, positive that it leaves. From x 10 to 210
    // with the right side at 150, p is 200 and q is 140, so t1 becomes 0.7 and the end lands on
    // 150.
    if (p < 0) t0 = std::max(t0, t);
    else t1 = std::min(t1, t);
    // Equal values pass, so a line that only touches a corner comes back with zero length.
    if (t0 > t1) return std::nullopt;
  }
  // The start is saved because both ends are computed from it and line.x0 and line.y0 are
  // overwritten first.
  const double x0 = line.x0;
  const double y0 = line.y0;
  line.x0 = x0 + t0 * dx;
  line.y0 = y0 + t0 * dy;
  line.x1 = x0 + t1 * dx;
  line.y1 = y0 + t1 * dy;
  return line;
}

}  // namespace

LayerSpace layer_space(const doc::Document& document, NodeId layer) {
  const geom::Transform world = doc::world_transform(document, layer);
  return {world, geom::affine_inverse(world)};
}

std::vector<EditedLayer> marquee_base_selections(const VectorEditSession& session, bool keep_vertices) {
  std::vector<EditedLayer> out = edited_layers(session);
  for (EditedLayer& layer : out) {
    layer.segments.clear();
    if (!keep_vertices) layer.vertices.clear();
  }
  return out;
}

void start_vector_drag(Engine& engine, VectorDrag drag) {
  PointerState& ps = pointer_state(engine);
  // `drag` is a by-value parameter, so emptying the state first cannot destroy what is stored
  // next.
  ps.drag = std::monostate{};
  ps.drag = VectorEditDrag{std::move(drag)};
}

std::expected<bool, CommandError> pointer_drag(Engine& engine, const PointerEvent& event) {
  const OpenDoc* tab = engine.active_tab();
  if (!tab) return std::unexpected(CommandError::no_open_document());
  // Checked on every event, so a move or release that arrives after the mode has ended is also
  // passed on.
  if (!tab->edit.vector_edit) return false;
  std::expected<void, CommandError> done;
  switch (event.kind) {
    // Only a press returns its own bool, since it may leave the mode and hand the event on. The
    // session goes in as a copy, which later changes to the tab's session do not touch.
    case PointerKind::Down: return vector_pointer(engine, *tab->edit.vector_edit, event);
    case PointerKind::Move: done = vector_drag_step(engine, event); break;
    case PointerKind::Up: done = vector_drag_release(engine, event); break;
    case PointerKind::Hover: done = vector_edit_hover(engine, event); break;
    case PointerKind::Double: done = vector_edit_double_click(engine, event); break;
  }
  if (!done) return std::unexpected(std::move(done.error()));
  return true;
}

std::vector<MeasureLine> vector_edit_guides(const Engine& engine, const geom::Transform& view,
                                            const std::array<double, 4>& visible) {
  const OpenDoc* tab = engine.active_tab();
  if (!tab || !tab->edit.vector_edit) return {};
  std::vector<MeasureLine> out;
  // Taken by value: the overlay keeps its page coordinates, while fields such as `dashed` carry
  // over to the result.
  for (MeasureLine line : engine.overlay.guides) {
    const geom::Point a = view.apply({line.x0, line.y0});
    const geom::Point b = view.apply({line.x1, line.y1});
    line.x0 = a.x;
    line.y0 = a.y;
    line.x1 = b.x;
    line.y1 = b.y;
    if (auto clipped = clip_line(line, visible)) out.push_back(std::move(*clipped));
  }
  return out;
}

}  // namespace sketvane::engine::vectoredit
