#include "geom/boxed_path.hpp"

#include <algorithm>
#include <span>
#include <type_traits>
#include <utility>
#include <variant>

#include "geom/segment.hpp"

namespace sketvane::geom {

namespace {

constexpr std::uint32_t kRunElements = 64;

}  // namespace

// Each element's points go into both boxes of its run; a sub-path's start
// only into the boxes of the run whose segments go back to it.
BoxedPath::BoxedPath(BezierPath path) : path_(std::move(path)), box_(path_bounding_box(path_)) {
  const std::size_t n = path_.elements.size();
  runs_.reserve(n / kRunElements + 1);
  Point start{}, cur{};
  for (std::size_t begin = 0; begin < n; begin += kRunElements) {
    Run run;
    run.begin = static_cast<std::uint32_t>(begin);
    run.end = static_cast<std::uint32_t>(std::min<std::size_t>(n, begin + kRunElements));
    run.cur = cur;
    run.start = start;
    Bounds points{cur.x, cur.y, cur.x, cur.y};
    Bounds closes = points;
    // A NaN is left out: a segment with one adds nothing to a winding
    // number, and its nearest point is NaN or one of its other points.
    const auto add = [&](Point p) { points = points.including(p); };
    add(cur);
    for (std::uint32_t i = run.begin; i < run.end; ++i) {
      std::visit(
          [&](const auto& e) {
            using E = std::decay_t<decltype(e)>;
            if constexpr (std::is_same_v<E, MoveTo>) {
              // A fill closes the sub-path before the move.
              closes = closes.including(start);
              start = cur = e.p;
              add(e.p);
            } else if constexpr (std::is_same_v<E, ClosePath>) {
              add(start);
              cur = start;
            } else {
              if constexpr (std::is_same_v<E, QuadTo>) add(e.c);
              if constexpr (std::is_same_v<E, CurveTo>) add(e.c1), add(e.c2);
              add(e.p);
              cur = e.p;
            }
          },
          path_.elements[i]);
    }
    // A fill closes the last sub-path after the last element.
    if (run.end == n) closes = closes.including(start);
    run.drawn = points;
    run.closed = points.united(closes);
    runs_.push_back(run);
  }
}

// The run's segments as for_each_segment gives them, open sub-paths closed
// when `closed`.
template <class Fn>
void BoxedPath::for_each_run_segment(std::size_t index, bool closed, Fn&& fn) const {
  const Run& run = runs_[index];
  const std::span<const PathEl> elements(path_.elements.data() + run.begin, run.end - run.begin);
  for_each_segment_of(elements, Pen{run.start, run.cur}, index + 1 == runs_.size(), std::forward<Fn>(fn),
                      closed ? OpenSubpaths::Closed : OpenSubpaths::AsDrawn);
}

// A segment's curve lies within the box of its points: one the ray towards
// +x from the point cannot meet adds nothing.
int BoxedPath::winding_number(Point p) const {
  int total = 0;
  for (std::size_t i = 0; i < runs_.size(); ++i) {
    const Bounds& b = runs_[i].closed;
    if (!(b.y0 <= p.y && p.y <= b.y1 && p.x <= b.x1)) continue;
    for_each_run_segment(i, true, [&](const PathSegment& s) { total += winding(s, p); });
  }
  return total;
}

// A point farther than `reach` from a run's box is farther from every point
// of its curves, the nearest found included.
bool BoxedPath::segment_within(Point p, double reach, double accuracy) const {
  for (std::size_t i = 0; i < runs_.size(); ++i) {
    const Bounds& b = runs_[i].drawn;
    if (!(b.x0 - reach <= p.x && p.x <= b.x1 + reach && b.y0 - reach <= p.y && p.y <= b.y1 + reach)) continue;
    bool hit = false;
    for_each_run_segment(i, false, [&](const PathSegment& seg) {
      if (!hit && nearest(seg, p, accuracy).distance_sq <= reach * reach) hit = true;
    });
    if (hit) return true;
  }
  return false;
}

}  // namespace sketvane::geom
