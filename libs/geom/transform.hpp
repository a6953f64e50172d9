#pragma once

#include "geom/point.hpp"

namespace sketvane::geom {

// A 2x3 affine transform. A point (x, y) maps to
// (a·x + c·y + e, b·x + d·y + f): (a, b) is the image of the local x axis,
// (c, d) that of the local y axis and (e, f) the translation.
struct Transform {
  double a = 1.0;
  double b = 0.0;
  double c = 0.0;
  double d = 1.0;
  double e = 0.0;
  double f = 0.0;

  static constexpr Transform identity() { return {}; }

  constexpr Point apply(Point p) const {
    return {a * p.x + c * p.y + e, b * p.x + d * p.y + f};
  }

  // All six numbers are finite (no NaN, no infinity).
  bool is_finite() const;

  // Equality compares the six numbers; a NaN never equals anything.
  friend constexpr bool operator==(const Transform&, const Transform&) = default;
};

// A·B: applies B first, then A.
constexpr Transform affine_mul(const Transform& A, const Transform& B) {
  return {A.a * B.a + A.c * B.b,
          A.b * B.a + A.d * B.b,
          A.a * B.c + A.c * B.d,
          A.b * B.c + A.d * B.d,
          A.a * B.e + A.c * B.f + A.e,
          A.b * B.e + A.d * B.f + A.f};
}

// The inverse of T. The determinant is deliberately not tested: a singular
// transform yields infinite or NaN entries, and callers that can meet one
// check the result (see is_invertible).
Transform affine_inverse(const Transform& t);

// Whether affine_inverse(t) gives finite numbers: a finite transform whose
// determinant is a usable non-zero number.
bool is_invertible(const Transform& t);

// The transform followed by a rotation about (px, py). A positive angle (in
// degrees) turns counter-clockwise on screen (y pointing down).
Transform rotate_about(const Transform& t, double px, double py, double degrees);

}  // namespace sketvane::geom
