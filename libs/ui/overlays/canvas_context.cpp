#include "ui/overlays/canvas_context.hpp"

#include <algorithm>
#include <cmath>

#include "doc/tree/geometry.hpp"
#include "ui/canvas/view_state.hpp"

namespace sketvane::ui {

double CanvasContext::zoom() const {
  const engine::OpenDoc* t = tab();
  return t ? t->view.zoom : 1.0;
}

Vec2 CanvasContext::to_screen(double x, double y) const {
  const engine::OpenDoc* t = tab();
  if (!t) return {};
  const ScreenPoint s = page_to_screen(t->view, {canvas.min_x, canvas.min_y}, {x, y});
  return {static_cast<float>(s.x), static_cast<float>(s.y)};
}

geom::Point CanvasContext::to_page(Vec2 screen) const {
  const engine::OpenDoc* t = tab();
  if (!t) return {};
  const PagePoint p = screen_to_page(t->view, {canvas.min_x, canvas.min_y}, {screen.x, screen.y});
  return {p.x, p.y};
}

Rgba document_colour(const doc::Color& c) {
  auto byte = [](float v) {
    return static_cast<std::uint32_t>(std::lround((std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f) * 255.0f));
  };
  const float a = std::isfinite(c.a) ? std::clamp(c.a, 0.0f, 1.0f) : 0.0f;
  return byte(c.r * a) | byte(c.g * a) << 8 | byte(c.b * a) << 16 | byte(a) << 24;
}

std::array<geom::Point, 4> layer_page_corners(const doc::Document& document, NodeId id) {
  const doc::Node* n = document.node(id);
  if (!n) return {};
  const geom::Transform t = doc::world_transform(document, id);
  return {t.apply({0, 0}), t.apply({n->width, 0}), t.apply({n->width, n->height}), t.apply({0, n->height})};
}

std::array<Vec2, 4> quad_to_screen(const CanvasContext& ctx, const std::array<geom::Point, 4>& quad) {
  return {ctx.to_screen(quad[0]), ctx.to_screen(quad[1]), ctx.to_screen(quad[2]), ctx.to_screen(quad[3])};
}

void add_closed_quad(ShapeList& out, const std::array<Vec2, 4>& q, Stroke stroke, Rgba fill) {
  out.add(PathShape{{q[0], q[1], q[2], q[3]}, true, fill, stroke});
}

void add_dashed_path(ShapeList& out, const std::vector<Vec2>& points, Stroke stroke, float dash, float gap) {
  if (points.size() < 2 || !(dash > 0) || !(gap >= 0)) return;
  // No canvas reaches this far from the window's corner (a view is at most
  // 20000 points across): the dashes of an edge are laid only along the
  // part of it within this reach, and the pattern is moved on over the
  // rest. A layer's edge at a high zoom can be far longer than any screen,
  // so many dashes that a frame took for ever, or so long that taking a
  // dash off its length no longer shortened it.
  constexpr double kReach = 30000;
  // The pattern runs on across corners: a dash cut by a corner goes on
  // along the next edge.
  bool on = true;
  double left = dash;
  const double period = static_cast<double>(dash) + gap;
  auto next_part = [&] {
    on = !on;
    left = on ? dash : gap;
    if (left <= 0) {
      on = true;
      left = dash;
    }
  };
  // Moves the pattern on by `d` points without drawing.
  auto skip = [&](double d) {
    while (d > 0) {
      if (d < left) {
        left -= d;
        return;
      }
      d -= left;
      next_part();
      // From the start of a part, a whole period on is the start of the
      // same part again.
      if (d > period) d = std::fmod(d, period);
    }
  };
  for (std::size_t i = 0; i + 1 < points.size(); ++i) {
    const Vec2 a = points[i];
    const Vec2 b = points[i + 1];
    const double dx = static_cast<double>(b.x) - a.x, dy = static_cast<double>(b.y) - a.y;
    const double length = std::hypot(dx, dy);
    if (!std::isfinite(length)) return;
    if (!(length > 0)) continue;
    // The part of the edge within reach, as distances from `a`.
    double t0 = 0, t1 = 1;
    auto within = [&](double p, double q) {  // p * t <= q
      if (p == 0) return q >= 0;
      const double r = q / p;
      if (p < 0) {
        if (r > t1) return false;
        t0 = std::max(t0, r);
      } else {
        if (r < t0) return false;
        t1 = std::min(t1, r);
      }
      return true;
    };
    if (!(within(-dx, a.x + kReach) && within(dx, kReach - a.x) && within(-dy, a.y + kReach) &&
          within(dy, kReach - a.y))) {
      skip(length);
      continue;
    }
    auto at_distance = [&](double d) {
      return Vec2{static_cast<float>(a.x + dx * (d / length)), static_cast<float>(a.y + dy * (d / length))};
    };
    double at = length * t0;
    const double end = length * t1;
    skip(at);
    while (at < end) {
      const bool last = end - at <= left;
      const double to = last ? end : at + left;
      if (on) out.add(LineShape{at_distance(at), at_distance(to), stroke});
      left -= to - at;
      at = to;
      if (left <= 1e-6) next_part();
      if (last) break;
    }
    skip(length - end);
  }
}

}  // namespace sketvane::ui
