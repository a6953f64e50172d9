/*
 * Builds a frame of checked, clamped values from an ellipse node, places the three arc handles on
 * the page from it, and inverts the same mapping to turn a pointer position back into arc values.
 * Nothing is kept between calls: each query rebuilds the frame from the document, and during a
 * drag the caller passes the arc as it was at the press. Angles are parameters of the ellipse in
 * radians, and become degrees only in the arguments that write the arc back.
 */
#include "engine/canvas/arc_handles.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "doc/tree/geometry.hpp"

namespace sketvane::engine {

namespace {

namespace json = base::json;

constexpr double kTau = 2 * std::numbers::pi;
// A sweep this close to a full turn counts as the whole ellipse.
constexpr double kFullTurn = kTau - 1e-9;
constexpr double kSnapAngle = std::numbers::pi / 12;
constexpr double kSnapRatio = 0.05;
// Caps a dragged ratio only; a stored ratio may still reach 1 in the frame.
constexpr double kLargestRatio = 0.99;

double finite_or_zero(double v) { return std::isfinite(v) ? v : 0; }

// The remainder of v / m with the sign of v, moved into [0, m).
double reduce(double v, double m) {
  // std::fmod keeps the sign of v, so -15° with m = 360° stays -15° here and the next step makes
  // it 345°.
  double r = std::fmod(v, m);
  if (r < 0) r += m;
  return r;
}


double usable_zoom(double zoom) { return zoom > 0 && std::isfinite(zoom) ? zoom : 1; }

// k scales the radii about the centre: 1 is the outline, the arc's ratio is the hole's outline,
// and 0 is the centre.
geom::Point on_ellipse(const EllipseArcFrame& f, double angle, double k = 1) {
  return f.world.apply({f.rx * (1 + k * std::cos(angle)), f.ry * (1 + k * std::sin(angle))});
}

geom::Point centre(const EllipseArcFrame& f) { return f.world.apply({f.rx, f.ry}); }

// A handle on the outline, pulled 10 screen points towards the centre but
// never past half-way.
geom::Point pulled_in(const EllipseArcFrame& f, geom::Point p, double zoom) {
  const geom::Point c = centre(f);
  const double d = geom::distance(c, p);
  // At the centre there is no direction to pull in, and the division by d below would fail.
  if (d <= 1e-12) return p;
  // k is the fraction of the way to the centre. With d = 50, zoom 1 gives 10 / 50 = 0.2, while
  // zoom 0.1 would ask for 100 page units and is held to 25, so k = 0.5.
  const double k = std::min(0.5 * d, 10 / std::max(zoom, 0.000001)) / d;
  return {p.x + (c.x - p.x) * k, p.y + (c.y - p.y) * k};
}

geom::Point handle_at(const EllipseArcFrame& f, ArcHandle handle, ArcValues arc, double zoom) {
  switch (handle) {
    case ArcHandle::Sweep: return pulled_in(f, on_ellipse(f, arc.start + arc.sweep), zoom);
    case ArcHandle::Start: return pulled_in(f, on_ellipse(f, arc.start), zoom);
    // The ratio handle sits half-way along the arc on the hole's outline and is not pulled in, so
    // zoom has no effect on it.
    case ArcHandle::Ratio: return on_ellipse(f, arc.start + arc.sweep / 2, arc.ratio);
  }
  return {};
}

double snapped(double v, double step) { return std::round(v / step) * step; }

// Of the two sweeps that end at the pointer's angle, the one nearer to the
// sweep at the press, measured around a circle of 4π; d on a tie.
double nearer_sweep(double d, double sweep0) {
  // The candidates d and d − 2π lie opposite each other on the 4π circle, so the sign of the sweep
  // carries through a drag. With sweep0 = -90° and d = 270°, the distances are 360° and 0°, and
  // -90° wins.
  const auto distance = [&](double candidate) {
    const double diff = reduce(candidate - sweep0, 2 * kTau);
    return std::min(diff, 2 * kTau - diff);
  };
  const double other = d - kTau;
  return distance(other) < distance(d) ? other : d;
}

}  // namespace

std::optional<EllipseArcFrame> ellipse_arc_frame(const doc::Document& document, NodeId id) {
  const doc::Node* n = document.node(id);
  const auto* ellipse = n ? n->as<doc::NodeKind::Ellipse>() : nullptr;
  if (!ellipse) return std::nullopt;
  EllipseArcFrame f;
  f.rx = n->width / 2;
  f.ry = n->height / 2;
  // Written as !(x > 0) so that NaN is refused too; the drag divides by both radii.
  if (!(f.rx > 0) || !(f.ry > 0) || !std::isfinite(f.rx) || !std::isfinite(f.ry)) return std::nullopt;
  f.world = doc::world_transform(document, id);
  // The drag needs the inverse of W, which a transform that flattens the ellipse does not have.
  const double det = f.world.a * f.world.d - f.world.b * f.world.c;
  if (!std::isfinite(det) || std::abs(det) <= 1e-12) return std::nullopt;
  f.start = finite_or_zero(ellipse->start);
  // NaN would come out of std::clamp still NaN, so it is replaced first.
  f.sweep = std::clamp(finite_or_zero(ellipse->sweep), -kTau, kTau);
  f.ratio = std::clamp(finite_or_zero(ellipse->inner), 0.0, 1.0);
  return f;
}

std::optional<ArcHandles> arc_handles(const doc::Document& document, std::span<const NodeId> ids, double zoom) {
  if (ids.size() != 1 || !(zoom > 0) || !std::isfinite(zoom)) return std::nullopt;
  const doc::Node* n = document.node(ids[0]);
  if (!n || !n->visible || n->locked) return std::nullopt;
  const std::optional<EllipseArcFrame> f = ellipse_arc_frame(document, ids[0]);
  if (!f) return std::nullopt;
  const geom::Point origin = f->world.apply({0, 0});
  // Measured between transformed corners, so the scale in W counts towards the size on screen.
  const double across = geom::distance(f->world.apply({2 * f->rx, 0}), origin);
  const double down = geom::distance(f->world.apply({0, 2 * f->ry}), origin);
  if (!(std::min(across, down) * zoom >= 40)) return std::nullopt;
  const ArcValues arc{f->start, f->sweep, f->ratio};
  ArcHandles out;
  out.id = ids[0];
  out.sweep = handle_at(*f, ArcHandle::Sweep, arc, zoom);
  const bool open = std::abs(f->sweep) < kFullTurn;
  if (open) out.start = handle_at(*f, ArcHandle::Start, arc, zoom);
  if (open || f->ratio > 0) out.ratio = handle_at(*f, ArcHandle::Ratio, arc, zoom);
  return out;
}

std::optional<geom::Point> arc_handle_position(const doc::Document& document, NodeId id, ArcHandle handle,
                                               ArcValues arc, double zoom) {
  // Visibility, lock and size on screen are not checked here, unlike in arc_handles.
  const std::optional<EllipseArcFrame> f = ellipse_arc_frame(document, id);
  if (!f) return std::nullopt;
  return handle_at(*f, handle, arc, usable_zoom(zoom));
}

std::optional<ArcValues> arc_handle_drag(const doc::Document& document, NodeId id, ArcHandle handle,
                                         ArcValues pressed, double x, double y, bool snap, double zoom) {
  const std::optional<EllipseArcFrame> f = ellipse_arc_frame(document, id);
  if (!f) return std::nullopt;
  zoom = usable_zoom(zoom);
  const geom::Point local = geom::affine_inverse(f->world).apply({x, y});
  // Maps the ellipse to the unit circle, so the length of u is the ratio under the pointer and its
  // angle is the same parameter that on_ellipse takes, even when rx and ry differ.
  const geom::Point u{local.x / f->rx - 1, local.y / f->ry - 1};
  if (!std::isfinite(u.x) || !std::isfinite(u.y)) return std::nullopt;
  const double phi = std::atan2(u.y, u.x);
  ArcValues out = pressed;
  switch (handle) {
    // Snapping comes before reducing: 359° snapped afterwards would give 360°, outside the range.
    // The sweep is kept, so the whole arc turns.
    case ArcHandle::Start: out.start = reduce(snap ? snapped(phi, kSnapAngle) : phi, kTau); break;
    case ArcHandle::Ratio: {
      const double k = snap ? snapped(geom::length(u), kSnapRatio) : geom::length(u);
      out.ratio = std::min(k, kLargestRatio);
      const double from_centre = geom::distance({x, y}, centre(*f));
      // Close to the centre a tiny move swings the angle widely, so the arc may flip only beyond 7
      // screen points. A whole ellipse has no outside to flip to.
      if (zoom * from_centre > 7 && std::abs(pressed.sweep) < kFullTurn) {
        // The angle from the start to the pointer, counted in the direction of the sweep; beyond
        // |sweep| the pointer is outside the arc.
        const double d = reduce(pressed.sweep < 0 ? pressed.start - phi : phi - pressed.start, kTau);
        // The pointer outside the arc turns the arc inside out.
        if (d > std::abs(pressed.sweep)) {
          // The new arc is the rest of the ellipse in the same direction: start 0°, sweep 90°
          // becomes start 90°, sweep 270°. It is worked out from the pressed arc, so moving back
          // inside restores that one.
          out.start = reduce(pressed.start + pressed.sweep, kTau);
          out.sweep = std::copysign(kTau - std::abs(pressed.sweep), pressed.sweep);
        }
      }
      break;
    }
    case ArcHandle::Sweep: {
      double sweep = nearer_sweep(reduce(phi - pressed.start, kTau), pressed.sweep);
      if (snap) sweep = snapped(sweep, kSnapAngle);
      const double gap = geom::distance(on_ellipse(*f, pressed.start + sweep), on_ellipse(*f, pressed.start));
      // Dragged back onto the start, a large arc closes into the whole ellipse.
      if (std::abs(sweep) > std::numbers::pi && zoom * gap <= 6) {
        // Small arcs also end near their start, which is why the test above asks for more than
        // half a turn. The sign keeps the direction of the sweep.
        sweep = std::copysign(kTau, sweep);
      } else {
        sweep = std::clamp(sweep, -kTau, kTau);
      }
      out.sweep = sweep;
      break;
    }
  }
  // The values not being dragged come straight from the pressed arc, so they need this check as
  // well.
  if (!std::isfinite(out.start) || !std::isfinite(out.sweep) || !std::isfinite(out.ratio)) return std::nullopt;
  return out;
}

json::Value arc_node_set_args(ArcValues arc) {
  const auto number = [](double v) { return json::Value::f64_or_null(v); };
  // Only the angles are converted; the ratio is written as the plain fraction.
  constexpr double kDegrees = 180 / std::numbers::pi;
  return json::Value(json::Object{{"arcInner", number(arc.ratio)},
                                  {"arcStart", number(arc.start * kDegrees)},
                                  {"arcSweep", number(arc.sweep * kDegrees)}});
}

}  // namespace sketvane::engine
