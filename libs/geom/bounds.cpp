#include "geom/bounds.hpp"

namespace sketvane::geom {

std::optional<Bounds> unite(const std::optional<Bounds>& p, const std::optional<Bounds>& q) {
  if (!p.has_value()) return q;
  if (!q.has_value()) return p;
  return p->united(*q);
}

std::optional<Bounds> points_bounds(std::span<const Point> points) {
  if (points.empty()) return std::nullopt;
  Bounds b{points[0].x, points[0].y, points[0].x, points[0].y};
  for (Point p : points.subspan(1)) b = b.including(p);
  return b;
}

Bounds transformed_bounds(const Transform& t, std::span<const Point> points, Bounds start) {
  for (Point p : points) start = start.including(t.apply(p));
  return start;
}

// The four corners folded in the same order as transformed_bounds would,
// written out: layout asks for a layer's box several times per layer.
Bounds transformed_rect_bounds(const Transform& t, const Bounds& rect) {
  const Point first = t.apply({rect.x0, rect.y0});
  return Bounds{first.x, first.y, first.x, first.y}
      .including(t.apply({rect.x1, rect.y0}))
      .including(t.apply({rect.x0, rect.y1}))
      .including(t.apply({rect.x1, rect.y1}));
}

}  // namespace sketvane::geom
