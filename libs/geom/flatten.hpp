#pragma once

#include <cstddef>

#include "geom/bezier_path.hpp"
#include "geom/segment.hpp"

namespace sketvane::geom {

// The number of equal parameter steps after which every chord of the
// segment lies within `tolerance` of the curve (1 for a line). Capped at
// kMaxFlattenSteps, which only coordinates far beyond any drawing reach; a
// tolerance that is not above 0 gets the cap for a curved segment.
inline constexpr std::size_t kMaxFlattenSteps = 1u << 16;
std::size_t flatten_steps(const PathSegment& seg, double tolerance);

// Calls emit(Point) for each point of the flattened segment after its start,
// the last being its end point. emit returns false to stop; the result is
// false when it did.
template <class Emit>
bool flatten_segment(const PathSegment& seg, double tolerance, Emit&& emit) {
  const std::size_t n = flatten_steps(seg, tolerance);
  for (std::size_t i = 1; i < n; ++i) {
    if (!emit(eval(seg, static_cast<double>(i) / static_cast<double>(n)))) return false;
  }
  return emit(end_point(seg));
}

// Flattens the path within `tolerance`: calls emit(const PathEl&) with moves
// and closes as they stand and a LineTo per point of every line and curve.
// Elements before the first move start from (0, 0). emit returns false to
// stop; the result is false when it did.
template <class Emit>
bool flatten(const BezierPath& path, double tolerance, Emit&& emit) {
  Point start{};
  Point cur{};
  for (const PathEl& el : path.elements) {
    switch (el.index()) {
      case 0:
        start = cur = std::get<MoveTo>(el).p;
        if (!emit(el)) return false;
        break;
      case 1:
        cur = std::get<LineTo>(el).p;
        if (!emit(el)) return false;
        break;
      case 2:
      case 3: {
        PathSegment seg = el.index() == 2
            ? PathSegment{QuadSegment{cur, std::get<QuadTo>(el).c, std::get<QuadTo>(el).p}}
            : PathSegment{CubicSegment{cur, std::get<CurveTo>(el).c1, std::get<CurveTo>(el).c2,
                                       std::get<CurveTo>(el).p}};
        if (!flatten_segment(seg, tolerance, [&](Point p) { return emit(PathEl{LineTo{p}}); })) {
          return false;
        }
        cur = end_point(seg);
        break;
      }
      default:
        cur = start;
        if (!emit(el)) return false;
        break;
    }
  }
  return true;
}

// The flattened path as a new path of moves, lines and closes.
BezierPath flattened(const BezierPath& path, double tolerance);

}  // namespace sketvane::geom
