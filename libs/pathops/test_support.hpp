/*
 * Builds small paths and reduces stroke outlines to numbers a test can compare. The point-based
 * checks share one walk over the elements, while the area comes from the geometry library.
 */
#pragma once

// Helpers shared by the stroke tests.

#include <gtest/gtest.h>

#include <cmath>
#include <type_traits>
#include <variant>

#include "geom/bezier_path.hpp"
#include "geom/path_boolean.hpp"

namespace sketvane::pathops::testing {

inline geom::BezierPath line(geom::Point a, geom::Point b) {
  geom::BezierPath p;
  p.move_to(a);
  p.line_to(b);
  return p;
}

inline geom::BezierPath rect(double x0, double y0, double x1, double y1) {
  geom::BezierPath p;
  p.move_to({x0, y0});
  p.line_to({x1, y0});
  p.line_to({x1, y1});
  p.line_to({x0, y1});
  p.close_path();
  return p;
}

// A failed computation is recorded as a test failure, but the test runs on with -1.
inline double area(const geom::BezierPath& p) {
  auto a = geom::filled_area(p);
  EXPECT_TRUE(a.has_value());
  return a.value_or(-1);
}

inline std::size_t subpaths(const geom::BezierPath& p) {
  std::size_t n = 0;
  for (const auto& el : p.elements) n += std::holds_alternative<geom::MoveTo>(el) ? 1 : 0;
  return n;
}

// Calls fn on every point of every element.
template <class Fn>
void for_each_point(const geom::BezierPath& p, Fn&& fn) {
  for (const auto& el : p.elements) {
    std::visit(
        [&](const auto& e) {
          using E = std::decay_t<decltype(e)>;
          // An element of another kind, such as a close, passes without a call to fn.
          if constexpr (std::is_same_v<E, geom::MoveTo> || std::is_same_v<E, geom::LineTo>) {
            fn(e.p);
          } else if constexpr (std::is_same_v<E, geom::QuadTo>) {
            fn(e.c);
            fn(e.p);
          } else if constexpr (std::is_same_v<E, geom::CurveTo>) {
            fn(e.c1);
            fn(e.c2);
            fn(e.p);
          }
        },
        el);
  }
}

inline bool all_points_finite(const geom::BezierPath& p) {
  bool ok = true;
  for_each_point(p, [&](geom::Point q) { ok = ok && std::isfinite(q.x) && std::isfinite(q.y); });
  return ok;
}

struct Extent {
  // Inverted infinities let the first point set every side; a path without points keeps x0 above
  // x1.
  double x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
};

inline Extent extent(const geom::BezierPath& p) {
  Extent e;
  // Control points count, so the box can exceed the curve: a quad from (0,0) over (5,10) to (10,0)
  // gives y1 = 10 though it peaks at 5. fmin and fmax skip NaN, so only all_points_finite reveals
  // one.
  for_each_point(p, [&](geom::Point q) {
    e.x0 = std::fmin(e.x0, q.x);
    e.y0 = std::fmin(e.y0, q.y);
    e.x1 = std::fmax(e.x1, q.x);
    e.y1 = std::fmax(e.y1, q.y);
  });
  return e;
}

inline std::vector<geom::BezierPath> pieces(const geom::BezierPath& p) { return geom::split_subpaths(p); }

}  // namespace sketvane::pathops::testing
