/*
 * Turns curved paths into polylines that carry their running length, then answers questions about
 * them by length. Flattening walks the path elements with a current point and a subpath start,
 * collects points in one open polyline, and hands it over at each move, close or end of path. A
 * step budget bounds the work. The two lookups need points and lengths to match one to one, which
 * push_point maintains.
 */
#include "pathops/flatten.hpp"

#include <algorithm>
#include <cmath>
#include <type_traits>
#include <variant>

#include "geom/flatten.hpp"
#include "geom/segment.hpp"

namespace sketvane::pathops {

void Polyline::push_point(Point p) {
  if (points.empty()) {
    points.push_back(p);
    lengths.push_back(0.0);
    return;
  }
  const double d = geom::distance(points.back(), p);
  // The distance is taken from the last point kept, so a run of tiny moves still yields a point
  // once it has drifted far enough.
  if (d <= 1e-9) return;
  points.push_back(p);
  lengths.push_back(lengths.back() + d);
}

void finish_polyline(Polyline& current, std::vector<Polyline>& out) {
  // A lone point, such as a move with nothing after it, has no length and is dropped.
  if (current.points.size() >= 2) out.push_back(std::move(current));
  // A moved-from polyline still has its `closed` flag and unspecified vectors, so it is reset
  // before the next subpath.
  current = Polyline{};
}

std::optional<std::vector<Polyline>> flatten_path(const geom::BezierPath& path) {
  return flatten_path_within(path, kFlattenStepBudget);
}

std::optional<std::vector<Polyline>> flatten_path_within(const geom::BezierPath& path, std::size_t budget) {
  if (!geom::all_finite(path) || path.elements.size() > budget) return std::nullopt;

  std::vector<Polyline> out;
  Polyline current;
  std::size_t steps = 0;
  Point cur{0, 0};
  Point start{0, 0};

  // A curve adds one step per point made; the count is known beforehand, so
  // an oversized curve is refused before any of its points exist.
  auto curve = [&](const geom::PathSegment& seg) {
    const std::size_t n = geom::flatten_steps(seg, kFlattenTolerance);
    // `steps` may already be one past the budget, and min keeps the unsigned subtraction from
    // wrapping. With a budget of 10 and 7 steps used, a curve of 4 is refused because only 3
    // remain.
    if (n > budget - std::min(steps, budget)) return false;
    steps += n;
    geom::flatten_segment(seg, kFlattenTolerance, [&](Point p) {
      // Right after a close the polyline is empty, so the segment's starting point has to be put
      // in first.
      if (current.points.empty()) current.push_point(cur);
      current.push_point(p);
      return true;
    });
    return true;
  };

  for (const geom::PathEl& el : path.elements) {
    // Moves, lines and closes count without checking, so an overrun is caught here on the next
    // element, or after the loop for the last one.
    if (steps > budget) return std::nullopt;
    bool ok = true;
    std::visit(
        [&](const auto& e) {
          using E = std::decay_t<decltype(e)>;
          if constexpr (std::is_same_v<E, geom::MoveTo>) {
            ++steps;
            finish_polyline(current, out);
            start = cur = e.p;
            current.push_point(e.p);
          } else if constexpr (std::is_same_v<E, geom::LineTo>) {
            ++steps;
            if (current.points.empty()) current.push_point(cur);
            current.push_point(e.p);
            cur = e.p;
          } else if constexpr (std::is_same_v<E, geom::QuadTo>) {
            ok = curve(geom::QuadSegment{cur, e.c, e.p});
            cur = e.p;
          } else if constexpr (std::is_same_v<E, geom::CurveTo>) {
            ok = curve(geom::CubicSegment{cur, e.c1, e.c2, e.p});
            cur = e.p;
          } else {
            ++steps;
            // If the subpath already ended on its start, push_point drops this repeat.
            current.push_point(start);
            current.closed = current.points.size() > 2;
            finish_polyline(current, out);
            // Drawing may go on after a close without a move, and then continues from the
            // subpath's start.
            cur = start;
          }
        },
        el);
    if (!ok) return std::nullopt;
  }
  // An open last subpath has no later move or close to hand it over.
  finish_polyline(current, out);
  if (steps > budget) return std::nullopt;
  return out;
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
  // At fraction 1 no length exceeds the target, so the index is pulled back to the last segment.
  // With lengths 0, 10, 30 and fraction 0.5, the target 15 gives i = 2 and t = (15 - 10) / 20 =
  // 0.25.
  i = std::clamp<std::size_t>(i, 1, pts.size() - 1);
  const double l0 = len[i - 1];
  const double l1 = len[i];
  double t = 0.0;
  if (l1 - l0 > 1e-12) t = std::clamp((target - l0) / (l1 - l0), 0.0, 1.0);
  const Point d = pts[i] - pts[i - 1];
  const double seg = std::max(geom::length(d), 1e-12);
  return PointNormal{pts[i - 1] + d * t, Point{-d.y / seg, d.x / seg}};
}

std::optional<NearestPoint> polyline_nearest(const Polyline& polyline, Point q) {
  const auto& pts = polyline.points;
  const auto& len = polyline.lengths;
  // The size tests come first because back() needs a non-empty list.
  if (pts.size() < 2 || len.size() != pts.size() || !(len.back() > 1e-9)) return std::nullopt;

  double best = INFINITY;
  double best_at = 0.0;
  for (std::size_t i = 1; i < pts.size(); ++i) {
    const Point a = pts[i - 1];
    const Point ab = pts[i] - a;
    const double ab2 = geom::dot(ab, ab);
    double t = 0.0;
    // Projects q onto the segment's line and clamps to its ends; a segment of almost no length
    // keeps t = 0, which avoids dividing by nearly zero.
    if (ab2 > 1e-18) t = std::clamp(geom::dot(q - a, ab) / ab2, 0.0, 1.0);
    const double d = geom::distance(a + ab * t, q);
    if (d < best) {
      best = d;
      // For points (0, 0), (10, 0), (10, 20) and q = (12, 5), the second segment wins at distance
      // 2 with t = 0.25, so best_at is 10 + 0.25 * 20 = 15 and the fraction is 0.5.
      best_at = len[i - 1] + t * (len[i] - len[i - 1]);
    }
  }
  // A NaN query point matches no segment.
  if (!std::isfinite(best)) return std::nullopt;
  return NearestPoint{best_at / len.back(), best};
}

}  // namespace sketvane::pathops
