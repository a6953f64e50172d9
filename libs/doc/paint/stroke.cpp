/*
 * Limits brush numbers to fixed ranges, for drawing strokes and for judging how far they extend.
 */
#include "doc/paint/stroke.hpp"

#include <algorithm>
#include <cmath>

namespace sketvane::doc {

namespace {

double clamp_or(double value, double lo, double hi, double fallback) {
  // Needed before std::clamp, which would return NaN unchanged. Infinity takes the fallback too:
  // an infinite spacing becomes 1.5, not 100.
  if (!std::isfinite(value)) return fallback;
  return std::clamp(value, lo, hi);
}

}  // namespace

Brush Brush::sanitized() const {
  Brush out = *this;
  out.spacing = clamp_or(spacing, 0.1, 100, 1.5);
  out.size_jitter = clamp_or(size_jitter, 0, 1, 0);
  out.rotation_jitter = clamp_or(rotation_jitter, 0, 1, 0);
  out.scatter = clamp_or(scatter, 0, 4, 0);
  return out;
}

// Clamps for itself, so it also holds for a brush that was not sanitized. The largest result is 1
// + 1 + 2 * 4 = 10.
double Brush::reach() const {
  return 1 + clamp_or(size_jitter, 0, 1, 0) + 2 * clamp_or(scatter, 0, 4, 0);
}

}  // namespace sketvane::doc
