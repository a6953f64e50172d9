/*
 * Builds outlines of lines and cubic curves for rounded rectangles, whole or partial ellipses and
 * rounded polygons, and computes star vertices. Rectangles and ellipses are laid out from (0, 0),
 * and their arcs go through append_arc, which asks arc_piece_count how many cubics the tolerance
 * needs. append_arc adds curves only, so the caller must first bring the path to the arc's
 * starting point. The rectangle, ellipse and star functions take a non-finite size as zero, and no
 * state is kept between calls.
 */
#include "geom/shapes.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace sketvane::geom {
namespace {

constexpr double kPi = std::numbers::pi;
constexpr std::size_t kMaxArcPieces = 1024;

double finite_or(double v, double fallback) { return std::isfinite(v) ? v : fallback; }

// Largest distance between a unit circular arc of angle phi and its cubic
// approximation with handles 4/3·tan(phi/4).
double unit_arc_error(double phi) {
  // For a quarter turn this gives about 0.000273, so a single cubic strays about 0.027 from a
  // quarter circle of radius 100.
  const double s = std::sin(phi / 4.0);
  const double c = std::cos(phi / 4.0);
  return 2.0 * std::pow(s, 6) / (27.0 * c * c);
}

double deg_to_rad(double deg) { return deg * kPi / 180.0; }

}  // namespace

// Returns 0 for a zero or non-finite sweep, otherwise 1 to kMaxArcPieces. The larger radius sets
// the error, which makes the count serve both axes of an ellipse.
std::size_t arc_piece_count(double rx, double ry, double sweep, double tolerance) {
  const double span = std::fabs(sweep);
  if (!std::isfinite(span) || span == 0.0) return 0;
  // No piece spans more than a quarter turn until the cap is reached. The small subtraction keeps
  // a sweep of π/2 plus rounding noise at one piece instead of two.
  const double quarter = std::ceil(span / (kPi / 2.0) - 1e-12);
  std::size_t n = static_cast<std::size_t>(std::clamp(quarter, 1.0, double(kMaxArcPieces)));
  const double r = std::max(std::fabs(finite_or(rx, 0.0)), std::fabs(finite_or(ry, 0.0)));
  if (r == 0.0 || !(tolerance > 0.0)) return n;
  // The error shrinks with the sixth power of the piece's angle: start from
  // that estimate and step up until the exact bound holds.
  const double phi = 4.0 * std::pow(27.0 * tolerance / (2.0 * r), 1.0 / 6.0);
  // A full turn at radius 100 and tolerance 0.01 gives phi ≈ 1.33 and an estimate of 5. The exact
  // error is then about 0.007, so the loop below adds nothing.
  const double estimate = std::ceil(span / phi);
  // Tested before the cast, because a tiny phi can make the estimate infinite or too large for an
  // integer.
  if (estimate >= double(kMaxArcPieces)) return kMaxArcPieces;
  n = std::max(n, static_cast<std::size_t>(estimate));
  while (n < kMaxArcPieces && r * unit_arc_error(span / double(n)) > tolerance) ++n;
  return n;
}

// With a zero or non-finite sweep nothing is added, not even a step to `end`. A negative sweep
// makes both step and k negative, which turns the handles round with the direction of travel.
void append_arc(BezierPath& path, Point centre, double rx, double ry, double start,
                double sweep, double tolerance, std::optional<Point> end) {
  const std::size_t n = arc_piece_count(rx, ry, sweep, tolerance);
  if (n == 0) return;
  auto on = [&](double t) { return Point{centre.x + rx * std::cos(t), centre.y + ry * std::sin(t)}; };
  auto tangent = [&](double t) { return Point{-rx * std::sin(t), ry * std::cos(t)}; };
  const double step = sweep / double(n);
  const double k = 4.0 / 3.0 * std::tan(step / 4.0);
  for (std::size_t i = 0; i < n; ++i) {
    const double a = start + step * double(i);
    // The last angle is taken straight from start + sweep, so rounding in step does not build up
    // at the arc's end.
    const double b = i + 1 == n ? start + sweep : a + step;
    const Point p0 = on(a);
    // Callers pass `end` when the next element must begin at exactly that point; a recomputed
    // cosine or sine could miss it by a rounding error.
    const Point p3 = (i + 1 == n && end) ? *end : on(b);
    path.curve_to(p0 + tangent(a) * k, p3 - tangent(b) * k, p3);
  }
}

CornerParams smooth_corner_params(double radius, double smoothing, double budget) {
  double r = std::isnan(radius) ? 0.0 : std::max(radius, 0.0);
  if (r <= 0.0) return {};
  // A corner takes (1 + smoothing) · r along each edge. When that exceeds the budget, smoothing
  // gives way before the radius: radius 40, smoothing 0.6 and budget 50 would need 64, so
  // smoothing drops to 0.25 and the radius stays 40.
  if (r * (1.0 + smoothing) > budget) {
    smoothing = std::min(smoothing, std::max(0.0, budget / r - 1.0));
  }
  r = std::min(r, budget);
  const double p = std::min((1.0 + smoothing) * r, budget);
  const double arc_measure = 90.0 * (1.0 - smoothing);
  // The chord of the remaining arc measured along one edge. At smoothing 0 it equals r, and at
  // smoothing 1 the arc has shrunk to nothing.
  const double arc_section = std::sin(deg_to_rad(arc_measure / 2.0)) * r * std::numbers::sqrt2;
  const double alpha = (90.0 - arc_measure) / 2.0;
  const double q = r * std::tan(deg_to_rad(alpha / 2.0));
  const double beta = 45.0 * smoothing;
  const double c = q * std::cos(deg_to_rad(beta));
  const double d = c * std::tan(deg_to_rad(beta));
  // The lengths 2b, b, c, d and arc_section must add up to p, which fixes b. The floor at 0
  // absorbs a slightly negative remainder from rounding.
  const double b = std::max(0.0, (p - arc_section - c - d) / 3.0);
  return {r, p, 2.0 * b, b, c, d};
}

BezierPath rounded_rect_path(double width, double height, const std::array<double, 4>& radii,
                             double smoothing) {
  const double w = std::isfinite(width) ? std::max(width, 0.0) : 0.0;
  const double h = (std::isfinite(height) && height > 0.0) ? height : 0.0;
  BezierPath path;
  if (w <= 0.0 && h <= 0.0) return path;
  const double s = std::isfinite(smoothing) ? std::clamp(smoothing, 0.0, 1.0) : 0.0;
  // Half the shorter side per corner keeps two corners on one edge from overlapping: in a 100 by
  // 40 box a radius of 50 becomes 20. If one side is zero, all radii become 0 and the sharp branch
  // returns a flat rectangle.
  const double budget = std::min(w, h) / 2.0;
  std::array<double, 4> r{};
  for (std::size_t i = 0; i < 4; ++i) {
    r[i] = std::isfinite(radii[i]) ? std::clamp(radii[i], 0.0, budget) : 0.0;
  }
  if (r == std::array<double, 4>{0.0, 0.0, 0.0, 0.0}) {
    path.move_to({0, 0});
    path.line_to({w, 0});
    path.line_to({w, h});
    path.line_to({0, h});
    path.close_path();
    return path;
  }

  // k is the sharp corner point, and in and out are the unit directions of travel towards it and
  // away from it. One loop body can thus draw all four corners.
  struct Corner {
    Point k, in, out;
    double radius;
  };
  const Corner corners[] = {
      {{w, 0}, {1, 0}, {0, 1}, r[1]},
      {{w, h}, {0, 1}, {-1, 0}, r[2]},
      {{0, h}, {-1, 0}, {0, -1}, r[3]},
      {{0, 0}, {0, -1}, {1, 0}, r[0]},
  };
  // The walk starts where the (0, 0) corner ends on the top edge. That corner comes last in the
  // table, so its final point meets this one.
  Point cur{smooth_corner_params(r[0], s, budget).p, 0.0};
  path.move_to(cur);
  // Straight runs of zero length (where two corners meet, or after an arc
  // that already ends there) are left out rather than drawn as degenerate
  // segments.
  auto line = [&](Point p) {
    if (p == cur) return;
    path.line_to(p);
    cur = p;
  };
  for (const Corner& corner : corners) {
    const CornerParams cp = smooth_corner_params(corner.radius, s, budget);
    const Point K = corner.k;
    if (!(cp.radius > 0.0)) {
      line(K);
      continue;
    }
    const double straight = cp.p - cp.a - cp.b - cp.c;
    const bool transition = cp.a + cp.b + cp.c > 1e-9;
    // p1 and p2 are the ends of the circular part, mirror images across the corner's diagonal.
    const Point p1 = K - corner.in * straight + corner.out * cp.d;
    const Point p2 = K - corner.in * cp.d + corner.out * straight;
    line(K - corner.in * cp.p);
    if (transition) {
      path.curve_to(K - corner.in * (cp.p - cp.a), K - corner.in * (cp.p - cp.a - cp.b), p1);
      cur = p1;
    }
    const Point m = K - corner.in * cp.radius + corner.out * cp.radius;
    const double start = std::atan2(p1.y - m.y, p1.x - m.x);
    double sweep = std::atan2(p2.y - m.y, p2.x - m.x) - start;
    // atan2 jumps at ±π, so the difference is brought back to the short way round. At the (0, 0)
    // corner without smoothing, going from 180° to −90° gives −270°, which becomes +90°.
    if (sweep > kPi) sweep -= 2.0 * kPi;
    if (sweep <= -kPi) sweep += 2.0 * kPi;
    // At full smoothing p1 and p2 coincide and the two transition curves join directly.
    if (std::fabs(sweep) > 1e-9) {
      append_arc(path, m, cp.radius, cp.radius, start, sweep, kShapeArcTolerance, p2);
      cur = p2;
    }
    const Point leave = K + corner.out * cp.p;
    if (transition) {
      path.curve_to(K + corner.out * (cp.p - cp.a - cp.b), K + corner.out * (cp.p - cp.a), leave);
      cur = leave;
    } else {
      line(leave);
    }
  }
  path.close_path();
  return path;
}

BezierPath ellipse_path(double width, double height, double start, double sweep, double inner) {
  const double rx = std::isfinite(width) ? std::max(width, 0.0) / 2.0 : 0.0;
  const double ry = std::isfinite(height) ? std::max(height, 0.0) / 2.0 : 0.0;
  const Point c{rx, ry};
  const double s = finite_or(start, 0.0);
  const double sw = std::clamp(finite_or(sweep, 0.0), -2.0 * kPi, 2.0 * kPi);
  const double u = std::clamp(finite_or(inner, 0.0), 0.0, 1.0);
  const double tol = kShapeArcTolerance;
  auto on = [&](double f, double t) { return Point{c.x + f * rx * std::cos(t), c.y + f * ry * std::sin(t)}; };

  BezierPath path;
  // A full turn ignores the start angle and the sign of the sweep, so the outline runs in the same
  // direction either way.
  if (std::fabs(sw) >= 2.0 * kPi - 1e-9) {
    const Point outer_start = on(1.0, 0.0);
    path.move_to(outer_start);
    append_arc(path, c, rx, ry, 0.0, 2.0 * kPi, tol, outer_start);
    path.close_path();
    if (u > 0.0) {
      // The hole runs the other way round so the non-zero rule leaves it
      // empty.
      const Point inner_start = on(u, 0.0);
      path.move_to(inner_start);
      append_arc(path, c, u * rx, u * ry, 0.0, -2.0 * kPi, tol, inner_start);
      path.close_path();
    }
    return path;
  }
  const double e = s + sw;
  path.move_to(on(1.0, s));
  const Point outer_end = on(1.0, e);
  append_arc(path, c, rx, ry, s, sw, tol, outer_end);
  // A ring slice returns along the inner arc with the sweep negated; without an inner radius the
  // slice closes through the centre.
  if (u > 0.0) {
    const Point inner_end = on(u, e);
    const Point inner_back = on(u, s);
    path.line_to(inner_end);
    append_arc(path, c, u * rx, u * ry, e, -sw, tol, inner_back);
  } else {
    path.line_to(c);
  }
  path.close_path();
  return path;
}

std::vector<Point> star_points(double width, double height, std::uint32_t count,
                               double inner_ratio) {
  const std::uint32_t n = count < 4 ? 3 : std::min<std::uint32_t>(count, 120);
  double ratio = std::isfinite(inner_ratio) ? inner_ratio : 0.0;
  ratio = std::clamp(ratio, 0.001, 1.0);
  const double rx = std::isfinite(width) ? width / 2.0 : 0.0;
  const double ry = std::isfinite(height) ? height / 2.0 : 0.0;
  std::vector<Point> out;
  out.reserve(2 * n);
  for (std::uint32_t i = 0; i < 2 * n; ++i) {
    // Angles begin at −π/2, the top with y pointing down, and outer and inner points alternate. A
    // count of 5 gives 10 points 36° apart.
    const double theta = double(i) * kPi / double(n) - kPi / 2.0;
    const double f = i % 2 == 0 ? 1.0 : ratio;
    out.push_back({rx + rx * f * std::cos(theta), ry + ry * f * std::sin(theta)});
  }
  return out;
}

BezierPath rounded_polygon_path(std::span<const Point> vertices, double radius) {
  BezierPath path;
  const std::size_t n = vertices.size();
  if (n < 2) return path;
  const double rad = (std::isfinite(radius) && radius > 0.0) ? radius : 0.0;
  if (n == 2 || rad == 0.0) {
    polygon_from_points(path, vertices);
    return path;
  }
  for (std::size_t i = 0; i < n; ++i) {
    const Point v = vertices[i];
    const Point prev = vertices[(i + n - 1) % n];
    const Point next = vertices[(i + 1) % n];
    // All four points begin at the vertex, so a corner that stays sharp still emits its curve,
    // collapsed to that point.
    Point start = v, c1 = v, c2 = v, end = v;
    const double lp = distance(prev, v);
    const double ln = distance(next, v);
    // A corner with a short (or unmeasurable) edge stays sharp.
    if (lp >= 1e-9 && ln >= 1e-9 && std::isfinite(lp) && std::isfinite(ln)) {
      const Point up = (prev - v) / lp;
      const Point un = (next - v) / ln;
      // Rounding can push the dot product just past ±1, where acos would return NaN.
      const double theta = std::acos(std::clamp(dot(up, un), -1.0, 1.0));
      if (theta >= 1e-6 && kPi - theta >= 1e-6) {
        const double tangent_dist = rad / std::tan(theta / 2.0);
        // Each corner may use at most half of its shorter edge, so neighbours cannot overlap. A
        // right angle with radius 10 and edges 12 and 20 wants 10 but gets 6, and the radius used
        // shrinks to 6 in proportion.
        const double limit = std::min(lp, ln) / 2.0;
        const double t = std::min(limit, tangent_dist);
        const double used = limit < tangent_dist ? rad * limit / tangent_dist : rad;
        const double k = 4.0 / 3.0 * std::tan((kPi - theta) / 4.0) * used;
        start = v + up * t;
        c1 = start - up * k;
        end = v + un * t;
        c2 = end - un * k;
      }
    }
    if (i == 0) path.move_to(start);
    else path.line_to(start);
    path.curve_to(c1, c2, end);
  }
  path.close_path();
  return path;
}

}  // namespace sketvane::geom
