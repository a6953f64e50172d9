#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "geom/bezier_path.hpp"
#include "geom/point.hpp"

namespace sketvane::geom {

// Tolerance within which shape outlines follow their true arcs.
inline constexpr double kShapeArcTolerance = 0.01;

// How many cubic pieces (each at most a quarter turn) keep an elliptical arc
// of the given sweep within `tolerance` of the true curve. 0 for a sweep of
// 0 or one that is not finite.
std::size_t arc_piece_count(double rx, double ry, double sweep, double tolerance);

// Appends the arc of the axis-aligned ellipse about `centre` with radii
// (rx, ry) from the angle `start` over `sweep` (radians; positive turns
// clockwise on screen, y pointing down) as curve elements. The path's
// current point is taken to be the arc's start; `end`, when given, is used
// as the exact last point.
void append_arc(BezierPath& path, Point centre, double rx, double ry, double start,
                double sweep, double tolerance, std::optional<Point> end = std::nullopt);

// The measurements of one smoothed corner, all zero for a corner without
// rounding: the radius actually used, the length p along each edge that the
// corner occupies, the lengths a, b, c of the three pieces of each
// transition curve along the edge (a = 2·b), and the transition's offset d
// across the edge.
struct CornerParams {
  double radius = 0.0;
  double p = 0.0;
  double a = 0.0;
  double b = 0.0;
  double c = 0.0;
  double d = 0.0;
  friend bool operator==(const CornerParams&, const CornerParams&) = default;
};

// The corner of `radius` with `smoothing` (0 circular … 1 fully smoothed,
// already clamped by the caller) fitted within `budget` along each edge.
CornerParams smooth_corner_params(double radius, double smoothing, double budget);

// The closed outline of the box (0, 0, width, height) with corner radii
// (top-left, top-right, bottom-right, bottom-left) and corner smoothing,
// running clockwise on screen from the top edge. Empty when neither side is
// positive.
BezierPath rounded_rect_path(double width, double height, const std::array<double, 4>& radii,
                             double smoothing);

// The ellipse inscribed in the box (0, 0, width, height): whole (a ring with
// an inner ratio above 0) when |sweep| reaches 2π, else the sector from
// `start` over `sweep`, closed through the centre or through the inner arc.
BezierPath ellipse_path(double width, double height, double start, double sweep, double inner);

// The 2·n points of a star in the box (0, 0, width, height), n = count
// clamped to 3 … 120: outer and inner points alternate around the centre,
// the first at the top centre.
std::vector<Point> star_points(double width, double height, std::uint32_t count,
                               double inner_ratio);

// A closed path through the vertices with every corner rounded by an arc of
// `radius`, shrunk where the adjacent edges are too short.
BezierPath rounded_polygon_path(std::span<const Point> vertices, double radius);

}  // namespace sketvane::geom
