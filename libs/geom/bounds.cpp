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
  const Point p0 = t.apply({rect.x0, rect.y0});
  const Point p1 = t.apply({rect.x1, rect.y0});
  const Point p2 = t.apply({rect.x0, rect.y1});
  const Point p3 = t.apply({rect.x1, rect.y1});
  // Without a NaN among the corners every NaN-skipping step of the fold is
  // the plain comparison, which needs no branch: the same bits, quicker
  // for the many small boxes culling asks about.
  const bool numbers = (p0.x == p0.x) & (p0.y == p0.y) & (p1.x == p1.x) & (p1.y == p1.y) & (p2.x == p2.x) &
                       (p2.y == p2.y) & (p3.x == p3.x) & (p3.y == p3.y);
  if (numbers) {
    const auto lo = [](double p, double q) { return q < p ? q : p; };
    const auto hi = [](double p, double q) { return q > p ? q : p; };
    return {lo(lo(lo(p0.x, p1.x), p2.x), p3.x), lo(lo(lo(p0.y, p1.y), p2.y), p3.y),
            hi(hi(hi(p0.x, p1.x), p2.x), p3.x), hi(hi(hi(p0.y, p1.y), p2.y), p3.y)};
  }
  return Bounds{p0.x, p0.y, p0.x, p0.y}.including(p1).including(p2).including(p3);
}

}  // namespace sketvane::geom
