// The pen in vector edit mode: the network step of one click and the
// commands that run it from page points.

#include "engine/vectoredit/pen_paths.hpp"

#include <cmath>
#include <variant>
#include <vector>

#include "doc/tree/geometry.hpp"
#include "engine/canvas/canvas_ops.hpp"
#include "engine/core/args.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/vector_refit.hpp"
#include "engine/vectoredit/network_ops_p.hpp"
#include "engine/vectoredit/vector_hits.hpp"
#include "geom/transform.hpp"

namespace sketvane::engine::vectoredit {

namespace json = base::json;
using json::Object;
using json::Value;

namespace {

constexpr std::string_view kPen = "vector.edit.pen";
// The reach of a pen click on existing points and segments, in page units.
constexpr double kPenReach = 6;
// Compared with the drag after it is turned into layer units, so the layer's scale counts. In a
// layer drawn twice its size, a page drag of 1.5e-9 is 0.75e-9 here and is taken as no drag.
constexpr double kShortestDrag = 1e-9;

geom::Point as_point(std::optional<std::pair<double, double>> v) {
  return v ? geom::Point{v->first, v->second} : geom::Point{0, 0};
}

}  // namespace

// Changes only the network. Refitting the layer and updating the session's selection and open end
// are left to the caller, which must check the returned flag before using the index.
std::pair<bool, std::uint64_t> pen_add_point(doc::VectorNetwork& network, const PenTarget& target,
                                             std::optional<std::pair<double, double>> pen_handle,
                                             std::optional<std::pair<double, double>> drag) {
  const geom::Point start = as_point(pen_handle);
  // 0 - d rather than -d: no drag component of 0 becomes -0.
  const geom::Point end = drag ? geom::Point{0.0 - drag->first, 0.0 - drag->second} : geom::Point{0, 0};
  if (const auto* point = std::get_if<PenNewPoint>(&target)) {
    // Taken before the push, so it is the index the new point gets.
    const std::uint64_t n = network.vertices.size();
    network.vertices.push_back(doc::Vertex{.x = point->x, .y = point->y});
    // The result is dropped because the click has already taken effect: the point is in the
    // network with or without a segment to it.
    if (point->from) (void)connect_vertices(network, *point->from, n, start, end);
    // Even a path's first point keeps a symmetric pair for what follows.
    if (drag) network.vertices[n].mirror = doc::HandleMirror::AngleAndLength;
    return {true, n};
  }
  if (const auto* existing = std::get_if<PenExistingPoint>(&target)) {
    // Must be read before connecting. Afterwards the new segment would be listed too, and a lone
    // open end would look like a point with two ends.
    const std::vector<SegmentEnd> ends = segment_ends_at(network, existing->to);
    // Refused, for example, when both indices are the same point: from 1 to 1 gives {false, 1} and
    // leaves the network as it was.
    if (!connect_vertices(network, existing->from, existing->to, start, end)) return {false, existing->to};
    // Closing onto an open end: the curve runs on smoothly through it, the
    // new segment arriving against the drag and the old one leaving along it.
    if (ends.size() == 1 && drag) {
      // The reference is taken after the connection, since adding a segment can move the stored
      // ones. Closing 0-1-2 onto point 0 with drag (0, -30) sets the old segment's ta to (0, -30),
      // while the new one has tb (0, 30).
      doc::Segment& old = network.segments[ends[0].segment];
      (ends[0].start ? old.ta : old.tb) = {drag->first, drag->second};
      network.vertices[existing->to].mirror = doc::HandleMirror::AngleAndLength;
    }
    return {true, existing->to};
  }
  const auto& on_segment = std::get<PenOnSegment>(target);
  const std::optional<std::uint64_t> split = split_segment(network, on_segment.segment, on_segment.t);
  // A segment index outside the network ends here. The 0 only fills the pair and names no point.
  if (!split) return {false, 0};
  // The split must come first, as it yields the index to join to. The drag is not used for this
  // target, so the new segment arrives without a handle.
  if (on_segment.from) (void)connect_vertices(network, *on_segment.from, *split, start, {0, 0});
  return {true, *split};
}

CommandResult pen_command(Engine& engine, const Value& args) {
  auto session = vector_edit_session(engine);
  if (!session) return std::unexpected(session.error());
  auto x = arg_number_required(kPen, args, "x");
  if (!x) return std::unexpected(x.error());
  auto y = arg_number_required(kPen, args, "y");
  if (!y) return std::unexpected(y.error());
  const double dx = arg_number_or(args, "dx", 0);
  const double dy = arg_number_or(args, "dy", 0);
  OpenDoc* tab = engine.active_tab();
  if (!tab) return std::unexpected(CommandError::no_open_document());

  // The hit test reads the document as the click found it.
  const std::shared_ptr<const doc::Document> snapshot = tab->document.shared();
  const geom::Transform w = doc::world_transform(*snapshot, session->id);
  const std::optional<VectorHover> hit = vector_hit_test(*snapshot, *session, *x, *y, kPenReach);
  const geom::Transform inverse = geom::affine_inverse(w);
  const geom::Point local = inverse.apply({*x, *y});
  const std::optional<PenTarget> target = pen_target_node(engine, *session, hit, local.x, local.y, false);
  // The click made no edit but may have moved the pen's end: it can pick up an end point to
  // continue from, or end the path when it lands on the open end. The answer is therefore read
  // from the tab's session after the call.
  if (!target) {
    const OpenDoc* now = engine.active_tab();
    const bool anchored = now && now->edit.vector_edit && now->edit.vector_edit->anchor;
    return Value(Object{{"vertex", anchored ? Value(*now->edit.vector_edit->anchor) : Value()}});
  }
  // A drag is a direction with a length, so the layer's offset must not enter: at scale 2 and
  // offset (0, 200), a page drag of (10, 0) becomes (5, 0).
  const geom::Point local_drag = transform_vector(inverse, dx, dy);
  std::optional<std::pair<double, double>> drag;
  if (geom::is_finite(local_drag) && std::hypot(local_drag.x, local_drag.y) > kShortestDrag)
    drag = std::pair{local_drag.x, local_drag.y};

  // Mutable access waits until a target is known, so a click that only picks up or ends a path
  // leaves the document alone.
  doc::Document& d = tab->document.make_mut();
  doc::Node* n = d.get_node_mut(session->id);
  auto* vector = n ? n->as<doc::NodeKind::Vector>() : nullptr;
  if (!vector) return std::unexpected(CommandError::failed("not a vector"));
  // The session's handle is the drag kept from the previous new point. It shapes the start of this
  // segment, and the current drag shapes its end.
  const auto [ok, v] = pen_add_point(vector->network, *target, session->pen_handle, drag);
  if (auto r = refit_vector_layer(d, session->id); !r) return std::unexpected(r.error());

  const bool new_point = std::holds_alternative<PenNewPoint>(*target);
  const std::optional<std::uint64_t> selected = ok ? std::optional(v) : std::nullopt;
  // Only a new point keeps the path open and hands its drag on to the next click. Joining an
  // existing point or splitting a segment selects that point and ends the path.
  if (auto r = set_vector_selection(engine, selected, !new_point, new_point ? drag : std::nullopt); !r)
    return std::unexpected(r.error());
  return Value(Object{{"vertex", ok ? Value(v) : Value()}});
}

CommandResult pen_end_command(Engine& engine, const Value&) {
  if (auto session = vector_edit_session(engine); !session) return std::unexpected(session.error());
  OpenDoc* tab = engine.active_tab();
  if (!tab) return std::unexpected(CommandError::no_open_document());
  // The selection stays as it is, and calling this again with no open path still answers ok.
  if (tab->edit.vector_edit) {
    tab->edit.vector_edit->anchor.reset();
    tab->edit.vector_edit->pen_handle.reset();
  }
  ++tab->change_counter;
  return Value(Object{{"ok", Value(true)}});
}

}  // namespace sketvane::engine::vectoredit
