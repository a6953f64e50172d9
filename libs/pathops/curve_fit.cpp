#include "pathops/curve_fit.hpp"

#include <algorithm>
#include <cmath>
#include <tuple>
#include <vector>

namespace sketvane::pathops {

namespace {

using geom::Point;

struct Cubic {
  Point p0, p1, p2, p3;
};

Point unit(Point v) {
  const double len = geom::length(v);
  return len > 0 ? v / len : Point{0, 0};
}

Point eval(const Cubic& c, double t) {
  const double s = 1 - t;
  return c.p0 * (s * s * s) + c.p1 * (3 * s * s * t) + c.p2 * (3 * s * t * t) + c.p3 * (t * t * t);
}
Point eval_d1(const Cubic& c, double t) {
  const double s = 1 - t;
  return (c.p1 - c.p0) * (3 * s * s) + (c.p2 - c.p1) * (6 * s * t) + (c.p3 - c.p2) * (3 * t * t);
}
Point eval_d2(const Cubic& c, double t) {
  return (c.p2 - c.p1 * 2 + c.p0) * (6 * (1 - t)) + (c.p3 - c.p2 * 2 + c.p1) * (6 * t);
}

// The cubic from pts[first] to pts[last] leaving along t0 and arriving
// along -t1 whose handle lengths minimise the squared distances at the
// parameters u (Schneider's least-squares step).
Cubic least_squares(std::span<const Point> pts, std::size_t first, std::size_t last, std::span<const double> u,
                    Point t0, Point t1) {
  const Point a = pts[first];
  const Point b = pts[last];
  double c00 = 0, c01 = 0, c11 = 0, x0 = 0, x1 = 0;
  for (std::size_t i = 0; i < u.size(); ++i) {
    const double t = u[i];
    const double s = 1 - t;
    const double b0 = s * s * s, b1 = 3 * s * s * t, b2 = 3 * s * t * t, b3 = t * t * t;
    const Point v0 = t0 * b1;
    const Point v1 = t1 * b2;
    c00 += geom::dot(v0, v0);
    c01 += geom::dot(v0, v1);
    c11 += geom::dot(v1, v1);
    const Point rest = pts[first + i] - (a * (b0 + b1) + b * (b2 + b3));
    x0 += geom::dot(v0, rest);
    x1 += geom::dot(v1, rest);
  }
  const double det = c00 * c11 - c01 * c01;
  double alpha0 = 0, alpha1 = 0;
  if (std::abs(det) > 1e-12) {
    alpha0 = (x0 * c11 - c01 * x1) / det;
    alpha1 = (c00 * x1 - c01 * x0) / det;
  }
  const double chord = geom::distance(a, b);
  const double eps = 1e-6 * chord;
  // Handles that come out backwards or vanishing fall back to a third of
  // the chord, which never overshoots wildly.
  if (!std::isfinite(alpha0) || !std::isfinite(alpha1) || alpha0 < eps || alpha1 < eps) {
    alpha0 = alpha1 = chord / 3;
  }
  return {a, a + t0 * alpha0, b + t1 * alpha1, b};
}

// The largest distance of a point from the curve at its parameter, and
// the point's index.
std::pair<double, std::size_t> worst_point(std::span<const Point> pts, std::size_t first, const Cubic& c,
                                           std::span<const double> u) {
  double worst = 0;
  std::size_t at = first + u.size() / 2;
  for (std::size_t i = 1; i + 1 < u.size(); ++i) {
    const double d = geom::distance(eval(c, u[i]), pts[first + i]);
    if (d > worst) {
      worst = d;
      at = first + i;
    }
  }
  return {worst, at};
}

// One Newton step towards each point's nearest parameter.
void reparameterise(std::span<const Point> pts, std::size_t first, const Cubic& c, std::vector<double>& u) {
  for (std::size_t i = 1; i + 1 < u.size(); ++i) {
    const Point d = eval(c, u[i]) - pts[first + i];
    const Point d1 = eval_d1(c, u[i]);
    const Point d2 = eval_d2(c, u[i]);
    const double num = geom::dot(d, d1);
    const double den = geom::dot(d1, d1) + geom::dot(d, d2);
    if (std::abs(den) < 1e-12) continue;
    const double next = u[i] - num / den;
    if (std::isfinite(next)) u[i] = std::clamp(next, 0.0, 1.0);
  }
}

std::vector<double> chord_parameters(std::span<const Point> pts, std::size_t first, std::size_t last) {
  std::vector<double> u(last - first + 1, 0.0);
  for (std::size_t i = first + 1; i <= last; ++i) u[i - first] = u[i - first - 1] + geom::distance(pts[i], pts[i - 1]);
  const double total = u.back();
  for (double& v : u) v = total > 0 ? v / total : 0;
  return u;
}

struct Piece {
  std::size_t first;
  std::size_t last;
  Point t0;  // leaving the first point
  Point t1;  // arriving at the last point, pointing back
};

void fit_run(std::span<const Point> pts, std::size_t first, std::size_t last, double accuracy,
             geom::BezierPath& out) {
  std::vector<Piece> stack{{first, last, unit(pts[first + 1] - pts[first]), unit(pts[last - 1] - pts[last])}};
  while (!stack.empty()) {
    const Piece p = stack.back();
    stack.pop_back();
    const double chord = geom::distance(pts[p.first], pts[p.last]);
    if (p.last == p.first + 1) {
      out.curve_to(pts[p.first] + p.t0 * (chord / 3), pts[p.last] + p.t1 * (chord / 3), pts[p.last]);
      continue;
    }
    std::vector<double> u = chord_parameters(pts, p.first, p.last);
    Cubic c = least_squares(pts, p.first, p.last, u, p.t0, p.t1);
    auto [worst, at] = worst_point(pts, p.first, c, u);
    // Close misses are worth a few reparameterisations before splitting.
    for (int i = 0; i < 4 && worst > accuracy && worst < 4 * accuracy; ++i) {
      reparameterise(pts, p.first, c, u);
      c = least_squares(pts, p.first, p.last, u, p.t0, p.t1);
      std::tie(worst, at) = worst_point(pts, p.first, c, u);
    }
    if (worst <= accuracy) {
      out.curve_to(c.p1, c.p2, c.p3);
      continue;
    }
    Point centre = unit(pts[at - 1] - pts[at + 1]);
    if (centre == Point{0, 0}) centre = unit(pts[at - 1] - pts[at]);
    // Right half first on the stack, so the left half is written first.
    stack.push_back({at, p.last, -centre, p.t1});
    stack.push_back({p.first, at, p.t0, centre});
  }
}

}  // namespace

geom::BezierPath fit_polyline(std::span<const Point> points, double accuracy, double angle_threshold) {
  geom::BezierPath out;
  if (!(accuracy > 0) || !std::isfinite(accuracy)) accuracy = 0.75;
  std::vector<Point> pts;
  pts.reserve(points.size());
  for (const Point& p : points) {
    if (!geom::is_finite(p)) return {};
    if (pts.empty() || pts.back() != p) pts.push_back(p);
  }
  if (pts.empty()) return out;
  out.move_to(pts.front());
  if (pts.size() == 1) return out;
  // A vertex where the stroke turns back (its inner angle below the
  // threshold) is a corner: no single smooth curve follows it.
  std::size_t start = 0;
  for (std::size_t k = 1; k + 1 < pts.size(); ++k) {
    const Point back = unit(pts[k - 1] - pts[k]);
    const Point ahead = unit(pts[k + 1] - pts[k]);
    const double inner = std::acos(std::clamp(geom::dot(back, ahead), -1.0, 1.0));
    if (inner < angle_threshold) {
      fit_run(pts, start, k, accuracy, out);
      start = k;
    }
  }
  fit_run(pts, start, pts.size() - 1, accuracy, out);
  return out;
}

}  // namespace sketvane::pathops
