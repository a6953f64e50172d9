// The variable-width tool on the canvas: a press on a width point slides
// it along the stroke between its neighbours, a press on one of its side
// handles sets its width, and a press on the stroke where there is no point
// adds one and sets its width. Each step rebuilds the layer's width profile
// from the gesture's start document; the release keeps the gesture as one
// undo step.

#include <algorithm>
#include <cmath>
#include <limits>

#include "doc/tree/geometry.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/live_edit.hpp"
#include "engine/core/undo.hpp"
#include "engine/vectoredit/network_ops_p.hpp"
#include "engine/vectoredit/pointer/pointer_p.hpp"
#include "engine/vectoredit/pointer/session_updates.hpp"
#include "engine/vectoredit/width_points.hpp"

namespace sketvane::engine::vectoredit {

namespace {

using geom::Point;

constexpr double kMaxScale = 1'000;
constexpr std::uint8_t kLeft = 0;
constexpr std::uint8_t kRight = 1;
constexpr std::uint8_t kNoSide = 2;

std::uint8_t side_byte(HandleSide side) { return side == HandleSide::Right ? kRight : kLeft; }

// The side of the stroke the local point lies on at the fraction; none when
// it cannot tell. The paths' normal points to the right-hand side, where
// the width handles put the right one.
std::optional<std::uint8_t> side_at(const StrokeGeometry& stroke, double t, Point local) {
  const std::optional<bool> along_normal = side_of_paths(stroke.polylines, t, local);
  if (!along_normal) return std::nullopt;
  return *along_normal ? kRight : kLeft;
}

// The smallest distance from the local point to the stroke's centre at the
// fraction, over every subpath; infinite without one.
double distance_at(const StrokeGeometry& stroke, double t, Point local) {
  double best = std::numeric_limits<double>::infinity();
  for (const geom::Polyline& line : stroke.polylines)
    if (auto at = geom::point_at_fraction(line, t)) best = std::min(best, geom::distance(at->point, local));
  return best;
}

// The profile's widths after one step of the drag; the drag's side is
// refreshed where the step finds it.
void shape_profile(std::vector<doc::WidthPoint>& points, const StrokeGeometry& stroke, WidthDrag& drag, Point local,
                   bool alt) {
  doc::WidthProfile profile{points};
  if (drag.mode == 2) {
    std::optional<geom::NearestPoint> nearest;
    for (const geom::Polyline& line : stroke.polylines) {
      const auto found = geom::polyline_nearest(line, local);
      if (found && (!nearest || found->distance < nearest->distance)) nearest = found;
    }
    if (drag.index < profile.points.size() && nearest && std::isfinite(nearest->fraction)) {
      const double lo = drag.index == 0 ? 0 : profile.points[drag.index - 1].t;
      const double hi = drag.index + 1 < profile.points.size() ? profile.points[drag.index + 1].t : 1;
      profile.points[drag.index].t = std::clamp(nearest->fraction, lo, std::max(lo, hi));
    }
    points = std::move(profile.points);
    return;
  }
  if (drag.mode == 1) {
    drag.index = profile.split_at(drag.t);
    if (auto side = side_at(stroke, drag.t, local)) drag.side = *side;
  }
  if (drag.index >= profile.points.size()) return;
  const double g = profile.points[drag.index].t;
  if (alt) {
    // Only the remembered side widens; the pointer on the other side
    // gives it no width.
    const std::optional<std::uint8_t> side = side_at(stroke, g, local);
    if (side && drag.side != kNoSide && stroke.weight > 0) {
      const double d = *side == drag.side ? distance_at(stroke, g, local) : 0;
      if (std::isfinite(d)) profile.set_width(drag.index, drag.side == kRight, 2 * d / stroke.weight);
    }
  } else {
    const double d = distance_at(stroke, g, local);
    if (stroke.weight > 0 && std::isfinite(d)) {
      profile.points[drag.index].scale = std::clamp(2 * d / stroke.weight, 0.0, kMaxScale);
      profile.points[drag.index].bias = 0;
    }
  }
  points = std::move(profile.points);
}

// The layer's profile points, or the default ones.
std::vector<doc::WidthPoint> profile_points(const StrokeGeometry& stroke) {
  return stroke.points ? *stroke.points : doc::WidthProfile::default_points();
}

}  // namespace

std::expected<void, CommandError> width_drag_step(Engine& engine, NodeId layer, WidthDrag& drag,
                                                  const PointerEvent& event) {
  const OpenDoc* tab = engine.active_tab();
  if (!tab) return std::unexpected(CommandError::no_open_document());
  const Point local = layer_space(*tab->document, layer).to_local({event.x, event.y});
  WidthDrag next = drag;
  auto r = live_edit(engine, [&](doc::Document& d) -> std::expected<void, CommandError> {
    const std::optional<StrokeGeometry> stroke = stroke_polylines(d, layer);
    if (!stroke) return {};
    std::vector<doc::WidthPoint> points = profile_points(*stroke);
    shape_profile(points, *stroke, next, local, event.alt);
    return set_width_point(d, layer, points);
  });
  if (!r) return r;
  next.moved = true;
  drag = next;
  return {};
}

std::expected<bool, CommandError> width_tool_press(Engine& engine, const PressContext& press,
                                                   const PointerEvent& event) {
  const doc::Document& d = *press.document;
  const NodeId layer = press.session.id;
  const std::optional<WidthHover> hit = width_point_hit(d, press.session, event.x, event.y, event.zoom);
  engine.overlay.width_hover.reset();
  const doc::Node* node = d.node(layer);
  if (!node) return std::unexpected(CommandError::no_such_node(layer));
  if (!(node->stroke->weight > 0)) return true;
  if (!hit) {
    if (auto r = set_width_point_selection(engine, std::nullopt); !r) return std::unexpected(r.error());
    return true;
  }
  if (const auto* path = std::get_if<WidthHover::Path>(&hit->value)) {
    if (auto r = begin_gesture(engine, "Variable width"); !r) return std::unexpected(r.error());
    std::size_t index = 0;
    auto added = live_edit(engine, [&](doc::Document& work) -> std::expected<void, CommandError> {
      const std::optional<StrokeGeometry> stroke = stroke_polylines(work, layer);
      doc::WidthProfile profile{stroke ? profile_points(*stroke) : doc::WidthProfile::default_points()};
      index = profile.split_at(path->t);
      return set_width_point(work, layer, profile.points);
    });
    if (!added) return std::unexpected(added.error());
    if (auto r = set_width_point_selection(engine, index); !r) return std::unexpected(r.error());
    start_vector_drag(engine, WidthDrag{.mode = 1, .t = path->t, .index = index, .moved = false,
                                        .side = side_byte(path->side)});
    return true;
  }
  const auto* point = std::get_if<WidthHover::Point>(&hit->value);
  const auto* handle = std::get_if<WidthHover::Handle>(&hit->value);
  const std::uint64_t index = point ? point->index : handle->index;
  if (auto r = set_width_point_selection(engine, index); !r) return std::unexpected(r.error());
  if (auto r = begin_gesture(engine, "Variable width"); !r) return std::unexpected(r.error());
  start_vector_drag(engine, point ? WidthDrag{.mode = 2, .t = 0, .index = index, .moved = false, .side = kNoSide}
                                  : WidthDrag{.mode = 0, .t = 0, .index = index, .moved = false,
                                              .side = side_byte(handle->side)});
  return true;
}

}  // namespace sketvane::engine::vectoredit
