#pragma once

// Refitting a path with fewer pieces: each sub-path is flattened and the
// points that lie within the tolerance of the straight run between their
// neighbours are dropped (Ramer-Douglas-Peucker), so every point of the
// result stays within the tolerance of the original outline.

#include <optional>

#include "geom/bezier_path.hpp"

namespace sketvane::pathops {

// The simplified path, closed sub-paths staying closed; none when the path
// can't be flattened (coordinates not finite or too many steps). A tolerance
// that is not a positive finite number counts as 0.01.
std::optional<geom::BezierPath> simplify_path(const geom::BezierPath& path, double tolerance);

}  // namespace sketvane::pathops
