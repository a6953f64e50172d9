#pragma once

#include <optional>
#include <vector>

#include "doc/tree/node.hpp"
#include "geom/bezier_path.hpp"
#include "geom/point.hpp"

namespace sketvane::doc {

// The path a layer's fills paint and its strokes follow, in its local box;
// none for pages, groups and boolean groups (their outline is their content).
std::optional<geom::BezierPath> shape_path(const Node& node);
// As shape_path, but where a vector layer's open strokes matter.
std::optional<geom::BezierPath> node_path(const Node& node);

// The vertices of a regular polygon inscribed in the box, the first at the
// top centre, clockwise on screen; the count is clamped to 3..120.
std::vector<geom::Point> polygon_points(double width, double height, std::uint32_t count);

}  // namespace sketvane::doc
