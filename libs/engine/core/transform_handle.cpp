/*
 * Finds the handle of a transform box under a page point by trying corners first, then edges, then
 * the rotation zones, and returning the first kind that matches. Reaches are set in screen points
 * and divided by the zoom, so handles feel equally large at any usual zoom.
 */
#include "engine/core/transform_handle.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace sketvane::engine {

namespace {

constexpr double kMinZoom = 1e-6;
constexpr double kHandleReach = 5;    // screen points
constexpr double kCornerReach = 8;    // screen points
constexpr double kRotationReach = 18; // screen points
// The share of an edge at each end that does not count as the edge: on one 100 long, only
// positions between 5 and 95 do.
constexpr double kEdgeEnd = 0.05;

using geom::distance;
using geom::dot;
geom::Point sub(geom::Point p, geom::Point q) { return p - q; }

// The point is inside when the cross products with the four sides never differ in sign. Accepting
// either sign lets mirrored boxes work too. In a box from (0, 0) to (10, 10), the point (5, 5)
// gives 50 for each side, or -50 when the corners run the other way.
bool inside_either_way(const std::array<geom::Point, 4>& p, geom::Point at, bool& finite) {
  bool positive = false, negative = false;
  finite = true;
  for (std::size_t i = 0; i < 4; ++i) {
    const geom::Point a = p[i], b = p[(i + 1) % 4];
    const double cross = (at.y - a.y) * (b.x - a.x) - (at.x - a.x) * (b.y - a.y);
    if (!std::isfinite(cross)) finite = false;
    positive = positive || cross > 0;
    negative = negative || cross < 0;
  }
  return (positive && !negative) || (negative && !positive);
}

}  // namespace

TransformHandle transform_handle_hit(const std::array<geom::Point, 4>& p, double x, double y, double zoom,
                                     bool line) {
  const double z = zoom > kMinZoom ? zoom : kMinZoom;
  const double r = kHandleReach / z;
  const geom::Point at{x, y};
  constexpr double kInf = std::numeric_limits<double>::infinity();
  // Inside a small box the reach shrinks to a quarter of its shorter side,
  // so that its inside stays reachable for moving.
  double inner = kInf;
  if (!line) {
    bool finite = true;
    const bool inside = inside_either_way(p, at, finite);
    if (finite && inside)
      inner = std::min(zoom * distance(p[1], p[0]), zoom * distance(p[3], p[0])) * 0.25 / z;
  }
  // At zoom 1, a pointer inside a box 12 by 100 gets a reach of 3 instead of 8.
  const double corner_reach = std::min(inner, kCornerReach / z);
  std::optional<std::uint8_t> corner;
  double best = 0;
  for (std::uint8_t i = 0; i < (line ? 2 : 4); ++i) {
    const double dist = distance(at, p[i]);
    if (dist <= corner_reach && (!corner || dist < best)) {
      corner = i;
      best = dist;
    }
  }
  if (corner) return {TransformHandle::kCorner, *corner};
  if (!line) {
    const double edge_reach = std::isnan(inner) ? r : std::min(r, inner);
    std::optional<std::uint8_t> edge;
    for (std::uint8_t i = 0; i < 4; ++i) {
      const geom::Point a = p[i], dir = sub(p[(i + 1) % 4], a);
      const double t = std::clamp(dot(sub(at, a), dir) / dot(dir, dir), 0.0, 1.0);
      // Written as a negation so that a NaN `t`, from 0 / 0 on an edge without length, is skipped
      // as well.
      if (!(kEdgeEnd < t && t < 1 - kEdgeEnd)) continue;
      const double dist = distance(at, {a.x + t * dir.x, a.y + t * dir.y});
      if (dist <= edge_reach && (!edge || dist < best)) {
        edge = i;
        best = dist;
      }
    }
    if (edge) return {TransformHandle::kEdge, *edge};
  }
  const geom::Point centre{(p[0].x + p[1].x + p[2].x + p[3].x) / 4, (p[0].y + p[1].y + p[2].y + p[3].y) / 4};
  for (std::uint8_t i = 0; i < 4; ++i) {
    const double dist = distance(at, p[i]);
    // The dot product keeps the zone on the side facing away from the centre: for a corner at (0,
    // 0) and a centre at (50, 50), (-10, -10) gives 1000 and counts.
    if (r < dist && dist <= kRotationReach / z && dot(sub(at, p[i]), sub(p[i], centre)) > 0)
      return {TransformHandle::kRotation, i};
  }
  return {};
}

}  // namespace sketvane::engine
