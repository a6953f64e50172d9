#pragma once

// The handles of a four-cornered transform box under a pointer: shared by
// the move tool's box around layers and the box around selected points in
// vector edit mode, so both answer a press the same way.

#include <array>
#include <cstdint>

#include "geom/point.hpp"

namespace sketvane::engine {

// A corner (index = corner), an edge (edge i runs from corner i to corner
// i + 1: top, right, bottom, left), the rotation zone outside a corner, or
// no handle.
struct TransformHandle {
  static constexpr std::uint8_t kCorner = 0;
  static constexpr std::uint8_t kEdge = 1;
  static constexpr std::uint8_t kRotation = 2;
  static constexpr std::uint8_t kNone = 255;
  std::uint8_t kind = kNone;
  std::uint8_t index = 0;
  friend bool operator==(const TransformHandle&, const TransformHandle&) = default;
};

// The handle of the box with these corners under a page point. In line
// mode only corners 0 and 1 and the rotation zones count.
TransformHandle transform_handle_hit(const std::array<geom::Point, 4>& corners, double x, double y, double zoom,
                                     bool line);

}  // namespace sketvane::engine
