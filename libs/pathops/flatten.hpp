#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "geom/bezier_path.hpp"
#include "geom/point.hpp"

namespace sketvane::pathops {

using geom::Point;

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

// The path as measured polylines; none when it is not usable (non-finite or
// huge coordinates) or would take more than kFlattenStepBudget steps.
std::optional<std::vector<Polyline>> flatten_path(const geom::BezierPath& path);

// The same with another step budget, for callers whose own work per point is
// small (the plain stroke).
std::optional<std::vector<Polyline>> flatten_path_within(const geom::BezierPath& path, std::size_t budget);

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

}  // namespace sketvane::pathops
