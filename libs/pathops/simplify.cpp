/*
 * Flattens a path and writes it again as straight runs through the points that matter.
 * simplify_path takes each polyline on its own: it makes a closed ring end on a copy of its start,
 * lets keep_points mark indices in a flag list, then emits the marked points in order. A ring is
 * marked in two halves, whose flags are merged back into one list.
 */
#include "pathops/simplify.hpp"

#include <cmath>
#include <vector>

#include "geom/flatten.hpp"

namespace sketvane::pathops {

namespace {

using geom::Point;

// Cross product of the chord and the vector from a to p, divided by the chord's length. With a
// (0,0), b (10,0) and p (5,2) that is |0*5 - 10*2| / 10 = 2. When a and b coincide there is no
// line to measure from, so the distance to a is used.
double distance_to_chord(Point p, Point a, Point b) {
  const double dx = b.x - a.x;
  const double dy = b.y - a.y;
  const double len = std::hypot(dx, dy);
  if (len == 0) return std::hypot(p.x - a.x, p.y - a.y);
  return std::abs(dy * (p.x - a.x) - dx * (p.y - a.y)) / len;
}

// Marks the points to keep between first and last, with an explicit stack
// so that long polylines never recurse deeply.
void keep_points(const std::vector<Point>& pts, double tolerance, std::vector<bool>& keep) {
  std::vector<std::pair<std::size_t, std::size_t>> stack{{0, pts.size() - 1}};
  while (!stack.empty()) {
    const auto [first, last] = stack.back();
    stack.pop_back();
    if (last <= first + 1) continue;
    double worst = -1;
    std::size_t at = first;
    for (std::size_t i = first + 1; i < last; ++i) {
      const double d = distance_to_chord(pts[i], pts[first], pts[last]);
      if (d > worst) {
        worst = d;
        at = i;
      }
    }
    // A point exactly at the tolerance is dropped too. The two ends are not marked here; that is
    // left to the caller.
    if (worst <= tolerance) continue;
    keep[at] = true;
    stack.emplace_back(first, at);
    stack.emplace_back(at, last);
  }
}

}  // namespace

std::optional<geom::BezierPath> simplify_path(const geom::BezierPath& path, double tolerance) {
  if (!std::isfinite(tolerance) || tolerance <= 0) tolerance = 0.01;
  std::optional<std::vector<geom::Polyline>> lines = geom::flatten_path(path);
  if (!lines) return std::nullopt;
  geom::BezierPath out;
  for (const geom::Polyline& line : *lines) {
    std::vector<Point> pts = line.points;
    if (line.closed && pts.size() > 1 && pts.front() == pts.back()) pts.pop_back();
    if (line.closed) pts.push_back(pts.front());
    if (pts.size() < 2) continue;
    std::vector<bool> keep(pts.size(), false);
    keep.front() = keep.back() = true;
    // A closed ring's start is its own end: split it at the farthest point so
    // the chord test has two distinct ends.
    if (line.closed && pts.size() > 3) {
      std::size_t far = 0;
      double best = -1;
      for (std::size_t i = 1; i + 1 < pts.size(); ++i) {
        const double d = std::hypot(pts[i].x - pts[0].x, pts[i].y - pts[0].y);
        if (d > best) {
          best = d;
          far = i;
        }
      }
      keep[far] = true;
      std::vector<bool> a(pts.size(), false);
      keep_points(std::vector<Point>(pts.begin(), pts.begin() + static_cast<std::ptrdiff_t>(far) + 1), tolerance,
                  a);
      std::vector<Point> tail(pts.begin() + static_cast<std::ptrdiff_t>(far), pts.end());
      std::vector<bool> b(tail.size(), false);
      keep_points(tail, tolerance, b);
      for (std::size_t i = 0; i <= far; ++i) keep[i] = keep[i] || a[i];
      // Flags in b count from the split point, so b[i] belongs to pts[far + i].
      for (std::size_t i = 0; i < tail.size(); ++i) keep[far + i] = keep[far + i] || b[i];
    } else {
      keep_points(pts, tolerance, keep);
    }
    // The copied start of a ring is left out, since close_path makes that last step.
    const std::size_t end = line.closed ? pts.size() - 1 : pts.size();
    bool started = false;
    for (std::size_t i = 0; i < end; ++i) {
      if (!keep[i]) continue;
      if (!started) out.move_to(pts[i]);
      else out.line_to(pts[i]);
      started = true;
    }
    if (line.closed) out.close_path();
  }
  return out;
}

}  // namespace sketvane::pathops
