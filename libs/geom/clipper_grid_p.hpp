#pragma once

// The integer grid that the boolean operations and the outline arrangement
// share, so that regions and later merges of the same outlines agree edge
// for edge: flattening into polygons, the grid's scale and the conversion.

#include <polyclipping/clipper.hpp>

#include <cstddef>
#include <vector>

#include "geom/bezier_path.hpp"
#include "geom/path_boolean.hpp"

namespace sketvane::geom::detail {

using Polygon = std::vector<Point>;

inline constexpr const char* kUnusable = "path has coordinates that are not finite or too large";
inline constexpr const char* kTooComplex = "path is too complex for a boolean operation";
inline constexpr const char* kFailed = "boolean operation failed";

// Flattens every subpath into a closed polygon of at least 3 points; false
// when the point budget runs out.
bool flatten_polygons(const BezierPath& path, double tol, std::size_t& budget, std::vector<Polygon>& out);
// The largest absolute coordinate of the polygons, at least `m`.
double max_abs(const std::vector<Polygon>& polys, double m);
// Grid units per path unit for coordinates up to `max_coordinate`.
double grid_scale(double max_coordinate);
ClipperLib::Paths to_clipper(const std::vector<Polygon>& polys, double scale);

inline ClipperLib::PolyFillType fill_type(FillRule rule) {
  return rule == FillRule::EvenOdd ? ClipperLib::pftEvenOdd : ClipperLib::pftNonZero;
}

}  // namespace sketvane::geom::detail
