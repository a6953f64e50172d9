#pragma once

// A path kept for many tests at points: its elements in runs, each with the
// box of the segments it gives, so that a test passes over the runs far
// from its point. A long path drawn by hand stays near itself from one
// element to the next, so most of its runs are small and far away.

#include <cstdint>
#include <optional>
#include <vector>

#include "geom/bezier_path.hpp"
#include "geom/bounds.hpp"
#include "geom/point.hpp"

namespace sketvane::geom {

class BoxedPath {
 public:
  explicit BoxedPath(BezierPath path);

  const BezierPath& path() const { return path_; }
  // path_bounding_box of the path.
  const std::optional<Bounds>& box() const { return box_; }
  // winding_number of the path at the point.
  int winding_number(Point p) const;
  // Whether a segment of the path as drawn has a point within `reach` of
  // `p`, as `nearest` to `accuracy` finds it for each.
  bool segment_within(Point p, double reach, double accuracy) const;

 private:
  struct Run {
    std::uint32_t begin = 0, end = 0;  // elements
    Point cur, start;                  // the pen and its sub-path's start before `begin`
    Bounds drawn;                      // the segments as drawn
    Bounds closed;                     // the segments with open sub-paths closed, as a fill sees them
  };
  template <class Fn>
  void for_each_run_segment(std::size_t run, bool closed, Fn&& fn) const;

  BezierPath path_;
  std::optional<Bounds> box_;
  std::vector<Run> runs_;
};

}  // namespace sketvane::geom
