#include "doc/vector_corners.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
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

// Puts segment m between the first adjacent pair of the two corner segments
// in each loop (the last index counting as followed by the first).
void insert_arc(std::vector<std::uint64_t>& loop, std::uint64_t first, std::uint64_t second,
                std::uint64_t m) {
  const std::size_t n = loop.size();
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint64_t p = loop[i];
    const std::uint64_t q = loop[(i + 1) % n];
    if ((p == first && q == second) || (p == second && q == first)) {
      loop.insert(loop.begin() + static_cast<std::ptrdiff_t>(i + 1), m);
      return;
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

  for (const RoundedCorner& c : corners) {
    const std::uint64_t n = out.vertices.size();
    const std::uint64_t m = out.segments.size();
    Vertex& corner_vertex = out.vertices[c.vertex];
    corner_vertex.x = c.start_point.x;
    corner_vertex.y = c.start_point.y;
    Vertex end;
    end.x = c.end_point.x;
    end.y = c.end_point.y;
    out.vertices.push_back(end);
    Segment& second = out.segments[c.second_segment];
    (c.second_at_a ? second.a : second.b) = n;
    out.segments.push_back(Segment{c.vertex, n, c.start_handle, c.end_handle});
    for (Region& region : out.regions) {
      for (auto& loop : region.loops) insert_arc(loop, c.first_segment, c.second_segment, m);
    }
  }
  return out;
}

}  // namespace sketvane::doc
