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
  // The pattern runs on across corners: a dash cut by a corner goes on
  // along the next edge.
  bool on = true;
  float left = dash;
  for (std::size_t i = 0; i + 1 < points.size(); ++i) {
    Vec2 a = points[i];
    const Vec2 b = points[i + 1];
    float length = std::hypot(b.x - a.x, b.y - a.y);
    if (!std::isfinite(length)) return;
    while (length > 0) {
      const float step = std::min(left, length);
      const float t = step / length;
      const Vec2 m{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
      if (on) out.add(LineShape{a, m, stroke});
      a = m;
      length -= step;
      left -= step;
      if (left <= 1e-6f) {
        on = !on;
        left = on ? dash : gap;
        if (left <= 0) {
          on = true;
          left = dash;
        }
      }
    }
  }
}

}  // namespace sketvane::ui
