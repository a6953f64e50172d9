/*
 * Checks, cuts and builds paths in single passes over the element list, with no shared state; only
 * the polygon builder changes a path it is given.
 */
#include "geom/bezier_path.hpp"

#include <cmath>

namespace sketvane::geom {
namespace {

bool usable(Point p) {
  return std::isfinite(p.x) && std::isfinite(p.y) && std::fabs(p.x) < 1e9 &&
         std::fabs(p.y) < 1e9;
}

}  // namespace

bool all_finite(const BezierPath& path) {
  for (const PathEl& el : path.elements) {
    const bool ok = std::visit(
        [](const auto& e) {
          using E = std::decay_t<decltype(e)>;
          // Control points must pass too, even where the curve itself would stay in range.
          if constexpr (std::is_same_v<E, MoveTo> || std::is_same_v<E, LineTo>) return usable(e.p);
          else if constexpr (std::is_same_v<E, QuadTo>) return usable(e.c) && usable(e.p);
          else if constexpr (std::is_same_v<E, CurveTo>)
            return usable(e.c1) && usable(e.c2) && usable(e.p);
          else return true;
        },
        el);
    if (!ok) return false;
  }
  return true;
}

std::vector<BezierPath> split_subpaths(const BezierPath& path) {
  std::vector<BezierPath> out;
  for (const PathEl& el : path.elements) {
    // Elements ahead of any move still open a sub-path, and a line after a close stays with it:
    // move, line, close, line, move gives lists of four and one.
    if (out.empty() || (std::holds_alternative<MoveTo>(el) && !out.back().empty())) {
      out.emplace_back();
    }
    out.back().elements.push_back(el);
  }
  return out;
}

void polygon_from_points(BezierPath& out, std::span<const Point> points) {
  if (points.empty()) return;
  out.move_to(points[0]);
  for (Point p : points.subspan(1)) out.line_to(p);
  // A single point still gets its close, directly after the move.
  out.close_path();
}

}  // namespace sketvane::geom
