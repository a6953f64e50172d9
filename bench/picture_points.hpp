#pragma once

// The points of one long vector across a picture of 1000 × 1000, for the
// benchmarks of a single path of many segments.

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "geom/point.hpp"

namespace sketvane::bench {

// Lines between random points of the picture, or (`walk`) a walk of short
// random steps from its middle, kept within it.
inline std::vector<geom::Point> picture_points(std::int64_t count, bool walk, std::uint32_t seed) {
  std::vector<geom::Point> points;
  points.reserve(static_cast<std::size_t>(std::max<std::int64_t>(count, 0)));
  std::mt19937 random(seed);
  std::uniform_real_distribution<double> across(0, 1000), step(-2.2, 2.2);
  geom::Point at{500, 500};
  for (std::int64_t i = 0; i < count; ++i) {
    at = walk ? geom::Point{std::clamp(at.x + step(random), 0.0, 1000.0),
                            std::clamp(at.y + step(random), 0.0, 1000.0)}
              : geom::Point{across(random), across(random)};
    points.push_back(at);
  }
  return points;
}

}  // namespace sketvane::bench
