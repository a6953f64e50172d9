#pragma once

#include <optional>
#include <span>

#include "geom/point.hpp"
#include "geom/transform.hpp"

namespace sketvane::geom {

// Minimum and maximum that skip a NaN operand: the other operand wins.
constexpr double nan_min(double p, double q) {
  if (p != p) return q;
  if (q != q) return p;
  return q < p ? q : p;
}
constexpr double nan_max(double p, double q) {
  if (p != p) return q;
  if (q != q) return p;
  return q > p ? q : p;
}

// An axis-aligned rectangle: the minimum corner (x0, y0), then the maximum
// corner (x1, y1). Operations that can meet an empty set return an optional.
struct Bounds {
  double x0 = 0.0;
  double y0 = 0.0;
  double x1 = 0.0;
  double y1 = 0.0;

  constexpr double width() const { return x1 - x0; }
  constexpr double height() const { return y1 - y0; }

  // The box grown to contain the point, skipping NaN coordinates.
  constexpr Bounds including(Point p) const {
    return {nan_min(x0, p.x), nan_min(y0, p.y), nan_max(x1, p.x), nan_max(y1, p.y)};
  }

  // Per-coordinate union with NaN-skipping minimum and maximum.
  constexpr Bounds united(const Bounds& o) const {
    return {nan_min(x0, o.x0), nan_min(y0, o.y0), nan_max(x1, o.x1), nan_max(y1, o.y1)};
  }

  // The overlap; a box only when x0 < x1 and y0 < y1.
  constexpr std::optional<Bounds> intersected(const Bounds& o) const {
    Bounds r{nan_max(x0, o.x0), nan_max(y0, o.y0), nan_min(x1, o.x1), nan_min(y1, o.y1)};
    if (r.x0 < r.x1 && r.y0 < r.y1) return r;
    return std::nullopt;
  }

  friend constexpr bool operator==(const Bounds&, const Bounds&) = default;
};

// Union of two optional boxes: none only when both are none.
std::optional<Bounds> unite(const std::optional<Bounds>& p, const std::optional<Bounds>& q);

// The box of the points (NaN coordinates skipped); none for an empty list.
std::optional<Bounds> points_bounds(std::span<const Point> points);

// The starting box grown by every point of the list mapped through t.
Bounds transformed_bounds(const Transform& t, std::span<const Point> points, Bounds start);

// The box of the rectangle's four corners under t: (x0, y0), (x1, y0),
// (x0, y1), (x1, y1), the first giving the starting box.
Bounds transformed_rect_bounds(const Transform& t, const Bounds& rect);

}  // namespace sketvane::geom
