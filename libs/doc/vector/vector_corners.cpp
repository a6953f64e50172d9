#include "doc/vector/vector_corners.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <numbers>
#include <unordered_map>
#include <utility>

#include "geom/segment.hpp"

namespace sketvane::doc {
namespace {

using geom::CubicSegment;
using geom::Point;

// A direction shorter than this has no usable heading.
constexpr double kUsable = 1e-9;
// Turning angles closer than this to 0 or π count as no corner at all.
constexpr double kStraightAngle = 1e-6;
// Arc lengths and their inverse are found to this accuracy.
constexpr double kArcAccuracy = 1e-6;

Point position(const Vertex& v) { return {v.x, v.y}; }

// The unit vector of d when d is usable (finite and longer than kUsable).
std::optional<Point> unit(Point d) {
  const double len = geom::length(d);
  if (!(len > kUsable) || !std::isfinite(len)) return std::nullopt;
  return d / len;
}

// The first usable of P1 − P0, P2 − P0, P3 − P0, as a unit vector.
std::optional<Point> leaving_direction(const CubicSegment& c) {
  for (Point d : {c.p1 - c.p0, c.p2 - c.p0, c.p3 - c.p0}) {
    if (auto u = unit(d)) return u;
  }
  return std::nullopt;
}

// One segment seen from the corner: the cubic that starts there.
struct Arm {
  CubicSegment curve;
  bool straight = false;
  bool at_a = false;
};

Arm arm_of(const VectorNetwork& net, const SegmentEnd& end) {
  const Segment& s = net.segments[end.segment];
  const Point a = position(net.vertices[s.a]);
  const Point b = position(net.vertices[s.b]);
  Arm arm;
  arm.straight = s.is_straight();
  arm.at_a = end.at_a;
  if (end.at_a) {
    arm.curve = {a, a + s.ta, b + s.tb, b};
  } else {
    arm.curve = {b, b + s.tb, a + s.ta, a};
  }
  if (arm.straight) {
    arm.curve.p1 = arm.curve.p0;
    arm.curve.p2 = arm.curve.p3;
  }
  return arm;
}

double arm_length(const Arm& arm) {
  if (arm.straight) return geom::distance(arm.curve.p0, arm.curve.p3);
  return geom::arc_length(arm.curve, kArcAccuracy);
}

// The point at arc length d from the corner, its parameter from the corner
// and the unit direction back towards the corner there.
struct ArmCut {
  Point point;
  Point back;
  double s = 0;
};

ArmCut cut_arm(const Arm& arm, double len, double d) {
  const CubicSegment& c = arm.curve;
  ArmCut cut;
  if (arm.straight) {
    cut.s = d / len;
    cut.point = c.p0 + (c.p3 - c.p0) * cut.s;
    cut.back = -(c.p3 - c.p0) / len;
    return cut;
  }
  cut.s = std::clamp(geom::inv_arc_length(c, d, kArcAccuracy), 0.0, 1.0);
  cut.point = c.eval(cut.s);
  if (auto u = unit(c.derivative(cut.s))) {
    cut.back = -*u;
  } else if (auto v = leaving_direction(c)) {
    cut.back = -*v;
  } else {
    cut.back = {0, 0};
  }
  return cut;
}

// The kept parameter range of a segment after its corners are cut off.
struct Range {
  double t0 = 0;
  double t1 = 1;
};

// A pair of segment indices, smaller first, so that either order of two
// neighbours in a loop finds it.
struct SegmentPair {
  std::uint64_t lo = 0;
  std::uint64_t hi = 0;

  friend bool operator==(const SegmentPair&, const SegmentPair&) = default;
};

SegmentPair pair_of(std::uint64_t p, std::uint64_t q) { return p < q ? SegmentPair{p, q} : SegmentPair{q, p}; }

struct SegmentPairHash {
  std::size_t operator()(const SegmentPair& k) const {
    std::uint64_t h = k.lo * 0x9E3779B97F4A7C15ULL;
    h ^= k.hi + 0x7F4A7C159E3779B9ULL + (h << 6) + (h >> 2);
    return static_cast<std::size_t>(h);
  }
};

constexpr std::uint64_t kNoArc = std::numeric_limits<std::uint64_t>::max();

// Puts the arc of each corner, in corner order, between the first two
// neighbouring entries of every loop that are the corner's two segments (the
// last entry counting as followed by the first). Arc j has index
// first_arc + j.
//
// An arc always separates the two entries it goes between, and arcs are never
// corner segments themselves, so each neighbouring pair of the original loop
// takes at most one arc, and the corners sharing a pair of segments take that
// pair's places in the loop in turn. That lets every loop be rebuilt once
// instead of being rescanned for every corner.
void insert_arcs(std::vector<Region>& regions, const std::vector<RoundedCorner>& corners,
                 std::uint64_t first_arc) {
  if (corners.empty()) return;
  constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();
  // Each distinct pair's first corner, and for each corner the next corner
  // of the same pair, in corner order.
  std::unordered_map<SegmentPair, std::size_t, SegmentPairHash> pair_index;
  pair_index.reserve(corners.size());
  std::vector<std::size_t> first_corner;
  std::vector<std::size_t> last_corner;
  std::vector<std::size_t> next_corner(corners.size(), kNone);
  for (std::size_t j = 0; j < corners.size(); ++j) {
    const auto [it, added] =
        pair_index.try_emplace(pair_of(corners[j].first_segment, corners[j].second_segment), first_corner.size());
    if (added) {
      first_corner.push_back(j);
      last_corner.push_back(j);
    } else {
      next_corner[last_corner[it->second]] = j;
      last_corner[it->second] = j;
    }
  }

  // For each pair, the corner that takes its next place in the current loop
  // (kNone once all are placed); valid only where seen_in matches the loop.
  std::vector<std::size_t> up_next(first_corner.size(), kNone);
  std::vector<std::size_t> seen_in(first_corner.size(), 0);
  std::size_t loop_number = 0;
  std::vector<std::uint64_t> arc_after;
  std::vector<std::uint64_t> rebuilt;
  for (Region& region : regions) {
    for (auto& loop : region.loops) {
      ++loop_number;
      const std::size_t n = loop.size();
      arc_after.assign(n, kNoArc);
      bool any = false;
      for (std::size_t i = 0; i < n; ++i) {
        const std::uint64_t p = loop[i];
        const std::uint64_t q = loop[(i + 1) % n];
        if (p == q) continue;
        const auto it = pair_index.find(pair_of(p, q));
        if (it == pair_index.end()) continue;
        const std::size_t k = it->second;
        if (seen_in[k] != loop_number) {
          seen_in[k] = loop_number;
          up_next[k] = first_corner[k];
        }
        const std::size_t j = up_next[k];
        if (j == kNone) continue;
        arc_after[i] = first_arc + j;
        up_next[k] = next_corner[j];
        any = true;
      }
      if (!any) continue;
      rebuilt.clear();
      rebuilt.reserve(2 * n);
      for (std::size_t i = 0; i < n; ++i) {
        rebuilt.push_back(loop[i]);
        if (arc_after[i] != kNoArc) rebuilt.push_back(arc_after[i]);
      }
      loop.assign(rebuilt.begin(), rebuilt.end());
    }
  }
}

}  // namespace

std::vector<std::vector<SegmentEnd>> segment_ends(const VectorNetwork& net) {
  std::vector<std::vector<SegmentEnd>> ends(net.vertices.size());
  for (std::uint64_t i = 0; i < net.segments.size(); ++i) {
    const Segment& s = net.segments[i];
    if (s.a < ends.size()) ends[s.a].push_back({i, true});
    if (s.b < ends.size()) ends[s.b].push_back({i, false});
  }
  return ends;
}

std::optional<RoundedCorner> corner_at(const VectorNetwork& net, std::uint64_t v,
                                       const std::vector<std::vector<SegmentEnd>>& ends) {
  if (v >= net.vertices.size() || v >= ends.size() || ends[v].size() != 2) return std::nullopt;
  const double r = net.vertices[v].radius;
  if (!std::isfinite(r) || !(r > 0)) return std::nullopt;
  const SegmentEnd& e1 = ends[v][0];
  const SegmentEnd& e2 = ends[v][1];
  if (e1.segment == e2.segment) return std::nullopt;
  const auto exists = [&](const SegmentEnd& e) {
    if (e.segment >= net.segments.size()) return false;
    const Segment& s = net.segments[e.segment];
    return s.a < net.vertices.size() && s.b < net.vertices.size();
  };
  if (!exists(e1) || !exists(e2)) return std::nullopt;

  const Arm arm1 = arm_of(net, e1);
  const Arm arm2 = arm_of(net, e2);
  const auto d1 = leaving_direction(arm1.curve);
  const auto d2 = leaving_direction(arm2.curve);
  if (!d1 || !d2) return std::nullopt;
  const double theta = std::acos(std::clamp(geom::dot(*d1, *d2), -1.0, 1.0));
  if (theta < kStraightAngle || std::numbers::pi - theta < kStraightAngle) return std::nullopt;

  const double len1 = arm_length(arm1);
  const double len2 = arm_length(arm2);
  if (!(len1 > kUsable) || !(len2 > kUsable)) return std::nullopt;

  const double d = std::min(r / std::tan(theta / 2), std::min(len1, len2) * 0.5);
  const ArmCut c1 = cut_arm(arm1, len1, d);
  const ArmCut c2 = cut_arm(arm2, len2, d);

  const double phi = std::acos(std::clamp(-geom::dot(c1.back, c2.back), -1.0, 1.0));
  const double chord = geom::distance(c2.point, c1.point);
  // The handle of a cubic circle arc through both points with sweep φ.
  const double k = phi < kUsable ? chord / 3
                                 : chord * (4.0 / 3.0) * std::tan(phi / 4) / (2 * std::sin(phi / 2));
  if (!geom::is_finite(c1.point) || !geom::is_finite(c2.point) || !std::isfinite(k)) return std::nullopt;

  RoundedCorner corner;
  corner.start_point = c1.point;
  corner.end_point = c2.point;
  corner.start_handle = c1.back * k;
  corner.end_handle = c2.back * k;
  corner.vertex = v;
  corner.first_segment = e1.segment;
  corner.second_segment = e2.segment;
  corner.first_t = e1.at_a ? c1.s : 1 - c1.s;
  corner.second_t = e2.at_a ? c2.s : 1 - c2.s;
  corner.first_at_a = e1.at_a;
  corner.second_at_a = e2.at_a;
  return corner;
}

std::optional<VectorNetwork> with_rounded_corners(const VectorNetwork& net) {
  const bool any = std::any_of(net.vertices.begin(), net.vertices.end(),
                               [](const Vertex& v) { return v.radius > 0; });
  if (!any) return std::nullopt;

  const auto ends = segment_ends(net);
  std::vector<RoundedCorner> corners;
  for (std::uint64_t v = 0; v < net.vertices.size(); ++v) {
    if (auto c = corner_at(net, v, ends)) corners.push_back(*c);
  }

  VectorNetwork out = net;
  for (Vertex& v : out.vertices) v.radius = 0;

  std::vector<Range> ranges(net.segments.size());
  for (const RoundedCorner& c : corners) {
    Range& r1 = ranges[c.first_segment];
    (c.first_at_a ? r1.t0 : r1.t1) = c.first_t;
    Range& r2 = ranges[c.second_segment];
    (c.second_at_a ? r2.t0 : r2.t1) = c.second_t;
  }

  // Curves are cut from the geometry as it was before any vertex moves.
  for (std::size_t i = 0; i < net.segments.size(); ++i) {
    const Range& r = ranges[i];
    Segment& s = out.segments[i];
    if ((r.t0 == 0 && r.t1 == 1) || s.is_straight()) continue;
    // Only segments at a corner have a cut range, and those have both vertices.
    const Point a = position(net.vertices[s.a]);
    const Point b = position(net.vertices[s.b]);
    const CubicSegment part = CubicSegment{a, a + s.ta, b + s.tb, b}.subsegment(r.t0, r.t1);
    s.ta = part.p1 - part.p0;
    s.tb = part.p2 - part.p3;
  }

  out.vertices.reserve(net.vertices.size() + corners.size());
  out.segments.reserve(net.segments.size() + corners.size());
  for (const RoundedCorner& c : corners) {
    const std::uint64_t n = out.vertices.size();
    Vertex& corner_vertex = out.vertices[c.vertex];
    corner_vertex.x = c.start_point.x;
    corner_vertex.y = c.start_point.y;
    Vertex end;
    end.x = c.end_point.x;
    end.y = c.end_point.y;
    out.vertices.push_back(end);
    Segment& second = out.segments[c.second_segment];
    (c.second_at_a ? second.a : second.b) = n;
    // The arc's index is net.segments.size() + its place among the corners;
    // the loops take it below.
    out.segments.push_back(Segment{c.vertex, n, c.start_handle, c.end_handle});
  }
  insert_arcs(out.regions, corners, net.segments.size());
  return out;
}

}  // namespace sketvane::doc
