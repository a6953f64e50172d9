/*
 * Turns a vector network into Bezier paths for outlines, strokes and fills, and answers which
 * region lies under a point. Outlines and strokes come from `chains`, which walks the segments
 * vertex by vertex and uses each at most once; fills follow the loops stored in the regions.
 * `to_path`, `stroke_chains`, `fill_path` and, through it, `contains` work on the network with
 * rounded corners, while the functions for a single region use it as given. Point tests add up the
 * winding of the path's segments and apply the fill rule. Indices without a vertex or segment are
 * skipped throughout.
 */
#include "doc/vector/vector_path.hpp"

#include <algorithm>
#include <cmath>

#include "doc/vector/vector_corners.hpp"
#include "geom/segment.hpp"

namespace sketvane::doc {
namespace {

using geom::BezierPath;
using geom::Point;

Point position(const Vertex& v) { return {v.x, v.y}; }

bool has_vertices(const VectorNetwork& net, const Segment& s) {
  return s.a < net.vertices.size() && s.b < net.vertices.size();
}

// Draws segment `index` forwards (from `a`) or backwards onto the path; a
// segment with a missing vertex draws nothing.
void draw_segment(const VectorNetwork& net, BezierPath& path, const Segment& s, bool forwards) {
  if (!has_vertices(net, s)) return;
  const Point a = position(net.vertices[s.a]);
  const Point b = position(net.vertices[s.b]);
  if (s.is_straight()) {
    path.line_to(forwards ? b : a);
  } else if (forwards) {
    // Assumes the path already stands at the segment's starting end. With `a` at 0,0, `ta` 1,1,
    // `b` at 10,0 and `tb` -1,1, this draws through 1,1 and 9,1 to 10,0; backwards the control
    // points swap and the curve ends at 0,0.
    path.curve_to(a + s.ta, b + s.tb, b);
  } else {
    path.curve_to(b + s.tb, a + s.ta, a);
  }
}

// The segments at each vertex in ascending index, with a cursor past those
// already used, so finding the lowest-indexed free one stays cheap.
class FreeSegments {
 public:
  explicit FreeSegments(const VectorNetwork& net)
      : at_(net.vertices.size()), cursor_(net.vertices.size(), 0), free_(net.segments.size(), true) {
    for (std::uint64_t i = 0; i < net.segments.size(); ++i) {
      const Segment& s = net.segments[i];
      if (s.a < at_.size()) at_[s.a].push_back(i);
      // A segment from a vertex to itself is listed once, though it counts twice in the degree.
      if (s.b < at_.size() && s.b != s.a) at_[s.b].push_back(i);
    }
  }

  // The lowest-indexed free segment with v as an end.
  std::optional<std::uint64_t> lowest(std::uint64_t v) {
    if (v >= at_.size()) return std::nullopt;
    auto& list = at_[v];
    // The cursor only moves forward. That is valid because a taken segment is never freed again,
    // and it keeps all searches together linear in the list lengths.
    std::size_t& c = cursor_[v];
    while (c < list.size() && !free_[list[c]]) ++c;
    if (c == list.size()) return std::nullopt;
    return list[c];
  }

  // Only the flag changes. The list at the other end notices when its own cursor next gets there.
  void take(std::uint64_t seg) { free_[seg] = false; }

 private:
  std::vector<std::vector<std::uint64_t>> at_;
  std::vector<std::size_t> cursor_;
  std::vector<bool> free_;
};

void append_elements(BezierPath& out, const BezierPath& more) {
  out.elements.insert(out.elements.end(), more.elements.begin(), more.elements.end());
}

template <class Fn>
auto on_rounded(const VectorNetwork& net, Fn&& fn) {
  // `fn` may get a temporary network that is gone on return, so its result must not refer into it.
  // Indices in the result count in the network `fn` was given, which need not be the caller's.
  if (auto rounded = with_rounded_corners(net)) return fn(*rounded);
  return fn(net);
}

}  // namespace

// Walks start first at vertices where a chain has to end: free ends, junctions and breaks.
// Starting inside a line would cut it in two. What is left after that are rings, which may start
// anywhere.
std::vector<SegmentChain> chains(const VectorNetwork& net, const std::function<bool(std::uint64_t)>& is_break) {
  const std::size_t nv = net.vertices.size();
  std::vector<std::size_t> degree(nv, 0);
  for (const Segment& s : net.segments) {
    if (s.a < nv) ++degree[s.a];
    if (s.b < nv) ++degree[s.b];
  }
  // An empty `is_break` means no breaks; calling it unchecked would throw.
  const auto breaks = [&](std::uint64_t v) { return is_break && is_break(v); };

  std::vector<std::uint64_t> candidates;
  candidates.reserve(nv);
  for (std::uint64_t v = 0; v < nv; ++v) {
    if (degree[v] != 2 || breaks(v)) candidates.push_back(v);
  }
  for (std::uint64_t v = 0; v < nv; ++v) {
    if (degree[v] == 2 && !breaks(v)) candidates.push_back(v);
  }

  FreeSegments free(net);
  std::vector<SegmentChain> out;
  for (const std::uint64_t s : candidates) {
    // A vertex can start several chains, for example up to three at a junction of three lines. A
    // vertex without segments starts none.
    while (auto first = free.lowest(s)) {
      SegmentChain chain;
      chain.start = s;
      chain.path.move_to(position(net.vertices[s]));
      std::uint64_t seg = *first;
      bool forwards = net.segments[seg].a == s;
      for (;;) {
        // Must come before the next search, which would otherwise return this same segment.
        free.take(seg);
        const Segment& cur = net.segments[seg];
        draw_segment(net, chain.path, cur, forwards);
        const std::uint64_t v = forwards ? cur.b : cur.a;
        chain.end = v;
        // Tested before the degree, so a ring closes even if its start is a junction. At a break
        // it stays an open chain whose start and end are equal, leaving two ends instead of a
        // join.
        if (v == s && !breaks(s)) {
          chain.path.close_path();
          chain.closed = true;
          break;
        }
        // `v` may name no vertex; the chain then ends with that index, and its last segment has
        // drawn nothing.
        if (v >= nv || degree[v] != 2 || breaks(v)) break;
        const auto next = free.lowest(v);
        if (!next) break;
        seg = *next;
        forwards = net.segments[seg].a == v;
      }
      out.push_back(std::move(chain));
    }
  }
  return out;
}

BezierPath to_path(const VectorNetwork& net) {
  return on_rounded(net, [](const VectorNetwork& n) {
    BezierPath out;
    for (const SegmentChain& c : chains(n, {})) append_elements(out, c.path);
    return out;
  });
}

std::vector<SegmentChain> stroke_chains(const VectorNetwork& net) {
  return on_rounded(net, [](const VectorNetwork& n) {
    // A vertex with a join of its own splits the chain there.
    return chains(n, [&n](std::uint64_t v) { return v < n.vertices.size() && n.vertices[v].join.has_value(); });
  });
}

void append_loop(const VectorNetwork& net, BezierPath& path, const std::vector<std::uint64_t>& loop) {
  if (loop.empty() || loop[0] >= net.segments.size()) return;
  const Segment& first = net.segments[loop[0]];
  std::uint64_t c = first.a;
  if (loop.size() > 1 && loop[1] < net.segments.size()) {
    const Segment& second = net.segments[loop[1]];
    // A loop stores no direction, so the start is the end of the first segment that the second
    // does not share. For 1-0 followed by 1-2 the shared vertex is 1, and drawing begins at 0.
    if (first.a == second.a || first.a == second.b) c = first.b;
  }
  if (c >= net.vertices.size()) return;
  path.move_to(position(net.vertices[c]));
  for (const std::uint64_t i : loop) {
    if (i >= net.segments.size()) continue;
    const Segment& s = net.segments[i];
    const bool forwards = c == s.a;
    draw_segment(net, path, s, forwards);
    c = forwards ? s.b : s.a;
  }
  path.close_path();
}

BezierPath fill_path(const VectorNetwork& net) {
  return on_rounded(net, [](const VectorNetwork& n) {
    BezierPath out;
    for (const Region& r : n.regions) {
      for (const auto& loop : r.loops) append_loop(n, out, loop);
    }
    return out;
  });
}

Winding fill_rule(const VectorNetwork& net) {
  // One even-odd region is enough to switch the rule for the combined fill path.
  const bool even_odd = std::any_of(net.regions.begin(), net.regions.end(),
                                    [](const Region& r) { return r.winding == Winding::EvenOdd; });
  return even_odd ? Winding::EvenOdd : Winding::NonZero;
}

std::optional<BezierPath> region_path(const VectorNetwork& net, std::uint64_t region) {
  if (region >= net.regions.size()) return std::nullopt;
  const std::size_t ns = net.segments.size();
  BezierPath out;
  bool drew_any = false;
  for (const auto& loop : net.regions[region].loops) {
    if (loop.empty() || loop[0] >= ns) continue;
    const Segment& first = net.segments[loop[0]];
    std::uint64_t c = first.b;
    if (loop.size() == 1 || loop[1] >= ns) {
      c = first.a;
    } else {
      const Segment& second = net.segments[loop[1]];
      // Here the shared end is looked for at `b` first. For 0-1 followed by 1-0, where both ends
      // are shared, the walk starts at 0, while `append_loop` starts at 1 and runs the other way
      // round.
      if (first.b == second.a || first.b == second.b) c = first.a;
    }
    bool drew = false;
    Point last{};
    for (const std::uint64_t i : loop) {
      if (i >= ns) continue;
      const Segment& s = net.segments[i];
      bool forwards = true;
      if (c == s.a) {
        c = s.b;
      } else if (c == s.b) {
        forwards = false;
        c = s.a;
      } else {
        // A segment that does not connect is taken forwards, and the jump to it becomes a straight
        // line below.
        c = s.b;
      }
      // Skipped only after `c` has moved on, so the direction of the following segments stays
      // right.
      if (!has_vertices(net, s)) continue;
      const Point a = position(net.vertices[s.a]);
      const Point b = position(net.vertices[s.b]);
      const Point from = forwards ? a : b;
      if (!drew) {
        out.move_to(from);
      } else if (!(from == last)) {
        out.line_to(from);
      }
      draw_segment(net, out, s, forwards);
      last = forwards ? b : a;
      drew = true;
    }
    if (drew) {
      out.close_path();
      drew_any = true;
    }
  }
  if (!drew_any) return std::nullopt;
  return out;
}

std::optional<std::int32_t> region_winding(const VectorNetwork& net, std::uint64_t region, double x, double y) {
  if (region >= net.regions.size()) return std::nullopt;
  const auto path = region_path(net, region);
  // A region that draws nothing has winding 0; only a missing region gives no value.
  if (!path) return 0;
  std::int32_t w = 0;
  geom::for_each_segment(*path, [&](const geom::PathSegment& s) { w += geom::winding(s, {x, y}); });
  return w;
}

bool fill_contains(const BezierPath& fill, Winding rule, Point p) {
  std::int32_t w = 0;
  geom::for_each_segment(fill, [&](const geom::PathSegment& s) { w += geom::winding(s, p); });
  // The remainder is compared with zero, not one, because it is negative for clockwise counts: -3
  // % 2 is -1.
  return rule == Winding::EvenOdd ? (w % 2) != 0 : w != 0;
}

bool contains(const VectorNetwork& net, double x, double y) {
  if (net.regions.empty()) return false;
  return fill_contains(fill_path(net), fill_rule(net), {x, y});
}

std::optional<std::uint64_t> region_at(const VectorNetwork& net, double x, double y) {
  if (!std::isfinite(x) || !std::isfinite(y)) return std::nullopt;
  // Runs from the last region to the first, so the highest index wins where regions overlap. Each
  // is judged by its own winding rule, unlike in `contains`.
  for (std::uint64_t i = net.regions.size(); i-- > 0;) {
    const std::int32_t w = region_winding(net, i, x, y).value_or(0);
    const bool inside = net.regions[i].winding == Winding::EvenOdd ? (w % 2) != 0 : w != 0;
    if (inside) return i;
  }
  return std::nullopt;
}

std::vector<std::uint64_t> region_vertices(const VectorNetwork& net, std::uint64_t region) {
  std::vector<std::uint64_t> out;
  if (region >= net.regions.size()) return out;
  for (const auto& loop : net.regions[region].loops) {
    for (const std::uint64_t i : loop) {
      if (i >= net.segments.size()) continue;
      out.push_back(net.segments[i].a);
      out.push_back(net.segments[i].b);
    }
  }
  // `unique` removes only neighbouring duplicates and so needs the sorted order. The result is
  // ascending and may hold indices beyond the vertex list, since only segment indices are checked.
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

}  // namespace sketvane::doc
