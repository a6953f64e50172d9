#pragma once

// Points in command results and editor state: the two-number array [x, y],
// null in place of a coordinate that is not finite.

#include <array>

#include "base/json/value_helpers.hpp"
#include "geom/point.hpp"

namespace sketvane::engine {

inline base::json::Value point_to_value(geom::Point p) { return base::json::number_pair_to_value(p.x, p.y); }

inline base::json::Value four_points_to_value(const std::array<geom::Point, 4>& points) {
  base::json::Array out;
  out.reserve(4);
  for (geom::Point p : points) out.push_back(point_to_value(p));
  return base::json::Value(std::move(out));
}

}  // namespace sketvane::engine
