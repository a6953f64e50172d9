/*
 * Edits a vector network in place: it splits, bends, connects, merges and deletes segments and
 * points, and shapes the handles at their ends. Points, segments and region loops refer to each
 * other by plain index, so every removal has to renumber what lies above it, and additions go at
 * the end to keep existing numbers valid. Small helpers find the segment ends at a point, erase
 * one vertex or rebuild the segment list, and the public operations are built from them. Removals
 * drop loops and regions that have become too small, and the operations that delete or merge
 * finish by rotating loops so that a gap falls at the loop's seam. Input with bad indices or
 * non-finite values mostly leaves the network as it was.
 */
#include "engine/vectoredit/network_ops_p.hpp"

#include <algorithm>
#include <cmath>
#include <deque>
#include <functional>
#include <limits>
#include <set>

#include "engine/canvas/canvas_ops.hpp"
#include "engine/support/collectors.hpp"

namespace sketvane::engine::vectoredit {

using doc::Segment;
using doc::VectorNetwork;
using geom::Point;

namespace {

// The listed indices below `size`, ascending, without repeats.
std::vector<std::uint64_t> index_set(std::span<const std::uint64_t> indices, std::size_t size) {
  std::vector<std::uint64_t> out;
  for (std::uint64_t i : indices)
    if (i < size) out.push_back(i);
  // Order and uniqueness both matter to callers: remove_segments does a binary search in this
  // list, and delete_vertices walks it from the back, where a repeat would delete a second,
  // unrelated point.
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

bool share_vertex(const Segment& s, const Segment& t) { return s.a == t.a || s.a == t.b || s.b == t.a || s.b == t.b; }

Point position(const VectorNetwork& n, std::uint64_t v) { return {n.vertices[v].x, n.vertices[v].y}; }

Point finite_or_zero(Point p) { return geom::is_finite(p) ? p : Point{}; }

// The handle at a segment end, and the vertex at its other end.
Point& handle_at(VectorNetwork& n, SegmentEnd end) {
  // Handles are offsets from their own end point, not absolute positions. The segment number is
  // not checked here, and the reference goes stale as soon as n.segments grows or is replaced.
  Segment& s = n.segments[end.segment];
  return end.start ? s.ta : s.tb;
}
std::uint64_t far_end(const VectorNetwork& n, SegmentEnd end) {
  const Segment& s = n.segments[end.segment];
  return end.start ? s.b : s.a;
}

// Below 1e-9 a vector has no direction.
constexpr double kTiny = 1e-9;

// The two handles of a bridge over a removed point S between A (where the
// first segment's handle is m) and B (the second's is r): directions kept
// from m and r (else towards S), lengths fitted so that the curve passes
// through S at the parameter that divides it as S divides the two chords.
std::pair<Point, Point> bridge_handles(Point a, Point b, Point s, Point m, Point r) {
  const auto direction = [](Point handle, Point towards) -> std::optional<Point> {
    const Point v = geom::length(handle) > kTiny ? handle : towards;
    const double len = geom::length(v);
    // Written as a negated comparison so that a NaN length also counts as having no direction.
    if (!(len > kTiny)) return std::nullopt;
    return v / len;
  };
  const std::optional<Point> df = direction(m, s - a);
  const std::optional<Point> du = direction(r, s - b);
  // Without a direction at both ends there is nothing to fit, for example when S lies on A and the
  // first handle is zero; the old handles are then used as they are.
  if (!df || !du) return {m, r};
  const double sa = geom::distance(s, a);
  // S divides the two chords by length: 30 from A and 10 from B gives t = 0.75. The lower bound
  // avoids 0 / 0 when all three points coincide.
  const double t = sa / std::max(sa + geom::distance(s, b), 1e-12);
  const double u = 1 - t;
  // With handles alpha * df and beta * du, the cubic at t equals S exactly when alpha * f + beta *
  // g = rhs; rhs is S less the parts of the curve that A and B contribute on their own.
  const Point f = 3 * t * u * u * *df;
  const Point g = 3 * t * t * u * *du;
  const Point rhs = s - (u * u * u + 3 * t * u * u) * a - (3 * t * t * u + t * t * t) * b;
  const double det = geom::cross(f, g);
  double alpha = 0;
  double beta = 0;
  // Two independent directions give a 2x2 system solved by cross products. The threshold scales
  // with f and g, so the test measures the angle between them and not their size.
  if (std::abs(det) > 1e-9 * geom::length(f) * geom::length(g)) {
    alpha = geom::cross(rhs, g) / det;
    beta = geom::cross(f, rhs) / det;
  } else {
    // Parallel directions cannot be solved separately, so both handles get one common length, the
    // best fit along f + g. With A (0, 0), B (100, 0), S (50, 50) and both directions (0, 1), t is
    // 0.5, f and g are (0, 0.375), rhs is (0, 50) and the length is 66.67; the curve then peaks at
    // 0.75 * 66.67 = 50.
    const Point sum = f + g;
    alpha = beta = geom::dot(rhs, sum) / std::max(geom::dot(sum, sum), 1e-12);
  }
  // A zero or negative length would drop the handle or turn it backwards, against the direction
  // that was to be kept, so the old handles are returned instead.
  if (!std::isfinite(alpha) || !std::isfinite(beta) || !(alpha > 0) || !(beta > 0)) return {m, r};
  const Point hf = alpha * *df;
  const Point hu = beta * *du;
  if (!geom::is_finite(hf) || !geom::is_finite(hu)) return {m, r};
  return {hf, hu};
}

// Removes the vertex and renumbers the segments' ends above it.
void erase_vertex(VectorNetwork& n, std::uint64_t v) {
  // No segment may still end at v when this runs: only ends above v are lowered, so an end equal
  // to v would silently come to mean the next vertex.
  n.vertices.erase(n.vertices.begin() + static_cast<std::ptrdiff_t>(v));
  for (Segment& s : n.segments) {
    if (s.a > v) --s.a;
    if (s.b > v) --s.b;
  }
}

// Removes one vertex with every segment that meets it; with `heal`, a point
// between two segments from two other neighbours gets a bridge that takes
// the first removed segment's place in each loop.
void delete_vertex(VectorNetwork& n, std::uint64_t t, bool heal) {
  const std::vector<SegmentEnd> ends = segment_ends_at(n, t);
  struct Bridge {
    std::uint64_t f, u;
    Point hf, hu;
  };
  std::optional<Bridge> bridge;
  if (heal && ends.size() == 2) {
    const std::uint64_t f = far_end(n, ends[0]);
    const std::uint64_t u = far_end(n, ends[1]);
    // A neighbour that is the point itself (a segment from it to itself)
    // would leave the bridge ending nowhere.
    if (f != u && f != t && u != t && f < n.vertices.size() && u < n.vertices.size()) {
      // The handles that survive are those at the neighbours' ends, hence the flipped start flag;
      // the two at the removed point go with it.
      const Point m = handle_at(n, SegmentEnd{ends[0].segment, !ends[0].start});
      const Point r = handle_at(n, SegmentEnd{ends[1].segment, !ends[1].start});
      Bridge b{f, u, {}, {}};
      // Two straight segments heal into a straight one with zero handles; fitting is needed as
      // soon as either is curved.
      if (!n.segments[ends[0].segment].is_straight() || !n.segments[ends[1].segment].is_straight())
        std::tie(b.hf, b.hu) = bridge_handles(position(n, f), position(n, u), position(n, t), m, r);
      bridge = b;
    }
  }
  constexpr std::uint64_t kGone = std::numeric_limits<std::uint64_t>::max();
  // Maps old segment numbers to new ones, with kGone for those that met the point. The loops below
  // still hold old numbers and are translated through it.
  std::vector<std::uint64_t> renumber(n.segments.size(), kGone);
  std::vector<Segment> kept;
  kept.reserve(n.segments.size());
  for (std::uint64_t i = 0; i < n.segments.size(); ++i) {
    const Segment& s = n.segments[i];
    if (s.a == t || s.b == t) continue;
    renumber[i] = kept.size();
    kept.push_back(s);
  }
  // Taken before the push, so it is the number the bridge gets at the end of the list. Its ends f
  // and u are still old vertex numbers, which erase_vertex lowers at the end together with the
  // rest.
  const std::uint64_t bridge_index = kept.size();
  if (bridge) kept.push_back(Segment{.a = bridge->f, .b = bridge->u, .ta = bridge->hf, .tb = bridge->hu});
  n.segments = std::move(kept);
  for (doc::Region& region : n.regions) {
    for (auto& loop : region.loops) {
      std::vector<std::uint64_t> entries;
      bool bridged = false;
      for (std::uint64_t s : loop) {
        if (s < renumber.size() && renumber[s] != kGone) {
          entries.push_back(renumber[s]);
        } else if (s < renumber.size() && bridge && !bridged) {
          // The bridge stands for both removed segments, so it is entered once per loop and the
          // second removed entry is left out. With segments 0 to 3 in loop 0, 1, 2, 3 and the
          // point between 1 and 2 deleted, 3 becomes 1, the bridge is 2 and the loop reads 0, 2,
          // 1.
          entries.push_back(bridge_index);
          bridged = true;
        }
      }
      loop = std::move(entries);
    }
    std::erase_if(region.loops, [](const auto& loop) { return loop.size() < 2; });
  }
  std::erase_if(n.regions, [](const doc::Region& r) { return r.loops.empty(); });
  erase_vertex(n, t);
}

// The segments from `from` back to `to` found breadth first without using
// `skip`, listed from `from` to `to`; empty when there is no such chain.
std::vector<std::uint64_t> chain_between(const VectorNetwork& n, std::uint64_t from, std::uint64_t to,
                                         std::uint64_t skip) {
  constexpr std::uint64_t kNone = std::numeric_limits<std::uint64_t>::max();
  // For each vertex reached: the segment it was reached by, and the vertex before.
  std::vector<std::pair<std::uint64_t, std::uint64_t>> came(n.vertices.size(), {kNone, kNone});
  // Vertices are marked when queued, not when visited, so each enters the queue at most once and
  // cycles end. Both `from` and `to` index this list unchecked and must be existing vertices.
  std::vector<bool> seen(n.vertices.size(), false);
  std::deque<std::uint64_t> queue{from};
  seen[from] = true;
  while (!queue.empty()) {
    const std::uint64_t v = queue.front();
    queue.pop_front();
    if (v == to) break;
    for (const SegmentEnd& end : segment_ends_at(n, v)) {
      if (end.segment == skip) continue;
      const Segment& s = n.segments[end.segment];
      const std::uint64_t other = end.start ? s.b : s.a;
      if (other >= n.vertices.size() || seen[other]) continue;
      seen[other] = true;
      came[other] = {end.segment, v};
      queue.push_back(other);
    }
  }
  if (!seen[to] || from == to) return {};
  std::vector<std::uint64_t> back;
  // Each step takes the segment a vertex was reached by and moves to the vertex before it, which
  // yields the chain from its far end; the reversal below puts it in order.
  for (std::uint64_t v = to; v != from; v = came[v].second) back.push_back(came[v].first);
  std::reverse(back.begin(), back.end());
  return back;
}

}  // namespace

// Finds the ends by scanning all segments, so the result is in ascending segment order, and
// callers rely on that order to tell the first end from the second. A segment from a point to
// itself is listed once, by its start.
std::vector<SegmentEnd> segment_ends_at(const VectorNetwork& network, std::uint64_t vertex) {
  std::vector<SegmentEnd> out;
  for (std::uint64_t i = 0; i < network.segments.size(); ++i) {
    const Segment& s = network.segments[i];
    if (s.a == vertex) {
      out.push_back({i, true});
    } else if (s.b == vertex) {
      out.push_back({i, false});
    }
  }
  return out;
}

// Rotates each loop to start at its first gap, meaning an entry that shares no vertex with the one
// before it; a closed loop has none and stays as it is. With segments 0 (0-1), 1 (2-3) and 2
// (3-0), loop 0, 1, 2 breaks between 0 and 1 and becomes 1, 2, 0, an unbroken run. A segment
// number out of range counts as a gap.
void realign_loops(VectorNetwork& network) {
  const std::size_t count = network.segments.size();
  for (doc::Region& region : network.regions) {
    for (auto& loop : region.loops) {
      if (loop.size() < 2) continue;
      for (std::size_t h = 0; h < loop.size(); ++h) {
        const std::uint64_t cur = loop[h];
        const std::uint64_t prev = loop[h == 0 ? loop.size() - 1 : h - 1];
        if (cur >= count || prev >= count || !share_vertex(network.segments[cur], network.segments[prev])) {
          std::rotate(loop.begin(), loop.begin() + static_cast<std::ptrdiff_t>(h), loop.end());
          break;
        }
      }
    }
  }
}

// Computes both halves of a cut without touching the network, by repeated interpolation of the
// cubic's control points. The cut parameter is kept between 0.01 and 0.99 so that neither half
// collapses, and a non-finite one becomes 0.5. Nothing is returned for bad indices or a non-finite
// result.
std::optional<SplitPieces> split_pieces(const VectorNetwork& network, std::uint64_t segment, double t) {
  if (segment >= network.segments.size()) return std::nullopt;
  const Segment old = network.segments[segment];
  if (old.a >= network.vertices.size() || old.b >= network.vertices.size()) return std::nullopt;
  t = std::isfinite(t) ? std::clamp(t, 0.01, 0.99) : 0.5;
  const Point p0 = position(network, old.a);
  const Point p3 = position(network, old.b);
  const Point p1 = p0 + old.ta;
  const Point p2 = p3 + old.tb;
  const Point q1 = geom::lerp(p0, p1, t);
  const Point mid = geom::lerp(p1, p2, t);
  const Point r2 = geom::lerp(p2, p3, t);
  const Point q2 = geom::lerp(q1, mid, t);
  const Point r1 = geom::lerp(mid, r2, t);
  const Point q3 = geom::lerp(q2, r1, t);
  SplitPieces out{.first = old, .second = {}, .added = {}};
  out.second.a = 0;
  out.second.b = old.b;
  // The position follows the cubic even on a straight segment, where zero handles make it run as
  // 3t² - 2t³: t = 0.25 on a segment from 0 to 100 lands at 15.625, not 25.
  out.added.x = q3.x;
  out.added.y = q3.y;
  if (!old.is_straight()) {
    out.first.ta = q1 - p0;
    out.first.tb = q2 - q3;
    out.second.ta = r1 - q3;
    out.second.tb = r2 - p3;
    // q2 and r1 lie on one line through q3, so the two new handles already point opposite ways,
    // though their lengths may differ.
    out.added.mirror = doc::HandleMirror::Angle;
  }
  if (!geom::is_finite(q3) || !geom::is_finite(out.first.ta) || !geom::is_finite(out.first.tb) ||
      !geom::is_finite(out.second.ta) || !geom::is_finite(out.second.tb))
    return std::nullopt;
  // Both pieces refer to the new point by the number it gets when appended, so a caller has to add
  // it as the very next vertex.
  const std::uint64_t m = network.vertices.size();
  out.first.b = m;
  out.second.a = m;
  return out;
}

// The first piece keeps the old segment number and the second is appended, so no other number
// changes. In a network of three segments, splitting 1 turns a loop 0, 1, 2 into 0, 1, 3, 2.
std::optional<std::uint64_t> split_segment(VectorNetwork& network, std::uint64_t segment, double t) {
  std::optional<SplitPieces> pieces = split_pieces(network, segment, t);
  if (!pieces) return std::nullopt;
  const std::uint64_t m = network.vertices.size();
  network.vertices.push_back(pieces->added);
  network.segments[segment] = pieces->first;
  const std::uint64_t index = network.segments.size();
  network.segments.push_back(pieces->second);
  for (doc::Region& region : network.regions) {
    for (auto& loop : region.loops) {
      auto at = std::find(loop.begin(), loop.end(), segment);
      if (at != loop.end()) loop.insert(at + 1, index);
    }
  }
  return m;
}

void set_handle(VectorNetwork& network, std::uint64_t segment, bool at_start, Point handle, bool break_mirror) {
  if (!geom::is_finite(handle) || segment >= network.segments.size()) return;
  const SegmentEnd self{segment, at_start};
  const std::uint64_t v = at_start ? network.segments[segment].a : network.segments[segment].b;
  if (break_mirror) {
    handle_at(network, self) = handle;
    if (v < network.vertices.size()) network.vertices[v].mirror = doc::HandleMirror::None;
    return;
  }
  // Mirroring is followed only if exactly one other segment end meets the point; with more there
  // is no single opposite handle, and just the one that was asked for changes.
  const doc::HandleMirror mode = network.vertex_mirror(v);
  handle_at(network, self) = handle;
  std::vector<SegmentEnd> others = segment_ends_at(network, v);
  std::erase(others, self);
  if (others.size() != 1) return;
  Point& other = handle_at(network, others[0]);
  Point follows = other;
  if (mode == doc::HandleMirror::AngleAndLength) {
    follows = -handle;
  } else if (mode == doc::HandleMirror::Angle) {
    const double len = geom::length(handle);
    if (len < kTiny) return;
    const double own = geom::length(other);
    // The opposite handle turns but keeps its own length, or takes this one's if it had none: a
    // handle of (3, 4) facing one of length 10 makes that one (-6, -8).
    follows = -handle / len * (own > kTiny ? own : len);
  }
  if (geom::is_finite(follows)) other = follows;
}

bool move_handles(VectorNetwork& network, std::span<const SegmentEnd> handles, Point offset, bool break_mirror) {
  // The starting values are saved first because set_handle may also move the opposite handle,
  // which can be in the list too; reading it afterwards would add the offset to an already moved
  // value.
  std::vector<std::pair<SegmentEnd, Point>> before;
  before.reserve(handles.size());
  for (const SegmentEnd& h : handles)
    if (h.segment < network.segments.size()) before.emplace_back(h, handle_at(network, h));
  // Checked for the whole list before the first write, so a refused move changes nothing.
  for (const auto& [h, value] : before)
    if (!geom::is_finite(value + offset)) return false;
  for (const auto& [h, value] : before) set_handle(network, h.segment, h.start, value + offset, break_mirror);
  return true;
}

void set_vertex_mirroring(VectorNetwork& network, std::span<const std::uint64_t> vertices, doc::HandleMirror mode) {
  for (std::uint64_t v : vertices) {
    if (mode != doc::HandleMirror::None) {
      const std::vector<SegmentEnd> ends = segment_ends_at(network, v);
      if (ends.size() == 2) {
        Point& h1 = handle_at(network, ends[0]);
        Point& h2 = handle_at(network, ends[1]);
        const double l1 = geom::length(h1);
        const double l2 = geom::length(h2);
        // The longer handle sets the direction, and the first one on a tie. Mirrored angles keep
        // both lengths, while mirroring length as well gives both the mean: 10 and 20 become 15
        // each.
        const bool first_leads = l2 <= l1;
        Point& lead = first_leads ? h1 : h2;
        Point& follow = first_leads ? h2 : h1;
        const double lead_len = first_leads ? l1 : l2;
        const double follow_len = first_leads ? l2 : l1;
        if (lead_len > kTiny) {
          const Point u = lead / lead_len;
          double b = lead_len;
          double d = follow_len > kTiny ? follow_len : b;
          if (mode == doc::HandleMirror::AngleAndLength) b = d = (l1 + l2) / 2;
          const Point new_lead = u * b;
          const Point new_follow = -u * d;
          if (geom::is_finite(new_lead) && geom::is_finite(new_follow)) {
            lead = new_lead;
            follow = new_follow;
          }
        }
      }
    }
    // The mode is stored even when no handle could be aligned, for example at a point with one
    // segment or with two zero handles.
    if (v < network.vertices.size()) network.vertices[v].mirror = mode;
  }
}

// Lays both handles parallel to the line between the two neighbours, each a third as long as the
// distance to its own neighbour. A point at (0, 30) between (-40, 0) and (40, 0) is 50 from each
// and gets (-16.67, 0) and (16.67, 0). Neighbours at the same position give no direction, so
// nothing changes.
void smooth_vertex(VectorNetwork& network, std::uint64_t vertex) {
  if (vertex >= network.vertices.size()) return;
  const std::vector<SegmentEnd> ends = segment_ends_at(network, vertex);
  if (ends.size() != 2) return;
  const std::uint64_t n1 = far_end(network, ends[0]);
  const std::uint64_t n2 = far_end(network, ends[1]);
  if (n1 >= network.vertices.size() || n2 >= network.vertices.size()) return;
  const Point v = position(network, vertex);
  const Point p1 = position(network, n1);
  const Point p2 = position(network, n2);
  const double span = geom::distance(p1, p2);
  if (!(span >= kTiny)) return;
  const Point d = (p1 - p2) / span;
  const Point h1 = d * (geom::distance(p1, v) / 3);
  const Point h2 = -d * (geom::distance(p2, v) / 3);
  if (!geom::is_finite(h1) || !geom::is_finite(h2)) return;
  handle_at(network, ends[0]) = h1;
  handle_at(network, ends[1]) = h2;
  network.vertices[vertex].mirror = doc::HandleMirror::Angle;
}

void pull_handles(VectorNetwork& network, std::uint64_t vertex, Point drag) {
  if (!geom::is_finite(drag) || geom::length(drag) < kTiny) return;
  const std::vector<SegmentEnd> ends = segment_ends_at(network, vertex);
  if (ends.empty()) return;
  // How far the drag points towards each neighbour. It stays 0 where the neighbour is missing or
  // sits on the point itself.
  std::vector<double> along(ends.size(), 0);
  for (std::size_t i = 0; i < ends.size(); ++i) {
    const std::uint64_t other = far_end(network, ends[i]);
    if (vertex >= network.vertices.size() || other >= network.vertices.size()) continue;
    const Point chord = position(network, other) - position(network, vertex);
    const double len = geom::length(chord);
    if (len > kTiny) along[i] = geom::dot(drag, chord / len);
  }
  if (ends.size() == 1) {
    // A lone handle is flipped if needed so that it leans towards its neighbour and not away from
    // it.
    handle_at(network, ends[0]) = along[0] >= 0 ? drag : -drag;
  } else {
    // The end most in line with the drag takes it, the one least in line takes its opposite, and
    // others are left alone. Ties go to the later end here and to the earlier one below, and
    // `back` never equals `out`.
    std::size_t out = 0;
    for (std::size_t i = 1; i < ends.size(); ++i)
      if (along[i] >= along[out]) out = i;
    std::size_t back = out == 0 ? 1 : 0;
    for (std::size_t i = 0; i < ends.size(); ++i)
      if (i != out && along[i] < along[back]) back = i;
    handle_at(network, ends[out]) = drag;
    handle_at(network, ends[back]) = -drag;
  }
  if (vertex < network.vertices.size()) network.vertices[vertex].mirror = doc::HandleMirror::Angle;
}

// Replaces both handles so that the curve passes through the given point at t; false means only
// that the new handles would not be finite, while unusable input returns true and changes nothing.
bool bend_segment(VectorNetwork& network, std::uint64_t segment, double t, Point through) {
  if (segment >= network.segments.size()) return true;
  Segment& s = network.segments[segment];
  if (s.a >= network.vertices.size() || s.b >= network.vertices.size()) return true;
  if (!std::isfinite(t) || !geom::is_finite(through)) return true;
  t = std::clamp(t, 0.05, 0.95);
  const Point p0 = position(network, s.a);
  const Point p3 = position(network, s.b);
  // Handles of a third of the chord trace the straight line evenly, and adding h to both shifts
  // the curve at t by 3t(1 - t)h. For (0, 0) to (90, 0) pulled to (45, 30) at 0.5, h is (0, 40)
  // and the handles are (30, 40) and (-30, 40). The clamp on t keeps this divisor away from zero.
  const Point h = (through - (p0 + t * (p3 - p0))) / (3 * t * (1 - t));
  const Point ta = (p3 - p0) / 3 + h;
  const Point tb = (p0 - p3) / 3 + h;
  if (!geom::is_finite(ta) || !geom::is_finite(tb)) return false;
  s.ta = ta;
  s.tb = tb;
  return true;
}

// Compares the points at the same fraction of every path, takes the one closest to `point` and
// tells whether `point` is on its normal's side, with the boundary counted as inside that side. No
// result when no path yields a point.
std::optional<bool> side_of_paths(std::span<const geom::Polyline> paths, double fraction, Point point) {
  std::optional<geom::PointNormal> nearest;
  double best = 0;
  for (const geom::Polyline& path : paths) {
    const std::optional<geom::PointNormal> at = geom::point_at_fraction(path, fraction);
    if (!at) continue;
    const double d = geom::distance(at->point, point);
    if (!nearest || d < best) {
      nearest = at;
      best = d;
    }
  }
  if (!nearest) return std::nullopt;
  return geom::dot(point - nearest->point, nearest->normal) >= 0;
}

bool transform_vertices(VectorNetwork& network, std::span<const std::uint64_t> vertices,
                        const geom::Transform& map) {
  const std::vector<std::uint64_t> listed = index_set(vertices, network.vertices.size());
  if (listed.empty()) return true;
  // Changes go into a copy, so a non-finite position or tangent found midway leaves the network
  // untouched. The tangents are worked out from the original segments.
  VectorNetwork out = network;
  for (std::uint64_t v : listed) {
    const Point p = map.apply(position(network, v));
    if (!geom::is_finite(p)) return false;
    out.vertices[v].x = p.x;
    out.vertices[v].y = p.y;
  }
  const std::set<std::uint64_t> touched(listed.begin(), listed.end());
  for (const engine::TangentChange& change : transformed_tangents(network.segments, touched, map)) {
    if (!geom::is_finite(change.tangent)) return false;
    Segment& s = out.segments[change.segment];
    (change.end == engine::SegmentEnd::Start ? s.ta : s.tb) = change.tangent;
  }
  network = std::move(out);
  return true;
}

std::optional<std::uint64_t> connect_vertices(VectorNetwork& network, std::uint64_t a, std::uint64_t b,
                                              Point handle_a, Point handle_b) {
  const std::size_t n = network.vertices.size();
  if (a == b || a >= n || b >= n) return std::nullopt;
  // Read before the new segment is added, since that raises the degree of both points.
  const bool both_open = network.degree(a) == 1 && network.degree(b) == 1;
  const std::uint64_t added = network.segments.size();
  network.segments.push_back(Segment{.a = a, .b = b, .ta = finite_or_zero(handle_a), .tb = finite_or_zero(handle_b)});
  if (!both_open) return added;
  // The new segment runs from a to b, so the chain is searched from b back to a; the two together
  // make a closed loop in walking order.
  const std::vector<std::uint64_t> chain = chain_between(network, b, a, added);
  if (chain.empty()) return added;
  for (const doc::Region& region : network.regions) {
    for (const auto& loop : region.loops) {
      // If a loop already uses part of the chain, the segment is still added but no second region
      // is laid over it.
      for (std::uint64_t s : chain)
        if (std::find(loop.begin(), loop.end(), s) != loop.end()) return added;
    }
  }
  doc::Region region;
  region.loops.emplace_back();
  region.loops.back().push_back(added);
  region.loops.back().insert(region.loops.back().end(), chain.begin(), chain.end());
  region.winding = doc::Winding::NonZero;
  network.regions.push_back(std::move(region));
  return added;
}

// Removes the segments and shortens the loops that used them, but leaves their points in place and
// the loops unrotated; callers take care of both.
void remove_segments(VectorNetwork& network, std::span<const std::uint64_t> segments) {
  const std::vector<std::uint64_t> gone = index_set(segments, network.segments.size());
  if (gone.empty()) return;
  constexpr std::uint64_t kGone = std::numeric_limits<std::uint64_t>::max();
  std::vector<std::uint64_t> renumber(network.segments.size(), kGone);
  std::vector<Segment> kept;
  kept.reserve(network.segments.size() - gone.size());
  for (std::uint64_t i = 0; i < network.segments.size(); ++i) {
    if (std::binary_search(gone.begin(), gone.end(), i)) continue;
    renumber[i] = kept.size();
    kept.push_back(network.segments[i]);
  }
  network.segments = std::move(kept);
  for (doc::Region& region : network.regions) {
    for (auto& loop : region.loops) {
      std::vector<std::uint64_t> entries;
      for (std::uint64_t s : loop)
        if (s < renumber.size() && renumber[s] != kGone) entries.push_back(renumber[s]);
      loop = std::move(entries);
    }
    std::erase_if(region.loops, [](const auto& loop) { return loop.size() < 2; });
  }
  std::erase_if(network.regions, [](const doc::Region& r) { return r.loops.empty(); });
}

// The end points are noted first because removal renumbers the segments. Only points that lose
// their last segment here are erased, so a lone point elsewhere stays.
void delete_segments(VectorNetwork& network, std::span<const std::uint64_t> segments) {
  std::vector<std::uint64_t> ends;
  for (std::uint64_t i : segments) {
    if (i >= network.segments.size()) continue;
    ends.push_back(network.segments[i].a);
    ends.push_back(network.segments[i].b);
  }
  remove_segments(network, segments);
  // Highest number first: erasing a vertex shifts only those above it, so the numbers still to be
  // checked stay right.
  std::sort(ends.begin(), ends.end(), std::greater<>());
  ends.erase(std::unique(ends.begin(), ends.end()), ends.end());
  for (std::uint64_t v : ends)
    if (v < network.vertices.size() && network.degree(v) == 0) erase_vertex(network, v);
  realign_loops(network);
}

void delete_vertices(VectorNetwork& network, std::span<const std::uint64_t> vertices, bool heal) {
  const std::vector<std::uint64_t> listed = index_set(vertices, network.vertices.size());
  // Each deletion works on the network left by the one before, so neighbouring points heal into
  // one bridge: deleting 1 and 2 from the path 0-1-2-3 first bridges 1 to 3, then 0 to 3.
  for (auto it = listed.rbegin(); it != listed.rend(); ++it) delete_vertex(network, *it, heal);
  network.normalized();
  realign_loops(network);
}

void merge_vertices(VectorNetwork& network, std::uint64_t kept, std::uint64_t merged) {
  const std::size_t n = network.vertices.size();
  if (kept == merged || kept >= n || merged >= n) return;
  for (Segment& s : network.segments) {
    if (s.a == merged) s.a = kept;
    if (s.b == merged) s.b = kept;
  }
  std::vector<std::uint64_t> loops_to_self;
  for (std::uint64_t i = 0; i < network.segments.size(); ++i) {
    const Segment& s = network.segments[i];
    // Straight segments between the two points have shrunk to nothing and are removed; a curved
    // one still draws a loop and stays.
    if (s.a == kept && s.b == kept && s.is_straight()) loops_to_self.push_back(i);
  }
  remove_segments(network, loops_to_self);
  erase_vertex(network, merged);
  realign_loops(network);
}

std::uint64_t join_end_points(VectorNetwork& network, std::span<const std::uint64_t> vertices, bool smooth) {
  std::vector<std::uint64_t> points = index_set(vertices, network.vertices.size());
  std::vector<std::uint64_t> pairs;
  if (points.size() == 2) {
    // Exactly two points closer than 0.5 are fused into the lower-numbered one, which keeps its
    // position, instead of being joined by a tiny segment.
    if (geom::distance(position(network, points[0]), position(network, points[1])) < 0.5) {
      merge_vertices(network, points[0], points[1]);
      return 1;
    }
    pairs = points;
  } else {
    // From a larger selection only open ends and lone points take part; two chosen points are
    // joined whatever their degree.
    for (std::uint64_t v : points)
      if (network.degree(v) < 2) pairs.push_back(v);
  }
  std::uint64_t joins = 0;
  // Takes the lowest remaining number and pairs it with its nearest partner, so an odd point is
  // left over. Connecting only appends segments, which keeps the vertex numbers in `pairs` valid.
  while (pairs.size() >= 2) {
    const std::uint64_t d = pairs.front();
    pairs.erase(pairs.begin());
    const Point pd = position(network, d);
    std::size_t nearest = 0;
    double best = std::numeric_limits<double>::infinity();
    for (std::size_t i = 0; i < pairs.size(); ++i) {
      const double dist = geom::distance(pd, position(network, pairs[i]));
      if (dist < best) {
        best = dist;
        nearest = i;
      }
    }
    const std::uint64_t h = pairs[nearest];
    pairs.erase(pairs.begin() + static_cast<std::ptrdiff_t>(nearest));
    Point handle_d;
    Point handle_h;
    if (smooth) {
      const Point ph = position(network, h);
      const double span = geom::distance(pd, ph);
      const Point u = span > 1e-9 ? (ph - pd) / span : Point{};
      handle_d = end_vertex_direction(network, d, span / 3, u);
      handle_h = end_vertex_direction(network, h, span / 3, -u);
    }
    if (connect_vertices(network, d, h, handle_d, handle_h)) ++joins;
  }
  return joins;
}

}  // namespace sketvane::engine::vectoredit
