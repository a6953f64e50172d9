/*
 * Pins down how a vector network turns into chains, fill paths, winding numbers and point hits,
 * using small hand-built networks. make_net or add_square builds the network, the function under
 * test walks it, and describe writes the resulting path as text. A text expectation therefore
 * fixes the start vertex, the direction of the walk and the control points at once, not just the
 * shape. Corner radii are set only in the last two tests, which separate the functions that round
 * corners from those that read the stored network.
 */
#include "doc/vector/vector_path.hpp"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "doc/vector/vector_path_test_util.hpp"
#include "geom/segment.hpp"

namespace sketvane::doc {
namespace {

using geom::Point;
using testing::add_square;
using testing::describe;
using testing::Loops;
using testing::make_net;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// What one chain should look like. `path` uses the notation of describe, so a closed chain states
// its closing twice, in `closed` and in the final Z.
struct ChainWant {
  std::uint64_t start;
  std::uint64_t end;
  bool closed;
  std::string path;
};

// Compares in order, so the sequence of the chains is part of the expectation. A different count
// ends the helper at the ASSERT, before an index could run past the shorter list; the ASSERT
// leaves this helper only, not the test that called it.
void expect_chains(const std::vector<SegmentChain>& got, const std::vector<ChainWant>& want) {
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < got.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(got[i].start, want[i].start);
    EXPECT_EQ(got[i].end, want[i].end);
    EXPECT_EQ(got[i].closed, want[i].closed);
    EXPECT_EQ(describe(got[i].path), want[i].path);
  }
}

// Traced for the T junction: three segment ends meet at vertex 1, so chains stop there. Endpoint 0
// starts the chain 0 to 1, then vertex 1 takes its remaining segments in index order, giving 1 to
// 2 and 1 to 3, the last against its stored direction. Nothing is left for vertices 2 and 3 to
// start.
TEST(VectorPath, ChainsWalkThroughDegreeTwoVertices) {
  struct Case {
    std::string name;
    VectorNetwork net;
    std::vector<ChainWant> want;
  };
  // In the case with the missing vertex, `end` is 7 although the drawing stops at vertex 1. It
  // records where the walk led, so it needs a range check before it is used as an index.
  const std::vector<Case> cases = {
      {"triangle: one ring from its lowest vertex",
       make_net({{0, 0}, {10, 0}, {10, 10}}, {{0, 1}, {1, 2}, {2, 0}}),
       {{0, 0, true, "M0,0 L10,0 L10,10 L0,0 Z"}}},
      {"ring listed out of order still starts at vertex 0 with its lowest segment",
       make_net({{0, 0}, {10, 0}, {10, 10}}, {{1, 2}, {2, 0}, {1, 0}}),
       {{0, 0, true, "M0,0 L10,10 L10,0 L0,0 Z"}}},
      {"T junction: endpoints and the junction by ascending index",
       make_net({{-10, 0}, {0, 0}, {10, 0}, {0, 10}}, {{0, 1}, {1, 2}, {3, 1}}),
       {{0, 1, false, "M-10,0 L0,0"}, {1, 2, false, "M0,0 L10,0"}, {1, 3, false, "M0,0 L0,10"}}},
      {"open polyline runs from its first end",
       make_net({{0, 0}, {5, 5}, {10, 0}}, {{1, 2}, {1, 0}}),
       {{0, 2, false, "M0,0 L5,5 L10,0"}}},
      {"figure eight: two closed chains through the shared vertex",
       make_net({{0, 0}, {10, 0}, {10, 10}, {-10, 0}, {-10, -10}},
                {{0, 1}, {1, 2}, {2, 0}, {0, 3}, {3, 4}, {4, 0}}),
       {{0, 0, true, "M0,0 L10,0 L10,10 L0,0 Z"}, {0, 0, true, "M0,0 L-10,0 L-10,-10 L0,0 Z"}}},
      {"curved segment walked backwards reverses its control points",
       make_net({{0, 0}, {10, 0}}, {{1, 0, {0, 5}, {0, 5}}}),
       {{0, 1, false, "M0,0 C0,5 10,5 10,0"}}},
      {"segment from a vertex to itself closes at once",
       make_net({{0, 0}}, {{0, 0, {5, 5}, {-5, 5}}}),
       {{0, 0, true, "M0,0 C5,5 -5,5 0,0 Z"}}},
      {"segment to a missing vertex draws nothing and ends the chain",
       make_net({{0, 0}, {10, 0}}, {{0, 1}, {1, 7}}),
       {{0, 7, false, "M0,0 L10,0"}}},
      {"lone vertex and empty network give nothing", make_net({{3, 3}}, {}), {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // An empty std::function as the break test means that no vertex breaks a chain.
    expect_chains(chains(c.net, {}), c.want);
  }
}

TEST(VectorPath, ToPathConcatenatesChains) {
  VectorNetwork net = make_net({{-10, 0}, {0, 0}, {10, 0}, {0, 10}}, {{0, 1}, {1, 2}, {3, 1}});
  // Each chain keeps its own move, so the junction at (0, 0) is written once for each of the three
  // chains that meet there.
  EXPECT_EQ(describe(to_path(net)), "M-10,0 L0,0 M0,0 L10,0 M0,0 L0,10");
  // Without a region the fill path is empty: the outline falls back to strokes.
  EXPECT_TRUE(fill_path(net).empty());
  EXPECT_TRUE(to_path(VectorNetwork{}).empty());
}

TEST(VectorPath, StrokeChainsBreakAtVerticesWithTheirOwnJoin) {
  VectorNetwork net;
  add_square(net, 0, 0, 10);
  // The break turns the ring into an open chain that starts and ends at vertex 2. Its lowest
  // segment is 1, stored from vertex 1 to 2, so the walk leaves backwards to (10, 0) and comes
  // round to (10, 10) without a close.
  net.vertices[2].join = StrokeJoin::Round;
  expect_chains(stroke_chains(net), {{2, 2, false, "M10,10 L10,0 L0,0 L0,10 L10,10"}});

  // Open path: the join vertex splits it in two, and each end keeps its vertex.
  VectorNetwork line = make_net({{0, 0}, {5, 0}, {10, 0}}, {{0, 1}, {1, 2}});
  line.vertices[1].join = StrokeJoin::Bevel;
  expect_chains(stroke_chains(line), {{0, 1, false, "M0,0 L5,0"}, {1, 2, false, "M5,0 L10,0"}});
}

// Both ends of segment 0 touch segment 1, so either direction continues into it and the choice is
// a matter of convention. append_loop walks segment 0 from `b` to `a` and starts at (10, 0),
// region_path walks it as stored and starts at (0, 0). The outline is the same but runs the other
// way round, which flips the sign of a winding number.
TEST(VectorPath, AppendLoopAndRegionPathOrientTwoSegmentLoopsDifferently) {
  const VectorNetwork net = make_net({{0, 0}, {10, 0}}, {{0, 1, {0, 5}, {0, 5}}, {1, 0, {0, -5}, {0, -5}}},
                                     {Loops{{0, 1}}});
  geom::BezierPath appended;
  append_loop(net, appended, {0, 1});
  EXPECT_EQ(describe(appended), "M10,0 C10,5 0,5 0,0 C0,-5 10,-5 10,0 Z");
  EXPECT_EQ(describe(*region_path(net, 0)), "M0,0 C0,5 10,5 10,0 C10,-5 0,-5 0,0 Z");
}

// Segment 0 is stored from vertex 1 to 0, but it meets segment 1 at vertex 1, so the walk has to
// leave from vertex 0. Only one direction fits here, which is why append_loop and region_path
// agree, unlike for a loop of two segments.
TEST(VectorPath, LoopsWalkSegmentsWhicheverWayTheyAreStored) {
  // A square whose segments are stored in mixed directions.
  const VectorNetwork net =
      make_net({{0, 0}, {10, 0}, {10, 10}, {0, 10}}, {{1, 0}, {1, 2}, {3, 2}, {3, 0}}, {Loops{{0, 1, 2, 3}}});
  geom::BezierPath appended;
  append_loop(net, appended, {0, 1, 2, 3});
  EXPECT_EQ(describe(appended), "M0,0 L10,0 L10,10 L0,10 L0,0 Z");
  EXPECT_EQ(describe(*region_path(net, 0)), "M0,0 L10,0 L10,10 L0,10 L0,0 Z");
  EXPECT_EQ(describe(fill_path(net)), "M0,0 L10,0 L10,10 L0,10 L0,0 Z");
}

// Where a bad index stands matters: 9 in the middle of a loop is passed over, while 9 in first
// place drops the whole loop, even the valid segment 0 after it. A later loop of the same region
// is still drawn.
TEST(VectorPath, RegionPathBridgesGapsAndSkipsWhatCannotBeDrawn) {
  struct Case {
    std::string name;
    VectorNetwork net;
    std::optional<std::string> want;
  };
  const std::vector<Point> pts = {{0, 0}, {10, 0}, {20, 0}, {30, 0}};
  const std::vector<Case> cases = {
      {"first segment not touching the second is walked backwards; the gap gets a line", make_net(pts, {{0, 1}, {2, 3}}, {Loops{{0, 1}}}),
       "M10,0 L0,0 L20,0 L30,0 Z"},
      {"out-of-range index passed over", make_net(pts, {{0, 1}, {1, 2}}, {Loops{{0, 9, 1}}}),
       "M0,0 L10,0 L20,0 Z"},
      {"loop starting out of range draws nothing", make_net(pts, {{0, 1}}, {Loops{{9, 0}, {0}}}), "M0,0 L10,0 Z"},
      {"only empty loops", make_net(pts, {{0, 1}}, {Loops{{}, {}}}), std::nullopt},
      {"segment with a missing vertex", make_net(pts, {{0, 8}}, {Loops{{0}}}), std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto got = region_path(c.net, 0);
    // Has to come before the dereference of `want`, which is empty for the cases that draw
    // nothing.
    ASSERT_EQ(got.has_value(), c.want.has_value());
    if (got) {
      EXPECT_EQ(describe(*got), *c.want);
    }
  }
  EXPECT_FALSE(region_path(VectorNetwork{}, 0));
}

TEST(VectorPath, WindingAndContainment) {
  // A small square inside a large one, both running the same way round.
  VectorNetwork net;
  auto outer = add_square(net, 0, 0, 100);
  auto inner = add_square(net, 40, 40, 20);
  // Both squares belong to one region, so their windings add up: 1 + 1 inside the small square, 1
  // between the two and 0 outside.
  net.regions.push_back(Region{{outer, inner}, Winding::NonZero});

  EXPECT_EQ(region_winding(net, 0, 50, 50), 2);
  EXPECT_EQ(region_winding(net, 0, 10, 50), 1);
  EXPECT_EQ(region_winding(net, 0, 150, 50), 0);
  // Index 1 does not exist yet and gives none; once the empty region is added below, the same
  // index gives 0.
  EXPECT_EQ(region_winding(net, 1, 50, 50), std::nullopt);
  EXPECT_EQ(region_winding(net, 0, kNaN, 50), 0);

  struct Case {
    Point p;
    bool non_zero;
    bool even_odd;
  };
  // Winding 2 at (50, 50) is what tells the rules apart: it is not zero, but it is even, so the
  // small square is filled under one rule and a hole under the other. Winding 1 and winding 0 read
  // the same under both.
  for (const Case& c : std::vector<Case>{{{50, 50}, true, false}, {{10, 50}, true, true}, {{150, 50}, false, false}}) {
    SCOPED_TRACE(fmt::format("{},{}", c.p.x, c.p.y));
    net.regions[0].winding = Winding::NonZero;
    EXPECT_EQ(contains(net, c.p.x, c.p.y), c.non_zero);
    EXPECT_EQ(region_at(net, c.p.x, c.p.y).has_value(), c.non_zero);
    net.regions[0].winding = Winding::EvenOdd;
    EXPECT_EQ(contains(net, c.p.x, c.p.y), c.even_odd);
    EXPECT_EQ(region_at(net, c.p.x, c.p.y).has_value(), c.even_odd);
  }

  // One even-odd region switches the whole network's fill rule.
  net.regions[0].winding = Winding::NonZero;
  // The added region has no loops and draws nothing, yet its rule still counts, so the winding of
  // 2 at (50, 50) now falls outside the fill.
  net.regions.push_back(Region{{}, Winding::EvenOdd});
  EXPECT_FALSE(contains(net, 50, 50));
  EXPECT_EQ(region_winding(net, 1, 50, 50), 0);
}

TEST(VectorPath, RegionAtTakesTheTopmostRegion) {
  VectorNetwork net;
  auto big = add_square(net, 0, 0, 100);
  auto small = add_square(net, 10, 10, 10);
  // The small square comes second and so lies on top. (15, 15) is inside both squares and must
  // give index 1; the order of the regions decides, not their size.
  net.regions = {Region{{big}, Winding::NonZero}, Region{{small}, Winding::NonZero}};
  EXPECT_EQ(region_at(net, 15, 15), 1u);
  EXPECT_EQ(region_at(net, 50, 50), 0u);
  EXPECT_EQ(region_at(net, 500, 50), std::nullopt);
  EXPECT_EQ(region_at(net, kNaN, 15), std::nullopt);
  EXPECT_EQ(region_at(net, std::numeric_limits<double>::infinity(), 15), std::nullopt);
  EXPECT_FALSE(contains(VectorNetwork{}, 0, 0));
}

// The loops name segments 1 and 0 and repeat 1, whose ends are vertices 2, 1, 3, 2, 2, 1; sorted
// without repeats that is 1, 2, 3. Vertices 0 and 4 belong to segment 2, which no loop names.
TEST(VectorPath, RegionVertices) {
  const VectorNetwork net = make_net({{0, 0}, {1, 0}, {1, 1}, {0, 1}, {5, 5}}, {{3, 2}, {2, 1}, {0, 4}},
                                     {Loops{{1, 0}, {99}, {1}}});
  EXPECT_EQ(region_vertices(net, 0), (std::vector<std::uint64_t>{1, 2, 3}));
  EXPECT_TRUE(region_vertices(net, 1).empty());
}

TEST(VectorPath, PathsUseRoundedCorners) {
  VectorNetwork net;
  auto loop = add_square(net, 0, 0, 100);
  net.regions.push_back(Region{{loop}, Winding::NonZero});
  for (Vertex& v : net.vertices) v.radius = 10;

  const geom::BezierPath stroke = to_path(net);
  // A radius of 10 on sides of 100 leaves 80 of each side straight, so no side vanishes between
  // its arcs and the count stays at eight.
  EXPECT_EQ(geom::path_segments(stroke).size(), 8u);  // four sides, four arcs
  const geom::BezierPath fill = fill_path(net);
  EXPECT_EQ(geom::path_segments(fill).size(), 8u);
  // Area of a square with rounded corners: 100² − (4 − π)·10², within the
  // error of the cubic arc.
  EXPECT_NEAR(geom::signed_area(fill), 10000 - (4 - M_PI) * 100, 0.5);
  EXPECT_TRUE(contains(net, 50, 50));
  // The arc's centre is (10, 10), about 12.7 away from (1, 1) and so further than the radius of
  // 10.
  EXPECT_FALSE(contains(net, 1, 1));  // cut off by the arc
  EXPECT_TRUE(region_at(net, 1, 1).has_value());  // the stored region keeps its corner
  EXPECT_EQ(stroke_chains(net).size(), 1u);
  EXPECT_TRUE(stroke_chains(net)[0].closed);
  // Chains themselves work on the stored network.
  EXPECT_EQ(geom::path_segments(chains(net, {})[0].path).size(), 4u);
}

TEST(VectorPath, DegenerateNetworksDoNotFail) {
  // Coincident vertices, a zero-length segment, a self-crossing ring and NaN
  // coordinates: every operation returns without failing.
  VectorNetwork net = make_net({{0, 0}, {0, 0}, {10, 10}, {10, 0}, {0, 10}, {kNaN, 3}},
                               {{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 0}, {4, 5}},
                               {Loops{{0, 1, 2, 3, 4}}, Loops{{5}}, Loops{{}}});
  net.vertices[3].radius = 4;
  net.vertices[5].radius = kNaN;
  EXPECT_FALSE(to_path(net).empty());
  EXPECT_FALSE(fill_path(net).empty());
  EXPECT_FALSE(stroke_chains(net).empty());
  // The self-crossing ring has its two lobes wound in opposite senses.
  EXPECT_TRUE(contains(net, 9, 5));
  EXPECT_TRUE(contains(net, 1, 5));
  EXPECT_FALSE(contains(net, kNaN, kNaN));
  // Region 1 is a single segment that ends at a NaN vertex, so the test asks only for some value,
  // not for a particular number.
  EXPECT_TRUE(region_winding(net, 1, 0, 0).has_value());
  EXPECT_EQ(region_at(net, kNaN, 0), std::nullopt);
}

}  // namespace
}  // namespace sketvane::doc
