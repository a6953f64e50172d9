#include "geom/cut_line.hpp"

#include <algorithm>
#include <cmath>

namespace sketvane::geom {
namespace {


// Roots of A·t² + B·t + C in the numerically stable form; a vanishing A
// leaves the linear root.
std::vector<double> quadratic_roots(double A, double B, double C) {
  if (A == 0) {
    if (B == 0) return {};
    return {-C / B};
  }
  const double disc = B * B - 4 * A * C;
  if (disc < 0) return {};
  const double q = -0.5 * (B + std::copysign(std::sqrt(disc), B));
  std::vector<double> r;
  r.push_back(q / A);
  if (q != 0) r.push_back(C / q);
  return r;
}

Point cubic_at(const std::array<Point, 4>& p, double t) {
  const double u = 1 - t;
  return p[0] * (u * u * u) + p[1] * (3 * u * u * t) + p[2] * (3 * u * t * t) + p[3] * (t * t * t);
}

}  // namespace

std::vector<std::pair<double, double>> cubic_line_intersections(const std::array<Point, 4>& p, Point a,
                                                                Point b) {
  const Point dir = b - a;
  const double dir2 = dot(dir, dir);
  if (!(dir2 > 0) || !std::isfinite(dir2)) return {};
  for (const Point& q : p) {
    if (!is_finite(q)) return {};
  }
  // Signed distance (times |dir|) of the curve from the line, as a cubic
  // polynomial c3·t³ + c2·t² + c1·t + c0.
  const Point n{-dir.y, dir.x};
  const double d0 = dot(p[0] - a, n);
  const double d1 = dot(p[1] - a, n);
  const double d2 = dot(p[2] - a, n);
  const double d3 = dot(p[3] - a, n);
  const double c0 = d0;
  const double c1 = 3 * (d1 - d0);
  const double c2 = 3 * (d2 - 2 * d1 + d0);
  const double c3 = d3 - 3 * d2 + 3 * d1 - d0;
  auto f = [&](double t) { return ((c3 * t + c2) * t + c1) * t + c0; };

  // What counts as zero: a tiny fraction of the curve's reach from the line.
  const double scale = std::max({std::fabs(d0), std::fabs(d1), std::fabs(d2), std::fabs(d3)});
  const double reach = std::sqrt(dir2) *
                       std::max({length(p[1] - p[0]), length(p[2] - p[0]),
                                 length(p[3] - p[0]), 1e-300});
  const double eps = 1e-12 * std::max(scale, reach);
  if (scale <= eps) return {};  // the curve lies on the line

  // Split 0..1 at the extrema of the distance; every root is either a sign
  // change inside a monotone piece or an extremum touching the line.
  std::vector<double> cuts{0.0, 1.0};
  std::vector<double> touch;
  for (double t : quadratic_roots(3 * c3, 2 * c2, c1)) {
    if (t > 0 && t < 1) {
      cuts.push_back(t);
      if (std::fabs(f(t)) <= eps) touch.push_back(t);
    }
  }
  std::sort(cuts.begin(), cuts.end());

  std::vector<double> roots = touch;
  for (double t : {0.0, 1.0}) {
    if (std::fabs(f(t)) <= eps) roots.push_back(t);
  }
  for (std::size_t i = 1; i < cuts.size(); ++i) {
    double lo = cuts[i - 1];
    double hi = cuts[i];
    double flo = f(lo);
    const double fhi = f(hi);
    if (std::fabs(flo) <= eps || std::fabs(fhi) <= eps || (flo < 0) == (fhi < 0)) continue;
    for (int k = 0; k < 200 && hi - lo > 1e-16; ++k) {
      const double mid = 0.5 * (lo + hi);
      const double fm = f(mid);
      if ((fm < 0) == (flo < 0)) {
        lo = mid;
        flo = fm;
      } else {
        hi = mid;
      }
    }
    roots.push_back(0.5 * (lo + hi));
  }
  std::sort(roots.begin(), roots.end());

  std::vector<std::pair<double, double>> out;
  for (double t : roots) {
    const double s = dot(cubic_at(p, t) - a, dir) / dir2;
    out.emplace_back(t, s);
  }
  return out;
}

std::vector<double> cubic_cut_params(const std::array<Point, 4>& cubic, const CutLine& cut) {
  // The root finder is accurate to about 1e-12; a crossing exactly on a
  // boundary must not be lost to rounding.
  constexpr double kSlack = 1e-12;
  std::vector<double> kept;
  for (const auto& [t, s] : cubic_line_intersections(cubic, cut.from, cut.to)) {
    if (s >= -kSlack && s <= 1 + kSlack && t >= 0.01 - kSlack && t <= 0.99 + kSlack) kept.push_back(t);
  }
  std::sort(kept.begin(), kept.end());
  std::vector<double> out;
  for (double t : kept) {
    if (out.empty() || std::fabs(t - out.back()) >= 0.000001) out.push_back(t);
  }
  return out;
}

}  // namespace sketvane::geom
