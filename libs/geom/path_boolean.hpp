#pragma once

#include <cstdint>
#include <expected>
#include <string>

#include "geom/bezier_path.hpp"

namespace sketvane::geom {

// Boolean operations on filled paths. Curves are flattened within the
// tolerance and the polygons are combined exactly on a fine integer grid, so
// coincident and touching edges, self-intersections and zero-area parts are
// handled robustly; the result is made of straight lines only. Every subpath
// counts as closed.

enum class BooleanOp : std::uint8_t { Union, Intersect, Difference, Xor };
enum class FillRule : std::uint8_t { NonZero, EvenOdd };

struct BooleanError {
  std::string message;
  friend bool operator==(const BooleanError&, const BooleanError&) = default;
};

// Default flattening tolerance, in path units.
inline constexpr double kBooleanTolerance = 0.05;
// The operation refuses inputs that flatten into more points than this.
inline constexpr std::size_t kBooleanPointBudget = 1'000'000;

// a op b, both read with the fill rule; the result is filled with the
// non-zero rule (its holes run opposite to their outer rings). Errors:
// "path has coordinates that are not finite or too large" (a path fails
// all_finite), "path is too complex for a boolean operation" (over the
// point budget), "boolean operation failed".
[[nodiscard]] std::expected<BezierPath, BooleanError> path_boolean(const BezierPath& a, const BezierPath& b, BooleanOp op,
                                                     FillRule rule = FillRule::NonZero,
                                                     double tolerance = kBooleanTolerance);

// The area that the path covers when filled with the rule (curves flattened
// within the tolerance); the same errors as path_boolean.
[[nodiscard]] std::expected<double, BooleanError> filled_area(const BezierPath& path, FillRule rule = FillRule::NonZero,
                                                double tolerance = kBooleanTolerance);

}  // namespace sketvane::geom
