#pragma once

#include <optional>
#include <span>
#include <utility>
#include <variant>
#include <vector>

#include "geom/bezier_path.hpp"
#include "geom/bounds.hpp"
#include "geom/point.hpp"

namespace sketvane::geom {

// The segments a path is drawn from, each with its start point resolved.
// Parameters t run from 0 at p0 to 1 at the last point.
struct LineSegment {
  Point p0, p1;
  Point eval(double t) const { return lerp(p0, p1, t); }
  Point derivative(double) const { return p1 - p0; }
  LineSegment subsegment(double t0, double t1) const { return {eval(t0), eval(t1)}; }
  friend bool operator==(const LineSegment&, const LineSegment&) = default;
};

struct QuadSegment {
  Point p0, p1, p2;
  Point eval(double t) const;
  Point derivative(double t) const;
  QuadSegment subsegment(double t0, double t1) const;
  friend bool operator==(const QuadSegment&, const QuadSegment&) = default;
};

struct CubicSegment {
  Point p0, p1, p2, p3;
  Point eval(double t) const;
  Point derivative(double t) const;
  // The part of the curve between t0 and t1 as a cubic of its own (t0 > t1
  // gives the part reversed).
  CubicSegment subsegment(double t0, double t1) const;
  friend bool operator==(const CubicSegment&, const CubicSegment&) = default;
};

// The exact cubic form of a quadratic.
CubicSegment to_cubic(const QuadSegment& q);
CubicSegment to_cubic(const LineSegment& l);

using PathSegment = std::variant<LineSegment, QuadSegment, CubicSegment>;

Point eval(const PathSegment& seg, double t);
Point start_point(const PathSegment& seg);
Point end_point(const PathSegment& seg);

// Calls fn(const PathSegment&) for every line and curve of the path in
// order. A close element gives the line back to its sub-path's start when
// that start differs from the current point. Elements before the first move
// start from (0, 0). Open sub-paths are closed only when asked.
// How a walk treats a sub-path that ends without a close element.
enum class OpenSubpaths {
  AsDrawn,  // only an explicit close adds the line back to the start
  Closed,   // closed by a line back to the start, as a fill sees them
};

// The pen before some of a path's elements: where it stands, and where its
// sub-path began.
struct Pen {
  Point start;
  Point cur;
};

// for_each_segment over some of a path's elements in a row, the pen as
// `pen` says before them; `ends_path` when they end the path, where a walk
// that closes open sub-paths closes the last one.
template <class Fn>
void for_each_segment_of(std::span<const PathEl> elements, Pen pen, bool ends_path, Fn&& fn,
                         OpenSubpaths open) {
  Point start = pen.start;
  Point cur = pen.cur;
  auto close = [&] {
    if (!(cur == start)) fn(PathSegment{LineSegment{cur, start}});
    cur = start;
  };
  for (const PathEl& el : elements) {
    switch (el.index()) {
      case 0:
        if (open == OpenSubpaths::Closed) close();
        start = cur = std::get<MoveTo>(el).p;
        break;
      case 1: {
        const Point p = std::get<LineTo>(el).p;
        fn(PathSegment{LineSegment{cur, p}});
        cur = p;
        break;
      }
      case 2: {
        const QuadTo& q = std::get<QuadTo>(el);
        fn(PathSegment{QuadSegment{cur, q.c, q.p}});
        cur = q.p;
        break;
      }
      case 3: {
        const CurveTo& c = std::get<CurveTo>(el);
        fn(PathSegment{CubicSegment{cur, c.c1, c.c2, c.p}});
        cur = c.p;
        break;
      }
      default:
        close();
        break;
    }
  }
  if (ends_path && open == OpenSubpaths::Closed) close();
}

template <class Fn>
void for_each_segment(const BezierPath& path, Fn&& fn, OpenSubpaths open = OpenSubpaths::AsDrawn) {
  for_each_segment_of(path.elements, Pen{}, true, std::forward<Fn>(fn), open);
}

// The segments of for_each_segment as a list.
std::vector<PathSegment> path_segments(const BezierPath& path);

// The signed number of times the segment crosses the horizontal ray from the
// point towards +x: +1 for a crossing going down the screen (y growing), -1
// going up. The half-open rule counts a vertex shared by two segments once,
// so contributions add up to a path's winding number. Points with a NaN
// coordinate, and segments with one, contribute 0.
int winding(const PathSegment& seg, Point p);

// The winding number of the point against the whole path, open sub-paths
// taken as closed, as a fill does. A boundary of positive signed_area winds
// +1 around its inside.
int winding_number(const BezierPath& path, Point p);

// Half the boundary integral of x·dy − y·dx over the path, open sub-paths
// taken as closed: positive for (0,0) → (w,0) → (w,h) → (0,h), which runs
// clockwise on screen with y pointing down.
double signed_area(const BezierPath& path);

// The tight box of a segment, curve extrema included.
Bounds bounding_box(const PathSegment& seg);

// The tight box of the path's segments (curve extrema included, control
// points not); none when the path has no segment.
std::optional<Bounds> path_bounding_box(const BezierPath& path);

// The point of a segment nearest to p, with its distance found to within
// `accuracy`.
struct Nearest {
  double t = 0.0;
  double distance_sq = 0.0;
};
Nearest nearest(const PathSegment& seg, Point p, double accuracy);

// The arc length of a cubic to within `accuracy`.
double arc_length(const CubicSegment& c, double accuracy);
double arc_length(const PathSegment& seg, double accuracy);

// The parameter at which the arc length from the start reaches `length`, to
// within `accuracy` in length: 0 for a length at or below 0 (or NaN), 1 for
// one at or beyond the curve's length.
double inv_arc_length(const CubicSegment& c, double length, double accuracy);

}  // namespace sketvane::geom
