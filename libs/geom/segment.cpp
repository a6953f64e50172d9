#include "geom/segment.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <initializer_list>
#include <utility>

namespace sketvane::geom {
namespace {

bool finite_all(std::initializer_list<Point> pts) {
  for (Point p : pts) {
    if (!is_finite(p)) return false;
  }
  return true;
}

// Roots of a·t² + b·t + c = 0 strictly inside (0, 1), ascending.
int roots_in_unit(double a, double b, double c, std::array<double, 2>& out) {
  int n = 0;
  auto keep = [&](double t) {
    if (std::isfinite(t) && t > 0.0 && t < 1.0) out[n++] = t;
  };
  const double scale = std::max(std::fabs(b), std::fabs(c));
  if (std::fabs(a) <= 1e-12 * scale || a == 0.0) {
    if (b != 0.0) keep(-c / b);
  } else {
    const double disc = b * b - 4.0 * a * c;
    if (disc < 0.0) return 0;
    const double sq = std::sqrt(disc);
    const double q = -0.5 * (b + (b < 0.0 ? -sq : sq));
    keep(q / a);
    if (q != 0.0) keep(c / q);
  }
  if (n == 2) {
    if (out[0] > out[1]) std::swap(out[0], out[1]);
    if (out[0] == out[1]) n = 1;
  }
  return n;
}

// Parameters in (0, 1) where one coordinate of the cubic has a turning point.
int cubic_extrema(double v0, double v1, double v2, double v3, std::array<double, 2>& out) {
  // The turning points do not move when every value is scaled, so the values
  // are first brought near 1 by a power of two (exact): the coefficients and
  // the discriminant below then stay finite for any finite input, where
  // values past about 1e154 made the discriminant overflow and the turning
  // points of such a curve were lost from its bounds.
  const double largest = std::max({std::fabs(v0), std::fabs(v1), std::fabs(v2), std::fabs(v3)});
  if (largest > 0.0 && std::isfinite(largest)) {
    int exponent = 0;
    (void)std::frexp(largest, &exponent);
    v0 = std::ldexp(v0, -exponent);
    v1 = std::ldexp(v1, -exponent);
    v2 = std::ldexp(v2, -exponent);
    v3 = std::ldexp(v3, -exponent);
  }
  const double a = -v0 + 3.0 * v1 - 3.0 * v2 + v3;
  const double b = 2.0 * (v0 - 2.0 * v1 + v2);
  const double c = v1 - v0;
  return roots_in_unit(a, b, c, out);
}

int crossing_direction(double ya, double yb, double py) {
  if (ya < yb) return (ya <= py && py < yb) ? 1 : 0;
  if (ya > yb) return (yb <= py && py < ya) ? -1 : 0;
  return 0;
}

int winding_line(const LineSegment& l, Point p) {
  const int dir = crossing_direction(l.p0.y, l.p1.y, p.y);
  if (dir == 0) return 0;
  const double t = (p.y - l.p0.y) / (l.p1.y - l.p0.y);
  const double x = l.p0.x + t * (l.p1.x - l.p0.x);
  return x > p.x ? dir : 0;
}

int winding_cubic(const CubicSegment& c, Point p) {
  if (!finite_all({c.p0, c.p1, c.p2, c.p3}) || !is_finite(p)) return 0;
  const double ymin = std::min({c.p0.y, c.p1.y, c.p2.y, c.p3.y});
  const double ymax = std::max({c.p0.y, c.p1.y, c.p2.y, c.p3.y});
  if (p.y < ymin || p.y > ymax) return 0;
  const double xmax = std::max({c.p0.x, c.p1.x, c.p2.x, c.p3.x});
  if (p.x >= xmax) return 0;
  const double xmin = std::min({c.p0.x, c.p1.x, c.p2.x, c.p3.x});
  if (p.x < xmin) return crossing_direction(c.p0.y, c.p3.y, p.y);

  // Cut the curve into pieces that are monotone in y; each crosses the ray
  // at most once. A turning point's y is computed once and shared by both
  // pieces so the half-open rule stays consistent.
  std::array<double, 2> ext{};
  const int n = cubic_extrema(c.p0.y, c.p1.y, c.p2.y, c.p3.y, ext);
  std::array<double, 4> ts{0.0, 0.0, 0.0, 0.0};
  std::array<double, 4> ys{c.p0.y, 0.0, 0.0, 0.0};
  int m = 1;
  for (int i = 0; i < n; ++i) {
    ts[m] = ext[i];
    ys[m] = c.eval(ext[i]).y;
    ++m;
  }
  ts[m] = 1.0;
  ys[m] = c.p3.y;
  int total = 0;
  for (int i = 0; i < m; ++i) {
    const int dir = crossing_direction(ys[i], ys[i + 1], p.y);
    if (dir == 0) continue;
    double lo = ts[i];
    double hi = ts[i + 1];
    const bool rising = ys[i] < ys[i + 1];
    for (int it = 0; it < 64 && hi - lo > 1e-16; ++it) {
      const double mid = 0.5 * (lo + hi);
      const double y = c.eval(mid).y;
      if ((y < p.y) == rising) lo = mid;
      else hi = mid;
    }
    if (c.eval(0.5 * (lo + hi)).x > p.x) total += dir;
  }
  return total;
}

double area_of(const PathSegment& seg) {
  if (const auto* l = std::get_if<LineSegment>(&seg)) {
    return 0.5 * (l->p0.x * l->p1.y - l->p1.x * l->p0.y);
  }
  const CubicSegment c = std::holds_alternative<QuadSegment>(seg)
                             ? to_cubic(std::get<QuadSegment>(seg))
                             : std::get<CubicSegment>(seg);
  const Point p0 = c.p0, p1 = c.p1, p2 = c.p2, p3 = c.p3;
  return (p0.x * (6.0 * p1.y + 3.0 * p2.y + p3.y) +
          3.0 * (p1.x * (-2.0 * p0.y + p2.y + p3.y) - p2.x * (p0.y + p1.y - 2.0 * p3.y)) -
          p3.x * (p0.y + 3.0 * p1.y + 6.0 * p2.y)) /
         20.0;
}

Bounds cubic_box(const CubicSegment& c) {
  Bounds b{c.p0.x, c.p0.y, c.p0.x, c.p0.y};
  b = b.including(c.p3);
  std::array<double, 2> ts{};
  int n = cubic_extrema(c.p0.x, c.p1.x, c.p2.x, c.p3.x, ts);
  for (int i = 0; i < n; ++i) b = b.including(c.eval(ts[i]));
  n = cubic_extrema(c.p0.y, c.p1.y, c.p2.y, c.p3.y, ts);
  for (int i = 0; i < n; ++i) b = b.including(c.eval(ts[i]));
  return b;
}

double dist_sq(Point p, Point q) { return dot(p - q, p - q); }

// Squared distance from p to the box of the control points: a lower bound
// for the distance to the curve they span.
double box_dist_sq(const CubicSegment& c, Point p) {
  const double x0 = std::min({c.p0.x, c.p1.x, c.p2.x, c.p3.x});
  const double x1 = std::max({c.p0.x, c.p1.x, c.p2.x, c.p3.x});
  const double y0 = std::min({c.p0.y, c.p1.y, c.p2.y, c.p3.y});
  const double y1 = std::max({c.p0.y, c.p1.y, c.p2.y, c.p3.y});
  const double dx = p.x < x0 ? x0 - p.x : (p.x > x1 ? p.x - x1 : 0.0);
  const double dy = p.y < y0 ? y0 - p.y : (p.y > y1 ? p.y - y1 : 0.0);
  return dx * dx + dy * dy;
}

// How far the curve can stray from the straight line between its ends taken
// at the same parameter: max|B''| / 8.
double flatness(const CubicSegment& c) {
  return 0.75 * std::max(length(c.p0 - 2.0 * c.p1 + c.p2), length(c.p1 - 2.0 * c.p2 + c.p3));
}

double extent(const CubicSegment& c) {
  return length(c.p1 - c.p0) + length(c.p2 - c.p1) + length(c.p3 - c.p2);
}

Nearest nearest_cubic(const CubicSegment& c, Point p, double accuracy) {
  Nearest best{0.0, dist_sq(c.p0, p)};
  const double d1 = dist_sq(c.p3, p);
  if (d1 < best.distance_sq) best = {1.0, d1};
  if (!finite_all({c.p0, c.p1, c.p2, c.p3}) || !is_finite(p)) return best;
  const double floor = 1e-12 * (1.0 + extent(c));
  const double acc = (accuracy > floor) ? accuracy : floor;

  struct Piece {
    CubicSegment c;
    double t0, t1;
    int depth;
  };
  std::vector<Piece> stack;
  stack.push_back({c, 0.0, 1.0, 0});
  // Near the largest numbers the squared distances overflow and prune
  // nothing, and the flatness can come out as NaN: without a bound such a
  // curve is cut down to every piece of the deepest level, which never
  // ends. A piece that cannot be measured is taken as flat, and after a
  // number of pieces that ordinary curves never reach the rest are too.
  constexpr std::size_t kMostPieces = std::size_t{1} << 14;
  std::size_t pieces = 0;
  while (!stack.empty()) {
    const Piece piece = stack.back();
    stack.pop_back();
    if (!(box_dist_sq(piece.c, p) < best.distance_sq)) continue;
    if (!(flatness(piece.c) > 0.5 * acc) || piece.depth >= 48 || ++pieces > kMostPieces) {
      const Point chord = piece.c.p3 - piece.c.p0;
      const double len2 = dot(chord, chord);
      double s = len2 > 0.0 ? dot(p - piece.c.p0, chord) / len2 : 0.5;
      s = std::clamp(s, 0.0, 1.0);
      const double t = piece.t0 + s * (piece.t1 - piece.t0);
      const double d = dist_sq(c.eval(t), p);
      if (d < best.distance_sq) best = {t, d};
      continue;
    }
    const double tm = 0.5 * (piece.t0 + piece.t1);
    Piece left{piece.c.subsegment(0.0, 0.5), piece.t0, tm, piece.depth + 1};
    Piece right{piece.c.subsegment(0.5, 1.0), tm, piece.t1, piece.depth + 1};
    // The nearer half goes last so it is searched first.
    if (box_dist_sq(left.c, p) < box_dist_sq(right.c, p)) std::swap(left, right);
    stack.push_back(left);
    stack.push_back(right);
  }
  return best;
}

// Five-point Gauss–Legendre rule for the speed |B'(t)| over [a, b].
double gauss_length(const CubicSegment& c, double a, double b) {
  static constexpr double kX[] = {0.0, -0.5384693101056831, 0.5384693101056831,
                                  -0.9061798459386640, 0.9061798459386640};
  static constexpr double kW[] = {0.5688888888888889, 0.4786286704993665, 0.4786286704993665,
                                  0.2369268850561891, 0.2369268850561891};
  const double half = 0.5 * (b - a);
  const double mid = 0.5 * (a + b);
  double sum = 0.0;
  for (int i = 0; i < 5; ++i) sum += kW[i] * length(c.derivative(mid + half * kX[i]));
  return sum * half;
}

double adaptive_length(const CubicSegment& c, double a, double b, double whole, double acc,
                       int depth) {
  const double m = 0.5 * (a + b);
  const double left = gauss_length(c, a, m);
  const double right = gauss_length(c, m, b);
  const double sum = left + right;
  if (!std::isfinite(sum)) return sum;
  if (depth >= 30 || std::fabs(sum - whole) <= acc) return sum;
  return adaptive_length(c, a, m, left, 0.5 * acc, depth + 1) +
         adaptive_length(c, m, b, right, 0.5 * acc, depth + 1);
}

double usable_accuracy(const CubicSegment& c, double accuracy) {
  const double floor = 1e-13 * (1.0 + extent(c));
  return accuracy > floor ? accuracy : floor;
}

// Arc length over [a, b] of the curve's parameter range.
double length_between(const CubicSegment& c, double a, double b, double acc) {
  if (b <= a) return 0.0;
  return adaptive_length(c, a, b, gauss_length(c, a, b), acc, 0);
}

}  // namespace

Point QuadSegment::eval(double t) const {
  const double mt = 1.0 - t;
  return p0 * (mt * mt) + p1 * (2.0 * mt * t) + p2 * (t * t);
}

Point QuadSegment::derivative(double t) const {
  return (p1 - p0) * (2.0 * (1.0 - t)) + (p2 - p1) * (2.0 * t);
}

QuadSegment QuadSegment::subsegment(double t0, double t1) const {
  const Point a = eval(t0);
  const Point b = eval(t1);
  return {a, a + derivative(t0) * (0.5 * (t1 - t0)), b};
}

Point CubicSegment::eval(double t) const {
  const double mt = 1.0 - t;
  return p0 * (mt * mt * mt) + p1 * (3.0 * mt * mt * t) + p2 * (3.0 * mt * t * t) +
         p3 * (t * t * t);
}

Point CubicSegment::derivative(double t) const {
  const double mt = 1.0 - t;
  return ((p1 - p0) * (mt * mt) + (p2 - p1) * (2.0 * mt * t) + (p3 - p2) * (t * t)) * 3.0;
}

CubicSegment CubicSegment::subsegment(double t0, double t1) const {
  const Point a = t0 == 0.0 ? p0 : (t0 == 1.0 ? p3 : eval(t0));
  const Point b = t1 == 0.0 ? p0 : (t1 == 1.0 ? p3 : eval(t1));
  const double k = (t1 - t0) / 3.0;
  return {a, a + derivative(t0) * k, b - derivative(t1) * k, b};
}

CubicSegment to_cubic(const QuadSegment& q) {
  return {q.p0, q.p0 + (q.p1 - q.p0) * (2.0 / 3.0), q.p2 + (q.p1 - q.p2) * (2.0 / 3.0), q.p2};
}

CubicSegment to_cubic(const LineSegment& l) {
  return {l.p0, lerp(l.p0, l.p1, 1.0 / 3.0), lerp(l.p0, l.p1, 2.0 / 3.0), l.p1};
}

Point eval(const PathSegment& seg, double t) {
  return std::visit([t](const auto& s) { return s.eval(t); }, seg);
}

Point start_point(const PathSegment& seg) {
  return std::visit([](const auto& s) { return s.p0; }, seg);
}

Point end_point(const PathSegment& seg) {
  switch (seg.index()) {
    case 0: return std::get<LineSegment>(seg).p1;
    case 1: return std::get<QuadSegment>(seg).p2;
    default: return std::get<CubicSegment>(seg).p3;
  }
}

std::vector<PathSegment> path_segments(const BezierPath& path) {
  std::vector<PathSegment> out;
  for_each_segment(path, [&](const PathSegment& s) { out.push_back(s); });
  return out;
}

int winding(const PathSegment& seg, Point p) {
  switch (seg.index()) {
    case 0: return winding_line(std::get<LineSegment>(seg), p);
    case 1: return winding_cubic(to_cubic(std::get<QuadSegment>(seg)), p);
    default: return winding_cubic(std::get<CubicSegment>(seg), p);
  }
}

int winding_number(const BezierPath& path, Point p) {
  int total = 0;
  for_each_segment(path, [&](const PathSegment& s) { total += winding(s, p); }, OpenSubpaths::Closed);
  return total;
}

double signed_area(const BezierPath& path) {
  double total = 0.0;
  for_each_segment(path, [&](const PathSegment& s) { total += area_of(s); }, OpenSubpaths::Closed);
  return total;
}

Bounds bounding_box(const PathSegment& seg) {
  switch (seg.index()) {
    case 0: {
      const LineSegment& l = std::get<LineSegment>(seg);
      return Bounds{l.p0.x, l.p0.y, l.p0.x, l.p0.y}.including(l.p1);
    }
    case 1: return cubic_box(to_cubic(std::get<QuadSegment>(seg)));
    default: return cubic_box(std::get<CubicSegment>(seg));
  }
}

std::optional<Bounds> path_bounding_box(const BezierPath& path) {
  std::optional<Bounds> out;
  for_each_segment(path, [&](const PathSegment& s) { out = unite(out, bounding_box(s)); });
  return out;
}

Nearest nearest(const PathSegment& seg, Point p, double accuracy) {
  switch (seg.index()) {
    case 0: {
      const LineSegment& l = std::get<LineSegment>(seg);
      const Point d = l.p1 - l.p0;
      const double len2 = dot(d, d);
      double t = len2 > 0.0 ? dot(p - l.p0, d) / len2 : 0.0;
      t = std::isfinite(t) ? std::clamp(t, 0.0, 1.0) : 0.0;
      return {t, dist_sq(l.eval(t), p)};
    }
    case 1: return nearest_cubic(to_cubic(std::get<QuadSegment>(seg)), p, accuracy);
    default: return nearest_cubic(std::get<CubicSegment>(seg), p, accuracy);
  }
}

double arc_length(const CubicSegment& c, double accuracy) {
  return length_between(c, 0.0, 1.0, usable_accuracy(c, accuracy));
}

double arc_length(const PathSegment& seg, double accuracy) {
  switch (seg.index()) {
    case 0: {
      const LineSegment& l = std::get<LineSegment>(seg);
      return distance(l.p0, l.p1);
    }
    case 1: return arc_length(to_cubic(std::get<QuadSegment>(seg)), accuracy);
    default: return arc_length(std::get<CubicSegment>(seg), accuracy);
  }
}

double inv_arc_length(const CubicSegment& c, double target, double accuracy) {
  if (!(target > 0.0)) return 0.0;
  const double acc = usable_accuracy(c, accuracy);
  const double total = length_between(c, 0.0, 1.0, 0.25 * acc);
  if (!std::isfinite(total) || target >= total) return 1.0;
  // Safeguarded Newton on L(t) − target: L' is the speed |B'(t)|, and the
  // bracket [lo, hi] falls back to bisection where Newton would leave it.
  double lo = 0.0;
  double hi = 1.0;
  double t = target / total;
  for (int it = 0; it < 100; ++it) {
    const double g = length_between(c, 0.0, t, 0.25 * acc) - target;
    if (std::fabs(g) <= acc) return t;
    if (g < 0.0) lo = t;
    else hi = t;
    if (hi - lo <= 1e-15) return t;
    const double speed = length(c.derivative(t));
    double next = speed > 0.0 ? t - g / speed : lo;
    if (!(next > lo && next < hi)) next = 0.5 * (lo + hi);
    t = next;
  }
  return t;
}

}  // namespace sketvane::geom
