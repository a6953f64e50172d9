#include "geom/flatten.hpp"

#include <algorithm>
#include <cmath>

namespace sketvane::geom {
namespace {

// Uniform steps keep the chord within max|B''| / (8·n²) of the curve.
std::size_t steps_for(double second_derivative_bound, double tolerance) {
  if (second_derivative_bound == 0.0 || !std::isfinite(second_derivative_bound)) return 1;
  const double n = std::ceil(std::sqrt(second_derivative_bound / (8.0 * tolerance)));
  if (!(n < static_cast<double>(kMaxFlattenSteps))) return kMaxFlattenSteps;
  return std::max<std::size_t>(1, static_cast<std::size_t>(n));
}

}  // namespace

std::size_t flatten_steps(const PathSegment& seg, double tolerance) {
  switch (seg.index()) {
    case 0: return 1;
    case 1: {
      const QuadSegment& q = std::get<QuadSegment>(seg);
      return steps_for(2.0 * length(q.p0 - 2.0 * q.p1 + q.p2), tolerance);
    }
    default: {
      const CubicSegment& c = std::get<CubicSegment>(seg);
      const double m = std::max(length(c.p0 - 2.0 * c.p1 + c.p2), length(c.p1 - 2.0 * c.p2 + c.p3));
      return steps_for(6.0 * m, tolerance);
    }
  }
}

BezierPath flattened(const BezierPath& path, double tolerance) {
  BezierPath out;
  flatten(path, tolerance, [&](const PathEl& el) {
    out.elements.push_back(el);
    return true;
  });
  return out;
}

}  // namespace sketvane::geom
