#pragma once
// Path geometry the reader needs beyond the path itself: where markers sit
// and which way they point, and the closed form of open sub-paths that SVG
// fills as if they were closed.

#include <vector>

#include "geom/bezier_path.hpp"

namespace sketvane::svg::detail {

// One vertex of a path: its point, and the directions (radians) of the path
// coming in and going out; a missing direction takes the other one.
struct PathVertex {
  geom::Point p;
  double angle = 0;  // the bisector of the two directions
};

// Every vertex in path order: each sub-path's start, every segment's end,
// and for a closed sub-path the point it closes on. A closed sub-path's
// start and closing vertices bisect the closing and the first segment.
// At most `limit` vertices are returned.
std::vector<PathVertex> path_vertices(const geom::BezierPath& path, std::size_t limit);

// True when some sub-path, closed or not, encloses something to fill: two
// lines or a curve.
bool has_fillable_subpath(const geom::BezierPath& path);

// True when a sub-path with something to fill does not end with a close.
bool has_open_fillable_subpath(const geom::BezierPath& path);

// The path with every open sub-path closed.
geom::BezierPath close_open_subpaths(const geom::BezierPath& path);

}  // namespace sketvane::svg::detail
