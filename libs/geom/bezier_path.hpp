#pragma once

#include <span>
#include <type_traits>
#include <variant>
#include <vector>

#include "geom/point.hpp"

namespace sketvane::geom {

struct MoveTo {
  Point p;
  friend constexpr bool operator==(const MoveTo&, const MoveTo&) = default;
};
struct LineTo {
  Point p;
  friend constexpr bool operator==(const LineTo&, const LineTo&) = default;
};
struct QuadTo {
  Point c;  // control point
  Point p;  // end point
  friend constexpr bool operator==(const QuadTo&, const QuadTo&) = default;
};
struct CurveTo {
  Point c1;  // first control point
  Point c2;  // second control point
  Point p;   // end point
  friend constexpr bool operator==(const CurveTo&, const CurveTo&) = default;
};
struct ClosePath {
  friend constexpr bool operator==(const ClosePath&, const ClosePath&) = default;
};

// One path element; the variant index is the element's kind in this order.
using PathEl = std::variant<MoveTo, LineTo, QuadTo, CurveTo, ClosePath>;

// A list of path elements in 64-bit float coordinates, possibly several
// sub-paths, each opened by a move. The fill rule is not part of the path.
struct BezierPath {
  std::vector<PathEl> elements;

  bool empty() const { return elements.empty(); }
  std::size_t size() const { return elements.size(); }

  void move_to(Point p) { elements.emplace_back(MoveTo{p}); }
  void line_to(Point p) { elements.emplace_back(LineTo{p}); }
  void quad_to(Point c, Point p) { elements.emplace_back(QuadTo{c, p}); }
  void curve_to(Point c1, Point c2, Point p) { elements.emplace_back(CurveTo{c1, c2, p}); }
  void close_path() { elements.emplace_back(ClosePath{}); }

  // Element by element; floats compare as numbers (a NaN is never equal).
  friend bool operator==(const BezierPath&, const BezierPath&) = default;
};

// Whether every point of every element is finite with |x| < 1e9 and
// |y| < 1e9. Close elements and an empty path pass.
bool all_finite(const BezierPath& path);

// The path cut into sub-paths: every move after at least one element starts
// a new one. An empty path gives an empty list.
std::vector<BezierPath> split_subpaths(const BezierPath& path);

// Appends a move to the first point, a line to each further point and a
// close; an empty list appends nothing.
void polygon_from_points(BezierPath& out, std::span<const Point> points);

// Every point of the path mapped by fn (a callable Point -> Point).
template <class Fn>
BezierPath map_points(const BezierPath& path, Fn&& fn) {
  BezierPath out;
  out.elements.reserve(path.elements.size());
  for (const PathEl& el : path.elements) {
    out.elements.push_back(std::visit(
        [&](const auto& e) -> PathEl {
          using E = std::decay_t<decltype(e)>;
          if constexpr (std::is_same_v<E, MoveTo>) return MoveTo{fn(e.p)};
          else if constexpr (std::is_same_v<E, LineTo>) return LineTo{fn(e.p)};
          else if constexpr (std::is_same_v<E, QuadTo>) return QuadTo{fn(e.c), fn(e.p)};
          else if constexpr (std::is_same_v<E, CurveTo>) return CurveTo{fn(e.c1), fn(e.c2), fn(e.p)};
          else return ClosePath{};
        },
        el));
  }
  return out;
}

// The same for a path given up: its own points are mapped, with no copy.
template <class Fn>
BezierPath map_points(BezierPath&& path, Fn&& fn) {
  for (PathEl& el : path.elements) {
    std::visit(
        [&](auto& e) {
          using E = std::decay_t<decltype(e)>;
          if constexpr (std::is_same_v<E, QuadTo>) {
            e.c = fn(e.c);
            e.p = fn(e.p);
          } else if constexpr (std::is_same_v<E, CurveTo>) {
            e.c1 = fn(e.c1);
            e.c2 = fn(e.c2);
            e.p = fn(e.p);
          } else if constexpr (!std::is_same_v<E, ClosePath>) {
            e.p = fn(e.p);
          }
        },
        el);
  }
  return std::move(path);
}

}  // namespace sketvane::geom
