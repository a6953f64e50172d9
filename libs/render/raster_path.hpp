#pragma once
// Paths in the rasteriser's own 32-bit form.
#include <cstdint>
#include <optional>
#include <vector>

#include "geom/bezier_path.hpp"
#include "geom/bounds.hpp"

namespace sketvane::render {

enum class RasterVerb : std::uint8_t { Move, Line, Quad, Cubic, Close };

struct RasterPath {
  std::vector<RasterVerb> verbs;
  // x, y pairs: one for a move or line, two for a quadratic, three for a cubic.
  std::vector<float> points;
  // The box of every point, control points included.
  geom::Bounds bounds;
};

// Every element in order with coordinates as 32-bit floats; a close that
// directly follows a close is dropped. None for a path without any segment
// or with bounds that are not finite.
std::optional<RasterPath> to_raster_path(const geom::BezierPath& path);

}  // namespace sketvane::render
