#pragma once

// Smooth curves through a drawn polyline: cubic Béziers fitted by least
// squares to the points, each piece subdivided where it strays too far, so
// that every point of the polyline lies within the accuracy of the result:
// curved runs are bent through with few pieces.

#include <optional>
#include <span>

#include "geom/bezier_path.hpp"
#include "geom/point.hpp"

namespace sketvane::pathops {

// An open path: a move to the first point, then cubic curves. Consecutive
// repeats of a point count once. The polyline is split where it turns back
// on itself, at a vertex whose inner angle is below `angle_threshold`
// (radians); the pieces meet there with a corner and smoothly everywhere
// else. Every point lies within `accuracy` page units of the curve at its
// chord-length parameter (so within it of the curve). A point that is not
// finite gives an empty path; one point gives a move alone. An accuracy
// that is not a positive finite number counts as 0.75.
geom::BezierPath fit_polyline(std::span<const geom::Point> points, double accuracy, double angle_threshold);

// A path fitted anew with fewer curves. Each sub-path is cut at its corners,
// the joins where the direction turns by more than `angle_threshold`
// (radians); a stretch of one segment between corners stays as it is, and a
// stretch of several is sampled and fitted with cubics that leave and
// arrive along the original directions, every sample within `accuracy` of
// them. A piece that misses is cut halfway along, so a smooth closed
// sub-path comes back in even pieces (a circle in quarters); a stretch
// whose fit would take as many pieces as it had is kept as it was. Closed
// sub-paths stay closed. None when a coordinate is not finite or the path
// would take more than about a million samples; an accuracy that is not a
// positive finite number counts as 0.75.
std::optional<geom::BezierPath> fit_path(const geom::BezierPath& path, double accuracy, double angle_threshold);

}  // namespace sketvane::pathops
