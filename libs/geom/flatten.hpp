#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "geom/bezier_path.hpp"
#include "geom/point.hpp"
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

// The number of points `flatten` makes of the path: one per move, line and
// close and flatten_steps per curve. Saturates instead of overflowing.
std::size_t flatten_step_count(const BezierPath& path, double tolerance);

// ---- measured polylines ----

// Flattening work is bounded: a path that would take more steps is refused
// and callers fall back to something cheaper.
inline constexpr std::size_t kFlattenStepBudget = 40'000;
// Chord tolerance, in the path's own units.
inline constexpr double kFlattenTolerance = 0.05;

// One flattened subpath measured by length.
struct Polyline {
  // Two consecutive points are never closer than 1e-9.
  std::vector<Point> points;
  // Length from the first point to each point; the first is 0, the last is
  // the total length.
  std::vector<double> lengths;
  // The subpath ended with a close while it had more than two points.
  bool closed = false;

  // Appends the point and its cumulative length unless it lies within 1e-9
  // of the last point.
  void push_point(Point p);
  double total_length() const { return lengths.empty() ? 0.0 : lengths.back(); }
};

// Moves `current` into `out` when it has at least two points, and leaves an
// empty polyline in `current` either way.
void finish_polyline(Polyline& current, std::vector<Polyline>& out);

// The path as measured polylines flattened within kFlattenTolerance; none
// when it is not usable (non-finite or huge coordinates) or would take more
// than kFlattenStepBudget steps.
std::optional<std::vector<Polyline>> flatten_path(const BezierPath& path);

// The same with another step budget, for callers whose own work per point is
// small (the plain stroke).
std::optional<std::vector<Polyline>> flatten_path_within(const BezierPath& path, std::size_t budget);

// The smallest tolerance, from `tolerance` up (growing geometrically), at
// which the path flattens within `budget` steps; none when even one step
// per curve takes more.
std::optional<double> tolerance_within(const BezierPath& path, std::size_t budget, double tolerance);

// The path as measured polylines within `budget` steps, flattened more
// coarsely than kFlattenTolerance where it takes that to stay within. None
// only for an unusable path or one whose moves, lines and closes alone
// exceed the budget.
std::optional<std::vector<Polyline>> flatten_path_coarsened(const BezierPath& path, std::size_t budget);

// A point on a polyline with the unit normal of its segment: the right-hand
// side looking along the polyline, y pointing down.
struct PointNormal {
  Point point;
  Point normal;
};

// The point at a fraction (clamped to 0..1) of the polyline's length; none
// for a non-finite fraction or a polyline shorter than 1e-9.
std::optional<PointNormal> point_at_fraction(const Polyline& polyline, double fraction);

struct NearestPoint {
  // Fraction of the total length at the nearest point.
  double fraction = 0;
  double distance = 0;
};

// The point of the polyline nearest to q; on a tie the earlier segment wins.
std::optional<NearestPoint> polyline_nearest(const Polyline& polyline, Point q);

}  // namespace sketvane::geom
