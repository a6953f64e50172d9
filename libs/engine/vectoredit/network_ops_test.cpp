/*
 * Checks the network edits on small hand-made networks whose results can be worked out on paper.
 * Helpers build a polyline, a corner or a curve; a test then sets handles or mirroring directly,
 * calls one edit, and compares indices, handles and loops with the expected values. Curve shapes
 * are compared by sampling the cubic before and after, while edits that must change nothing are
 * checked by comparing the whole network with a copy taken first. Where several variants share a
 * check they sit in a table, and the case name or parameter is streamed into the failure message.
 */
#include "engine/vectoredit/network_ops_p.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>
#include <vector>

#include "geom/segment.hpp"

namespace sketvane::engine::vectoredit {
namespace {

using doc::HandleMirror;
using doc::VectorNetwork;
using geom::Point;
using Indices = std::vector<std::uint64_t>;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Points become vertices in list order, and segment i runs from point i to point i + 1. A closed
// polyline adds the segment back to point 0 and one region whose loop lists the segments in order,
// which the loop tests below rely on.
VectorNetwork polyline(std::vector<Point> points, bool closed = false) {
  return VectorNetwork::from_points(points, closed);
}

// Handles left out are zero, which makes the segment straight. The indices are not checked, so a
// caller can name a vertex pair that the polyline did not connect.
doc::Segment seg(std::uint64_t a, std::uint64_t b, Point ta = {}, Point tb = {}) {
  doc::Segment s;
  s.a = a;
  s.b = b;
  s.ta = ta;
  s.tb = tb;
  return s;
}

// Handles are stored as offsets from their own end point, so they are added to it to get the
// cubic's control points. The segment and both of its vertices must exist, since nothing here
// checks the indices.
geom::CubicSegment curve_of(const VectorNetwork& n, std::uint64_t s) {
  const doc::Segment& seg = n.segments[s];
  const Point a{n.vertices[seg.a].x, n.vertices[seg.a].y};
  const Point b{n.vertices[seg.b].x, n.vertices[seg.b].y};
  return {a, a + seg.ta, b + seg.tb, b};
}

// The smallest distance from p to 2049 samples of the segment's curve.
double distance_to(const VectorNetwork& n, std::uint64_t s, Point p) {
  const geom::CubicSegment c = curve_of(n, s);
  double best = std::numeric_limits<double>::infinity();
  // The samples are evenly spaced in the parameter, so the result can only be equal to or larger
  // than the true distance. Tests using it need a tolerance that covers the gap between samples.
  for (int i = 0; i <= 2048; ++i) best = std::min(best, geom::distance(c.eval(i / 2048.0), p));
  return best;
}

// One curved segment (0, 0) → (100, 0) with handles (30, 60) and (-20, 80).
VectorNetwork one_curve() {
  VectorNetwork n = polyline({{0, 0}, {100, 0}});
  n.segments[0].ta = {30, 60};
  n.segments[0].tb = {-20, 80};
  return n;
}

TEST(CurveOps, SplittingTracesTheOldCurveExactly) {
  for (double t : {0.25, 0.5, 0.9}) {
    VectorNetwork n = one_curve();
    const geom::CubicSegment before = curve_of(n, 0);
    const auto m = split_segment(n, 0, t);
    // The network had points 0 and 1, so the new point is appended as 2 and the old end keeps its
    // index.
    ASSERT_EQ(m, 2u);
    ASSERT_EQ(n.segments.size(), 2u);
    EXPECT_EQ(n.segments[0].b, 2u);
    EXPECT_EQ(n.segments[1].a, 2u);
    EXPECT_EQ(n.segments[1].b, 1u);
    EXPECT_EQ(n.vertices[2].mirror, HandleMirror::Angle);
    const geom::CubicSegment q = curve_of(n, 0);
    const geom::CubicSegment r = curve_of(n, 1);
    for (int i = 0; i <= 64; ++i) {
      const double u = i / 64.0;
      // The first piece covers 0..t of the old curve and the second t..1, so their parameters have
      // to be rescaled before comparing. With t = 0.25 and u = 0.5 the first piece is compared
      // with the old curve at 0.125 and the second at 0.625.
      EXPECT_LT(geom::distance(q.eval(u), before.eval(u * t)), 1e-9) << t << " " << u;
      EXPECT_LT(geom::distance(r.eval(u), before.eval(t + u * (1 - t))), 1e-9) << t << " " << u;
    }
  }
}

TEST(CurveOps, SplittingClampsItsParameter) {
  struct Case {
    double t;
    double x;  // where the new point lands on a straight segment 0..100 (the cubic's parameter)
  };
  // A straight segment is the cubic (0,0) (0,0) (100,0) (100,0): at t its x
  // is 100·(3t² − 2t³).
  const auto x_at = [](double t) { return 100 * (3 * t * t - 2 * t * t * t); };
  // x is not proportional to t: 0.01 lands at x = 0.0298 and 0.99 at x = 99.9702, while the middle
  // gives exactly 50. Inputs 0 and -3 must therefore agree, and a NaN has to fall back to the
  // middle instead of passing through the clamp.
  for (const Case& c : {Case{0, x_at(0.01)}, Case{1, x_at(0.99)}, Case{kNaN, 50}, Case{-3, x_at(0.01)}}) {
    VectorNetwork n = polyline({{0, 0}, {100, 0}});
    ASSERT_TRUE(split_segment(n, 0, c.t));
    EXPECT_NEAR(n.vertices[2].x, c.x, 1e-9) << c.t;
    // Straight halves stay straight and the new point has no mirroring.
    EXPECT_TRUE(n.segments[0].is_straight());
    EXPECT_TRUE(n.segments[1].is_straight());
    EXPECT_FALSE(n.vertices[2].mirror);
  }
  VectorNetwork n = polyline({{0, 0}, {100, 0}});
  EXPECT_FALSE(split_segment(n, 1, 0.5));
  // The segment exists here but its end names a vertex that does not, which must be refused as
  // well. The vertex count afterwards shows that neither refused call left a new point behind.
  n.segments[0].b = 7;
  EXPECT_FALSE(split_segment(n, 0, 0.5));
  EXPECT_EQ(n.vertices.size(), 2u);
}

TEST(CurveOps, SplittingInsertsAfterTheFirstOccurrenceInLoops) {
  VectorNetwork n = polyline({{0, 0}, {100, 0}, {100, 100}}, true);
  // The second loop is made by hand to list segment 0 twice. The new segment gets index 3 and goes
  // in only after the first 0, so {2, 0, 1, 0} becomes {2, 0, 3, 1, 0}.
  n.regions[0].loops = {{0, 1, 2}, {2, 0, 1, 0}};
  ASSERT_EQ(split_segment(n, 0, 0.5), 3u);
  EXPECT_EQ(n.regions[0].loops[0], (Indices{0, 3, 1, 2}));
  EXPECT_EQ(n.regions[0].loops[1], (Indices{2, 0, 3, 1, 0}));
}

// A point between two segments: (0, 0) → (50, 0) → (100, 0), the handles at
// the middle point given.
VectorNetwork corner(Point into, Point out) {
  // Both handles are offsets from the middle point, vertex 1: `into` ends segment 0 and `out`
  // starts segment 1. A smooth point therefore has them pointing opposite ways, such as (-10, 0)
  // and (10, 0).
  VectorNetwork n = polyline({{0, 0}, {50, 0}, {100, 0}});
  n.segments[0].tb = into;
  n.segments[1].ta = out;
  return n;
}

TEST(CurveOps, SetHandleFollowsTheMirroringInForce) {
  struct Case {
    const char* name;
    std::optional<HandleMirror> own;
    Point other_before;
    bool break_mirror;
    Point handle;
    Point other_after;
    std::optional<HandleMirror> own_after;
  };
  // In the "angle" rows the other handle takes the opposite direction but keeps its own length:
  // against (0, 5), a handle of length 10 becomes (0, -10). With no length of its own it takes the
  // new one, so (3, 4) gives (-3, -4). A zero handle has no direction to mirror, so the other
  // stays put.
  const Case cases[] = {
      {"angle and length copies the opposite", HandleMirror::AngleAndLength, {10, 0}, false, {0, 5}, {0, -5},
       HandleMirror::AngleAndLength},
      {"angle keeps the other's length", HandleMirror::Angle, {10, 0}, false, {0, 5}, {0, -10}, HandleMirror::Angle},
      {"angle with no other handle takes the new length", HandleMirror::Angle, {0, 0}, false, {3, 4}, {-3, -4},
       HandleMirror::Angle},
      {"angle with a zero-length handle changes only itself", HandleMirror::Angle, {10, 0}, false, {0, 0},
       {10, 0}, HandleMirror::Angle},
      {"none leaves the other alone", HandleMirror::None, {10, 0}, false, {0, 5}, {10, 0}, HandleMirror::None},
      {"inferred from the handles: opposite and equal", std::nullopt, {10, 0}, false, {0, 7}, {0, -7},
       std::nullopt},
      {"breaking leaves the other and records none", HandleMirror::AngleAndLength, {10, 0}, true, {0, 5},
       {10, 0}, HandleMirror::None},
  };
  for (const Case& c : cases) {
    // The end handle starts as the exact opposite of the other one. With no mirroring recorded,
    // that pair is what the rule is inferred from, so it has to be read before the new handle is
    // written; the point's own setting then stays unset.
    VectorNetwork n = corner({-c.other_before.x, -c.other_before.y}, c.other_before);
    // The segment 0 end handle at point 1 is set; the other is segment 1's start.
    if (std::string_view(c.name).starts_with("inferred")) n.segments[0].tb = {-10, 0};
    n.vertices[1].mirror = c.own;
    set_handle(n, 0, false, c.handle, c.break_mirror);
    EXPECT_EQ(n.segments[0].tb, c.handle) << c.name;
    EXPECT_EQ(n.segments[1].ta, c.other_after) << c.name;
    EXPECT_EQ(n.vertices[1].mirror, c.own_after) << c.name;
  }
  // Non-finite handles and segments out of range change nothing.
  VectorNetwork n = corner({-10, 0}, {10, 0});
  const VectorNetwork before = n;
  set_handle(n, 0, false, {kNaN, 1}, false);
  // Breaking the mirror is requested here too, so this also shows that an index out of range does
  // not record "none" on some point.
  set_handle(n, 9, true, {1, 1}, true);
  EXPECT_EQ(n, before);
}

// Point 1 is the end of segment 0 and the start of segments 1 and 3. With three ends there is no
// single opposite handle, so even "angle and length" on the point must not move the other two.
TEST(CurveOps, SetHandleAtAJunctionOfThreeMovesNoOtherHandle) {
  VectorNetwork n = polyline({{0, 0}, {50, 0}, {100, 0}, {50, 50}});
  n.segments.push_back(seg(1, 3, {0, 10}));
  n.segments[0].tb = {-10, 0};
  n.segments[1].ta = {10, 0};
  n.vertices[1].mirror = HandleMirror::AngleAndLength;
  const VectorNetwork before = n;
  set_handle(n, 0, false, {-3, 9}, false);
  EXPECT_EQ(n.segments[1], before.segments[1]);
  EXPECT_EQ(n.segments[3], before.segments[3]);
}

TEST(CurveOps, MovingHandlesStartsFromTheirValuesBeforeTheMove) {
  // Both handles of a mirrored point move by the same offset: each from its
  // own earlier value, the second one's mirroring applied last.
  VectorNetwork n = corner({-10, 0}, {10, 0});
  n.vertices[1].mirror = HandleMirror::AngleAndLength;
  const std::vector<SegmentEnd> both{{0, false}, {1, true}};
  // The first move gives (-10, 5) and mirrors segment 1's start to (10, -5). The second must still
  // start from the old (10, 0): it gives (10, 5) and mirrors back to (-10, -5). Starting from the
  // current value would add the offset to (10, -5) and end at (10, 0).
  move_handles(n, both, {0, 5}, false);
  EXPECT_EQ(n.segments[1].ta, (Point{10, 5}));
  EXPECT_EQ(n.segments[0].tb, (Point{-10, -5}));
  // Handles of segments past the end are dropped.
  move_handles(n, std::vector<SegmentEnd>{{5, true}}, {1, 1}, false);
  EXPECT_EQ(n.segments[1].ta, (Point{10, 5}));
}

TEST(CurveOps, MirroringLinesUpTheTwoHandles) {
  // Lengths 10 and 30: the longer one leads.
  VectorNetwork n = corner({0, 10}, {30, 0});
  // The shared length is the mean of the two, (10 + 30) / 2 = 20, laid along the longer handle's
  // direction and its opposite.
  set_vertex_mirroring(n, Indices{1}, HandleMirror::AngleAndLength);
  EXPECT_EQ(n.segments[1].ta, (Point{20, 0}));
  EXPECT_EQ(n.segments[0].tb, (Point{-20, 0}));
  EXPECT_EQ(n.vertices[1].mirror, HandleMirror::AngleAndLength);

  n = corner({0, 10}, {30, 0});
  // Here only the direction is shared: the longer handle stays as it is, and the shorter one turns
  // to face away from it with its length of 10 kept.
  set_vertex_mirroring(n, Indices{1}, HandleMirror::Angle);
  EXPECT_EQ(n.segments[1].ta, (Point{30, 0}));
  EXPECT_EQ(n.segments[0].tb, (Point{-10, 0}));

  // A missing handle gets the leader's length; "none" only records.
  n = corner({0, 0}, {0, 8});
  set_vertex_mirroring(n, Indices{1}, HandleMirror::Angle);
  EXPECT_EQ(n.segments[0].tb, (Point{0, -8}));
  n = corner({0, 10}, {30, 0});
  // The list mixes a middle point, an end point and an index past the end, which must be skipped
  // without stopping the others.
  set_vertex_mirroring(n, Indices{1, 0, 99}, HandleMirror::None);
  EXPECT_EQ(n.segments[0].tb, (Point{0, 10}));
  EXPECT_EQ(n.vertices[1].mirror, HandleMirror::None);
  EXPECT_EQ(n.vertices[0].mirror, HandleMirror::None);

  // An end point records the mode without handles to line up.
  n = corner({0, 10}, {30, 0});
  set_vertex_mirroring(n, Indices{0}, HandleMirror::Angle);
  EXPECT_EQ(n.vertices[0].mirror, HandleMirror::Angle);
  EXPECT_EQ(n.segments[0].ta, (Point{}));
}

// The handles run parallel to the line between the neighbours, but their lengths come from the
// distances to the point itself: 50 / 3 towards (0, 0) and hypot(60, 40) / 3, about 24.04, towards
// (90, 0).
TEST(CurveOps, SmoothingLaysHandlesAlongTheNeighbours) {
  VectorNetwork n = polyline({{0, 0}, {30, 40}, {90, 0}});
  smooth_vertex(n, 1);
  // Neighbours N1 = (0, 0) (segment 0's far end) and N2 = (90, 0): d = (-1, 0).
  EXPECT_NEAR(n.segments[0].tb.x, -50.0 / 3, 1e-12);
  EXPECT_EQ(n.segments[0].tb.y, 0);
  EXPECT_NEAR(n.segments[1].ta.x, std::hypot(60, 40) / 3, 1e-12);
  EXPECT_EQ(n.vertices[1].mirror, HandleMirror::Angle);

  // End points, junctions of three and neighbours on one spot stay as they are.
  VectorNetwork end = polyline({{0, 0}, {30, 40}, {90, 0}});
  smooth_vertex(end, 0);
  EXPECT_EQ(end, polyline({{0, 0}, {30, 40}, {90, 0}}));
  VectorNetwork three = polyline({{0, 0}, {30, 40}, {90, 0}, {30, 90}});
  three.segments.push_back(seg(1, 3));
  const VectorNetwork three_before = three;
  smooth_vertex(three, 1);
  EXPECT_EQ(three, three_before);
  // Both neighbours lie on (0, 0), so the line between them has no direction. The whole network is
  // compared, so the mirroring must stay unset as well.
  VectorNetwork pair = polyline({{0, 0}, {30, 40}, {0, 0}});
  const VectorNetwork pair_before = pair;
  smooth_vertex(pair, 1);
  EXPECT_EQ(pair, pair_before);
}

TEST(CurveOps, PullingHandlesOutOfAPoint) {
  VectorNetwork n = polyline({{0, 0}, {50, 0}, {100, 0}});
  pull_handles(n, 1, {10, 2});
  // The drag points towards (100, 0): segment 1's start gets it, segment 0's end its opposite.
  EXPECT_EQ(n.segments[1].ta, (Point{10, 2}));
  EXPECT_EQ(n.segments[0].tb, (Point{-10, -2}));
  EXPECT_EQ(n.vertices[1].mirror, HandleMirror::Angle);

  VectorNetwork end = polyline({{0, 0}, {50, 0}});
  pull_handles(end, 1, {10, 0});  // away from its one neighbour
  // An end point has a single handle. The drag points away from the only neighbour, so that handle
  // takes the opposite of the drag and points towards the neighbour.
  EXPECT_EQ(end.segments[0].tb, (Point{-10, 0}));
  const VectorNetwork before = end;
  // A drag this short has no usable direction, and a NaN has none at all. Neither may touch the
  // handles or the mirroring.
  pull_handles(end, 1, {1e-12, 0});
  pull_handles(end, 1, {kNaN, 0});
  EXPECT_EQ(end, before);
}

TEST(CurveOps, BendingPassesThroughThePoint) {
  VectorNetwork n = polyline({{0, 0}, {90, 0}});
  // The target is already the middle of the straight line, and the handles come out as a third of
  // its length, 90 / 3 = 30, each pointing inwards.
  bend_segment(n, 0, 0.5, {45, 0});
  EXPECT_EQ(n.segments[0].ta, (Point{30, 0}));
  EXPECT_EQ(n.segments[0].tb, (Point{-30, 0}));
  for (double t : {0.3, 0.5, 0.8}) {
    bend_segment(n, 0, t, {40, 25});
    EXPECT_LT(geom::distance(curve_of(n, 0).eval(t), Point{40, 25}), 1e-9) << t;
  }
  // t = 0 bends at 0.05.
  bend_segment(n, 0, 0, {10, 10});
  EXPECT_LT(geom::distance(curve_of(n, 0).eval(0.05), Point{10, 10}), 1e-9);
  const VectorNetwork before = n;
  bend_segment(n, 0, kNaN, {1, 1});
  bend_segment(n, 3, 0.5, {1, 1});
  EXPECT_EQ(n, before);
}

// The test points are built from the normal that `point_at_fraction` returns, so the expected side
// follows the library's own orientation and not a sign written here.
TEST(CurveOps, SideOfPaths) {
  EXPECT_FALSE(side_of_paths({}, 0.5, {0, 0}));
  geom::Polyline line;
  line.push_point({0, 0});
  line.push_point({100, 0});
  const std::vector<geom::Polyline> paths{line};
  const std::optional<geom::PointNormal> at = geom::point_at_fraction(line, 0.5);
  ASSERT_TRUE(at);
  EXPECT_EQ(side_of_paths(paths, 0.5, {50, 0}), true);  // on the path
  EXPECT_EQ(side_of_paths(paths, 0.5, at->point + at->normal * 5), true);
  EXPECT_EQ(side_of_paths(paths, 0.5, at->point - at->normal * 5), false);
  // The nearer of two paths decides.
  geom::Polyline far;
  far.push_point({100, 300});
  far.push_point({0, 300});
  // `far` comes first and runs the opposite way, so its normal points up towards the test point
  // and it would answer true. The false result shows that distance decides, not list order.
  const std::vector<geom::Polyline> two{far, line};
  EXPECT_EQ(side_of_paths(two, 0.5, at->point - at->normal * 5), false);
}

// A smooth arc through three points: (0, 0), (50, -30), (100, 0).
VectorNetwork smooth_arc() {
  // The handles at the middle point are opposite and equal and the shape is symmetric about x =
  // 50, so one cubic can replace both segments and still pass through the removed point.
  VectorNetwork n = polyline({{0, 0}, {50, -30}, {100, 0}});
  n.segments[0].ta = {10, -20};
  n.segments[0].tb = {-20, 0};
  n.segments[1].ta = {20, 0};
  n.segments[1].tb = {-10, -20};
  return n;
}

TEST(DeleteOps, HealingBridgesThroughTheRemovedPoint) {
  VectorNetwork n = smooth_arc();
  delete_vertices(n, Indices{1}, true);
  // The old point 2 becomes point 1 once the middle one is gone, which is why the bridge is
  // expected to run from 0 to 1.
  ASSERT_EQ(n.vertices.size(), 2u);
  ASSERT_EQ(n.segments.size(), 1u);
  EXPECT_EQ(n.segments[0].a, 0u);
  EXPECT_EQ(n.segments[0].b, 1u);
  EXPECT_LT(distance_to(n, 0, {50, -30}), 1e-3);
  // Each outer handle keeps its direction.
  EXPECT_NEAR(geom::cross(n.segments[0].ta, Point{10, -20}), 0, 1e-9);
  // A zero cross product alone would also accept a handle turned right round; the positive dot
  // product rules that out.
  EXPECT_GT(geom::dot(n.segments[0].ta, Point{10, -20}), 0);
  EXPECT_NEAR(geom::cross(n.segments[0].tb, Point{-10, -20}), 0, 1e-9);

  // Without healing both segments go and the outer points stay.
  VectorNetwork gap = smooth_arc();
  delete_vertices(gap, Indices{1}, false);
  EXPECT_EQ(gap.vertices.size(), 2u);
  EXPECT_TRUE(gap.segments.empty());

  // A corner between straight lines becomes one straight line.
  VectorNetwork straight = polyline({{0, 0}, {50, 50}, {100, 0}});
  delete_vertices(straight, Indices{1}, true);
  ASSERT_EQ(straight.segments.size(), 1u);
  // Straightness wins over passing through the removed point here: the bridge runs directly
  // between the outer points and does not go near (50, 50).
  EXPECT_TRUE(straight.segments[0].is_straight());
}

TEST(DeleteOps, HealingRulesAndLoops) {
  struct Case {
    const char* name;
    VectorNetwork network;
    Indices deleted;
    bool heal;
    std::size_t vertices;
    std::size_t segments;
    std::vector<std::vector<Indices>> loops;  // per region
  };
  VectorNetwork star = polyline({{50, 50}, {0, 0}, {100, 0}, {50, 100}});
  star.segments = {seg(0, 1), seg(0, 2), seg(0, 3)};
  VectorNetwork pair = polyline({{0, 0}, {100, 0}});
  // Both segments at point 0 lead to point 1, so a bridge would run from that point to itself.
  // Deleting point 0 must leave one lone point and no region.
  pair.segments.push_back(seg(1, 0, {0, 30}, {0, 30}));
  pair.regions.emplace_back();
  pair.regions.back().loops = {{0, 1}};
  VectorNetwork pentagon = polyline({{0, 0}, {100, 0}, {120, 80}, {50, 120}, {-20, 80}}, true);
  VectorNetwork triangle = polyline({{0, 0}, {100, 0}, {50, 80}}, true);
  // For the pentagon without point 1, the bridge takes the place of segments 0 and 1 and is
  // numbered after the remaining three, giving {3, 0, 1, 2}. For points 3 and 1, the expected loop
  // follows from removing the higher one first: {0, 1, 3, 2}, then {2, 1, 0}. The opposite order
  // would number the bridges differently. The repeated 3 must count once, or another point would
  // go too.
  const Case cases[] = {
      {"three segments meet: no bridge", star, {0}, true, 3, 0, {}},
      {"a closed pair: no bridge", pair, {0}, true, 1, 0, {}},
      {"the bridge takes the first removed segment's place in the loop", pentagon, {1}, true, 4, 4, {{{3, 0, 1, 2}}}},
      {"without healing the loop keeps what is left", pentagon, {1}, false, 4, 3, {{{0, 1, 2}}}},
      {"a triangle healed is a closed pair", triangle, {2}, true, 2, 2, {{{0, 1}}}},
      {"two points of a pentagon at once", pentagon, {3, 1, 3}, true, 3, 3, {{{2, 1, 0}}}},
      {"indices past the end are skipped", triangle, {7}, true, 3, 3, {{{0, 1, 2}}}},
  };
  for (const Case& c : cases) {
    VectorNetwork n = c.network;
    delete_vertices(n, c.deleted, c.heal);
    EXPECT_EQ(n.vertices.size(), c.vertices) << c.name;
    EXPECT_EQ(n.segments.size(), c.segments) << c.name;
    // Loops are gathered per region, so an empty expected list also demands that no region is
    // left.
    std::vector<std::vector<Indices>> loops;
    for (const doc::Region& r : n.regions) loops.push_back(r.loops);
    EXPECT_EQ(loops, c.loops) << c.name;
    // Every remaining segment must still name existing points after the renumbering, which the
    // counts alone would not show.
    for (const doc::Segment& s : n.segments) {
      EXPECT_LT(s.a, n.vertices.size()) << c.name;
      EXPECT_LT(s.b, n.vertices.size()) << c.name;
    }
  }
}

TEST(DeleteOps, DeletingSegmentsDropsPointsLeftAlone) {
  // A path 0 - 1 - 2 - 3: removing the middle segment keeps every point
  // (each still has a segment); removing the first drops point 0 only.
  VectorNetwork n = polyline({{0, 0}, {10, 0}, {20, 0}, {30, 0}});
  delete_segments(n, Indices{1});
  EXPECT_EQ(n.vertices.size(), 4u);
  EXPECT_EQ(n.segments.size(), 2u);
  n = polyline({{0, 0}, {10, 0}, {20, 0}, {30, 0}});
  // Segment 0 is listed twice and 8 does not exist, yet exactly one segment may go. Old point 1
  // becomes point 0, so the two remaining segments run 0 to 1 and 1 to 2.
  delete_segments(n, Indices{0, 0, 8});
  ASSERT_EQ(n.vertices.size(), 3u);
  EXPECT_EQ(n.vertices[0].x, 10);
  EXPECT_EQ(n.segments[0].a, 0u);
  EXPECT_EQ(n.segments[1].b, 2u);
  // A segment of a loop of three leaves a loop of two, realigned to start at its break.
  VectorNetwork triangle = polyline({{0, 0}, {100, 0}, {50, 80}}, true);
  // Removing segment 1 leaves {0, 2} in the loop, and old segment 2 is renumbered to 1, giving {0,
  // 1}.
  delete_segments(triangle, Indices{1});
  ASSERT_EQ(triangle.regions.size(), 1u);
  EXPECT_EQ(triangle.regions[0].loops[0], (Indices{0, 1}));
  // Only one entry would remain in the loop, fewer than the two it needs, so the loop is dropped
  // and its region goes with it.
  delete_segments(triangle, Indices{0});
  EXPECT_TRUE(triangle.regions.empty());
}

}  // namespace
}  // namespace sketvane::engine::vectoredit
