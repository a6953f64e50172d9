#include "geom/flatten.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>
#include <variant>
#include <vector>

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

namespace {

// a + b, held at the largest count rather than wrapping round.
std::size_t add_counts(std::size_t a, std::size_t b) {
  constexpr std::size_t kMax = std::numeric_limits<std::size_t>::max();
  return b > kMax - a ? kMax : a + b;
}

// Hands `done` the steps of each run of elements, a run starting at each
// move (and one before the first move, if the path begins without one).
template <class Done>
void steps_by_subpath(const BezierPath& path, double tolerance, Done done) {
  std::size_t steps = 0;
  bool any = false;
  auto add = [&](std::size_t n) {
    steps = add_counts(steps, n);
    any = true;
  };
  Point start{};
  Point cur{};
  for (const PathEl& el : path.elements) {
    switch (el.index()) {
      case 0:
        if (any) done(steps);
        steps = 0;
        start = cur = std::get<MoveTo>(el).p;
        add(1);
        break;
      case 1:
        cur = std::get<LineTo>(el).p;
        add(1);
        break;
      case 2: {
        const QuadTo& q = std::get<QuadTo>(el);
        add(flatten_steps(QuadSegment{cur, q.c, q.p}, tolerance));
        cur = q.p;
        break;
      }
      case 3: {
        const CurveTo& c = std::get<CurveTo>(el);
        add(flatten_steps(CubicSegment{cur, c.c1, c.c2, c.p}, tolerance));
        cur = c.p;
        break;
      }
      default:
        cur = start;
        add(1);
        break;
    }
  }
  if (any) done(steps);
}

}  // namespace

std::size_t flatten_step_count(const BezierPath& path, double tolerance) {
  std::size_t steps = 0;
  steps_by_subpath(path, tolerance, [&](std::size_t n) { steps = add_counts(steps, n); });
  return steps;
}

void Polyline::push_point(Point p) {
  if (points.empty()) {
    points.push_back(p);
    lengths.push_back(0.0);
    return;
  }
  const double d = distance(points.back(), p);
  if (d <= 1e-9) return;
  points.push_back(p);
  lengths.push_back(lengths.back() + d);
}

void finish_polyline(Polyline& current, std::vector<Polyline>& out) {
  if (current.points.size() >= 2) out.push_back(std::move(current));
  current = Polyline{};
}

namespace {

// The polylines of a usable path, flattened within `tolerance`; the caller
// has bounded the work.
std::vector<Polyline> polylines_of(const BezierPath& path, double tolerance) {
  // A long subpath's polyline takes the room for its points once: grown a
  // point at a time, it went through every size on the way and held each
  // copy in turn, megabytes for a path of 10^5 curves. The room is what the
  // steps give at most; short subpaths grow as they go.
  constexpr std::size_t kRoomAtOnce = 4096;
  struct LongRun {
    std::size_t move;  // the how-manieth move starts it
    std::size_t steps;
  };
  std::vector<LongRun> long_runs;
  // The run before the first move, if any, has no move of its own: it is
  // counted as the move before the first, which the next count turns to 0.
  constexpr std::size_t kBeforeFirstMove = std::numeric_limits<std::size_t>::max();
  const bool starts_with_move =
      !path.elements.empty() && std::holds_alternative<MoveTo>(path.elements.front());
  std::size_t move = starts_with_move ? 0 : kBeforeFirstMove;
  steps_by_subpath(path, tolerance, [&](std::size_t n) {
    if (move != kBeforeFirstMove && n >= kRoomAtOnce) long_runs.push_back({move, n});
    ++move;
  });
  std::size_t moves = 0;
  std::size_t next_long = 0;
  std::vector<Polyline> out;
  Polyline current;
  Point cur{0, 0};
  Point start{0, 0};
  flatten(path, tolerance, [&](const PathEl& el) {
    switch (el.index()) {
      case 0:
        finish_polyline(current, out);
        start = cur = std::get<MoveTo>(el).p;
        if (next_long < long_runs.size() && long_runs[next_long].move == moves) {
          current.points.reserve(long_runs[next_long].steps + 1);
          current.lengths.reserve(long_runs[next_long].steps + 1);
          ++next_long;
        }
        ++moves;
        current.push_point(cur);
        break;
      case 1:
        // A line without a move before it starts where the pen is.
        if (current.points.empty()) current.push_point(cur);
        cur = std::get<LineTo>(el).p;
        current.push_point(cur);
        break;
      default:
        current.push_point(start);
        current.closed = current.points.size() > 2;
        finish_polyline(current, out);
        cur = start;
        break;
    }
    return true;
  });
  finish_polyline(current, out);
  return out;
}

}  // namespace

std::optional<std::vector<Polyline>> flatten_path(const BezierPath& path) {
  return flatten_path_within(path, kFlattenStepBudget);
}

std::optional<std::vector<Polyline>> flatten_path_within(const BezierPath& path, std::size_t budget) {
  // The element count is a cheap lower bound of the steps.
  if (!all_finite(path) || path.elements.size() > budget) return std::nullopt;
  if (flatten_step_count(path, kFlattenTolerance) > budget) return std::nullopt;
  return polylines_of(path, kFlattenTolerance);
}

std::optional<double> tolerance_within(const BezierPath& path, std::size_t budget, double tolerance) {
  if (path.elements.size() > budget || !(tolerance > 0)) return std::nullopt;
  // Steps per curve fall with the square root of the tolerance, so the
  // tolerance grows by the square of the excess (at least doubling) until
  // the path fits; past the largest finite tolerance every curve is one step.
  for (int round = 0; round < 64 && std::isfinite(tolerance); ++round) {
    const std::size_t steps = flatten_step_count(path, tolerance);
    if (steps <= budget) return tolerance;
    const double excess = static_cast<double>(steps) / static_cast<double>(std::max<std::size_t>(budget, 1));
    tolerance *= std::max(2.0, excess * excess);
  }
  const double coarsest = std::numeric_limits<double>::max();
  if (flatten_step_count(path, coarsest) <= budget) return coarsest;
  return std::nullopt;
}

std::optional<std::vector<Polyline>> flatten_path_coarsened(const BezierPath& path, std::size_t budget) {
  if (!all_finite(path)) return std::nullopt;
  const std::optional<double> tolerance = tolerance_within(path, budget, kFlattenTolerance);
  if (!tolerance) return std::nullopt;
  return polylines_of(path, *tolerance);
}

std::optional<PointNormal> point_at_fraction(const Polyline& polyline, double fraction) {
  const auto& pts = polyline.points;
  const auto& len = polyline.lengths;
  if (len.empty() || !std::isfinite(fraction) || pts.size() < 2 || len.size() != pts.size()) {
    return std::nullopt;
  }
  const double total = len.back();
  if (!(total > 1e-9)) return std::nullopt;

  const double target = std::clamp(fraction, 0.0, 1.0) * total;
  // The first point whose length exceeds the target ends the segment; a target
  // exactly at a vertex uses the segment starting there.
  std::size_t i = static_cast<std::size_t>(std::upper_bound(len.begin(), len.end(), target) - len.begin());
  i = std::clamp<std::size_t>(i, 1, pts.size() - 1);
  const double l0 = len[i - 1];
  const double l1 = len[i];
  double t = 0.0;
  if (l1 - l0 > 1e-12) t = std::clamp((target - l0) / (l1 - l0), 0.0, 1.0);
  const Point d = pts[i] - pts[i - 1];
  const double seg = std::max(length(d), 1e-12);
  return PointNormal{pts[i - 1] + d * t, Point{-d.y / seg, d.x / seg}};
}

std::optional<NearestPoint> polyline_nearest(const Polyline& polyline, Point q) {
  const auto& pts = polyline.points;
  const auto& len = polyline.lengths;
  if (pts.size() < 2 || len.size() != pts.size() || !(len.back() > 1e-9)) return std::nullopt;

  double best = INFINITY;
  double best_at = 0.0;
  for (std::size_t i = 1; i < pts.size(); ++i) {
    const Point a = pts[i - 1];
    const Point ab = pts[i] - a;
    const double ab2 = dot(ab, ab);
    double t = 0.0;
    if (ab2 > 1e-18) t = std::clamp(dot(q - a, ab) / ab2, 0.0, 1.0);
    const double d = distance(a + ab * t, q);
    if (d < best) {
      best = d;
      best_at = len[i - 1] + t * (len[i] - len[i - 1]);
    }
  }
  // A NaN query point matches no segment.
  if (!std::isfinite(best)) return std::nullopt;
  return NearestPoint{best_at / len.back(), best};
}

}  // namespace sketvane::geom
