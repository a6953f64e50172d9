/*
 * Walks a path's element list in order, either to give each vertex the angle a marker takes there
 * or to find and close sub-paths for filling. path_vertices first gathers raw incoming and
 * outgoing directions, because a vertex's outgoing one is known only at the next element, and then
 * bisector reduces each pair to one angle. The other functions carry small per-sub-path state that
 * restarts at a move.
 */
#include "svg/import/svg_markers_p.hpp"

#include <cmath>
#include <numbers>
#include <optional>

namespace sketvane::svg::detail {
namespace {

using geom::Point;

bool nonzero(Point d) { return d.x != 0 || d.y != 0; }

// The first non-degenerate direction among the candidates.
Point first_direction(std::initializer_list<Point> candidates) {
  for (Point d : candidates)
    if (nonzero(d)) return d;
  return {0, 0};
}

// Named from the segment's side: `in` is the direction at its start and `out` the one at its end.
// path_vertices therefore stores `in` as the previous vertex's outgoing direction and `out` as the
// new vertex's incoming one.
struct Directions {
  Point in{0, 0};
  Point out{0, 0};
  Point end;
};

// The directions of one drawing element starting at `from`; none for a
// move or a close.
std::optional<Directions> element_directions(const geom::PathEl& el, Point from) {
  if (const auto* l = std::get_if<geom::LineTo>(&el)) return Directions{l->p - from, l->p - from, l->p};
  if (const auto* q = std::get_if<geom::QuadTo>(&el))
    return Directions{first_direction({q->c - from, q->p - from}), first_direction({q->p - q->c, q->p - from}), q->p};
  // A control point lying on an end point gives no tangent there, so the next point along the
  // curve decides the direction.
  if (const auto* c = std::get_if<geom::CurveTo>(&el))
    return Directions{first_direction({c->c1 - from, c->c2 - from, c->p - from}),
                      first_direction({c->p - c->c2, c->p - c->c1, c->p - from}), c->p};
  return std::nullopt;
}

double bisector(std::optional<Point> in, std::optional<Point> out) {
  // A zero-length direction counts as missing; atan2(0, 0) would otherwise yield 0 and pull the
  // mean towards the x axis.
  if (in && !nonzero(*in)) in.reset();
  if (out && !nonzero(*out)) out.reset();
  if (!in && !out) return 0;
  if (!in) return std::atan2(out->y, out->x);
  if (!out) return std::atan2(in->y, in->x);
  const double a = std::atan2(in->y, in->x), b = std::atan2(out->y, out->x);
  double mid = (a + b) / 2;
  // The plain mean bisects the wrong side when the angles lie more than half a turn apart: 90° in
  // and -135° out average to -22.5°, and adding 180° gives 157.5°. The result may exceed pi.
  if (std::abs(b - a) > std::numbers::pi) mid += std::numbers::pi;
  return mid;
}

}  // namespace

std::vector<PathVertex> path_vertices(const geom::BezierPath& path, std::size_t limit) {
  struct Raw {
    Point p;
    std::optional<Point> in, out;
  };
  std::vector<Raw> raw;
  Point cur{0, 0}, start{0, 0};
  std::size_t sub_start = 0;  // index in raw of the sub-path's first vertex
  for (const auto& el : path.elements) {
    if (raw.size() >= limit) break;
    if (const auto* m = std::get_if<geom::MoveTo>(&el)) {
      cur = start = m->p;
      sub_start = raw.size();
      raw.push_back({m->p, std::nullopt, std::nullopt});
      continue;
    }
    if (std::holds_alternative<geom::ClosePath>(el)) {
      if (raw.empty()) continue;
      const Point close = start - cur;
      const std::optional<Point> first_out = raw[sub_start].out;
      std::optional<Point> in = nonzero(close) ? std::optional<Point>(close) : raw.back().in;
      // The closing line is a segment of its own unless the path is already back at its start,
      // when the last segment's direction serves instead.
      if (nonzero(close)) raw.back().out = close;
      raw.push_back({start, in, first_out});
      raw[sub_start].in = in;
      cur = start;
      // A segment after a close starts from the sub-path's first point.
      sub_start = raw.size() - 1;
      continue;
    }
    auto d = element_directions(el, cur);
    if (!d) continue;
    // A path that draws before any move starts at the origin, which needs its own vertex.
    if (raw.empty()) raw.push_back({cur, std::nullopt, std::nullopt});
    raw.back().out = d->in;
    raw.push_back({d->end, d->out, std::nullopt});
    cur = d->end;
  }
  std::vector<PathVertex> out;
  out.reserve(raw.size());
  for (const Raw& r : raw) out.push_back({r.p, bisector(r.in, r.out)});
  return out;
}

bool has_open_fillable_subpath(const geom::BezierPath& path) {
  std::size_t lines = 0;
  bool curves = false;
  Point start{0, 0}, cur{0, 0};
  // A sub-path that ends where it started is closed already.
  auto open_fillable = [&] { return (lines >= 2 || curves) && !(cur == start); };
  for (const auto& el : path.elements) {
    if (const auto* m = std::get_if<geom::MoveTo>(&el)) {
      // A move ends the previous sub-path, so it is tested before its state is reset; the last one
      // is tested after the loop.
      if (open_fillable()) return true;
      lines = 0;
      curves = false;
      start = cur = m->p;
    } else if (std::holds_alternative<geom::ClosePath>(el)) {
      lines = 0;
      curves = false;
      cur = start;
    } else if (const auto* l = std::get_if<geom::LineTo>(&el)) {
      ++lines;
      cur = l->p;
    } else if (const auto* q = std::get_if<geom::QuadTo>(&el)) {
      curves = true;
      cur = q->p;
    } else if (const auto* c = std::get_if<geom::CurveTo>(&el)) {
      curves = true;
      cur = c->p;
    }
  }
  return open_fillable();
}

bool has_fillable_subpath(const geom::BezierPath& path) {
  std::size_t lines = 0;
  for (const auto& el : path.elements) {
    if (std::holds_alternative<geom::MoveTo>(el)) lines = 0;
    else if (std::holds_alternative<geom::LineTo>(el)) ++lines;
    else if (!std::holds_alternative<geom::ClosePath>(el)) return true;
    if (lines >= 2) return true;
  }
  return false;
}

geom::BezierPath close_open_subpaths(const geom::BezierPath& path) {
  geom::BezierPath out;
  bool open = false;
  for (const auto& el : path.elements) {
    const bool move = std::holds_alternative<geom::MoveTo>(el);
    const bool close = std::holds_alternative<geom::ClosePath>(el);
    // The pending close must precede the move, or it would close the new sub-path. A lone move
    // gets none.
    if (move && open) out.close_path();
    open = !move && !close;
    out.elements.push_back(el);
  }
  if (open) out.close_path();
  return out;
}

}  // namespace sketvane::svg::detail
