#pragma once

// The planar arrangement of closed outlines: the plane cut by all their
// edges into faces, each reported with the set of outlines covering it.
// Worked on the boolean operations' integer grid, so a face and a later
// union of faces of the same outlines agree edge for edge. Curves come out
// as straight lines.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <vector>

#include "geom/bezier_path.hpp"
#include "geom/path_boolean.hpp"

namespace sketvane::geom {

struct ArrangeInput {
  BezierPath path;
  FillRule rule = FillRule::NonZero;
};

// One connected area whose points are all covered by the same inputs: its
// outer boundary, then the boundaries of its holes (running the other way).
struct ArrangedFace {
  BezierPath path;
  // Input indices, ascending.
  std::vector<std::uint32_t> covering;
  friend bool operator==(const ArrangedFace&, const ArrangedFace&) = default;
};

inline constexpr std::size_t kMaxArrangeInputs = 256;
inline constexpr std::size_t kMaxArrangeFaces = 4096;

// The faces covered by at least one input, grouped by covering set in
// ascending lexicographic order of the sets, at most kMaxArrangeFaces.
// Errors: "path contains invalid coordinates" (more than kMaxArrangeInputs
// inputs, or a coordinate that all_finite refuses), "path is too complex for
// a boolean operation" (over the boolean point budget in all), "boolean
// operation failed".
[[nodiscard]] std::expected<std::vector<ArrangedFace>, BooleanError> arrange_outlines(
    std::span<const ArrangeInput> inputs, double tolerance = kBooleanTolerance);

}  // namespace sketvane::geom
