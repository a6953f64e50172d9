/*
 * Plain value arithmetic on coordinate pairs, usable in constant expressions except for length and
 * distance, which go through std::hypot.
 */
#pragma once

#include "base/finite.hpp"

namespace sketvane::geom {

// A point or a vector in a 2D coordinate space of 64-bit floats. y grows
// downwards on screen.
struct Point {
  double x = 0.0;
  double y = 0.0;

  // Exact, with no tolerance: 0.0 equals -0.0, and a point holding a NaN differs even from itself.
  friend constexpr bool operator==(const Point&, const Point&) = default;

  friend constexpr Point operator+(Point p, Point q) { return {p.x + q.x, p.y + q.y}; }
  friend constexpr Point operator-(Point p, Point q) { return {p.x - q.x, p.y - q.y}; }
  friend constexpr Point operator-(Point p) { return {-p.x, -p.y}; }
  friend constexpr Point operator*(Point p, double k) { return {p.x * k, p.y * k}; }
  friend constexpr Point operator*(double k, Point p) { return {p.x * k, p.y * k}; }
  friend constexpr Point operator/(Point p, double k) { return {p.x / k, p.y / k}; }
};

constexpr double dot(Point p, Point q) { return p.x * q.x + p.y * q.y; }
// Positive when q lies clockwise from p on screen, as y grows downwards: {1, 0} and {0, 1} give 1.
constexpr double cross(Point p, Point q) { return p.x * q.y - p.y * q.x; }
double length(Point p);
inline double distance(Point p, Point q) { return length(p - q); }
// t is not clamped, and rounding can miss q at t = 1: from x = 1e16 to 1 it gives 0.
constexpr Point lerp(Point p, Point q, double t) { return p + (q - p) * t; }
constexpr bool is_finite(Point p) { return base::is_finite(p.x) && base::is_finite(p.y); }

}  // namespace sketvane::geom
