#include "geom/transform.hpp"

#include <cmath>
#include <numbers>

namespace sketvane::geom {

bool Transform::is_finite() const {
  return std::isfinite(a) && std::isfinite(b) && std::isfinite(c) && std::isfinite(d) && std::isfinite(e) &&
         std::isfinite(f);
}

Transform affine_inverse(const Transform& t) {
  const double det = t.a * t.d - t.b * t.c;
  const double k = 1.0 / det;
  return {t.d * k,
          -t.b * k,
          -t.c * k,
          t.a * k,
          (t.c * t.f - t.d * t.e) * k,
          (t.b * t.e - t.a * t.f) * k};
}

bool is_invertible(const Transform& t) { return affine_inverse(t).is_finite(); }

Transform rotate_about(const Transform& t, double px, double py, double degrees) {
  const double theta = -degrees * std::numbers::pi / 180.0;
  const double cs = std::cos(theta);
  const double sn = std::sin(theta);
  const Transform r{cs, sn, -sn, cs, px - px * cs + py * sn, py - px * sn - py * cs};
  return affine_mul(r, t);
}

}  // namespace sketvane::geom
