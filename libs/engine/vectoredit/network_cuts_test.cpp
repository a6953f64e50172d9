#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "engine/vectoredit/network_ops_p.hpp"

namespace sketvane::engine::vectoredit {
namespace {

using doc::HandleMirror;
using doc::VectorNetwork;
using geom::Point;
using Indices = std::vector<std::uint64_t>;

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

VectorNetwork polyline(std::vector<Point> points, bool closed = false) {
  return VectorNetwork::from_points(points, closed);
}

Point at(const VectorNetwork& n, std::uint64_t v) { return {n.vertices[v].x, n.vertices[v].y}; }

bool share(const doc::Segment& s, const doc::Segment& t) { return s.a == t.a || s.a == t.b || s.b == t.a || s.b == t.b; }

TEST(NetworkCuts, CuttingASegmentLeavesTwoPointsApart) {
  VectorNetwork n = polyline({{0, 0}, {10, 0}});
  n.vertices[0].mirror = HandleMirror::Angle;
  const auto cut = cut_segment_at(n, 0, 0.5);
  ASSERT_EQ(cut, (std::pair{std::uint64_t{2}, std::uint64_t{3}}));
  EXPECT_EQ(at(n, 2), (Point{5, 0}));
  EXPECT_EQ(at(n, 3), (Point{5, 0}));
  ASSERT_EQ(n.segments.size(), 2u);
  EXPECT_EQ((std::pair{n.segments[0].a, n.segments[0].b}), (std::pair{std::uint64_t{0}, std::uint64_t{2}}));
  EXPECT_EQ((std::pair{n.segments[1].a, n.segments[1].b}), (std::pair{std::uint64_t{3}, std::uint64_t{1}}));
  EXPECT_TRUE(n.segments[0].is_straight() && n.segments[1].is_straight());
  EXPECT_EQ(n.vertices[2].mirror, std::nullopt);
  EXPECT_EQ(n.vertices[3].mirror, std::nullopt);
  EXPECT_EQ(vertex_components(n), (std::vector<Indices>{{0, 2}, {1, 3}}));
  // Joining the two again restores the shape.
  ASSERT_TRUE(connect_vertices(n, 2, 3, {}, {}));
  EXPECT_EQ(vertex_components(n).size(), 1u);
  // t = 0 is cut at 0.01 (a straight segment without handles runs as the
  // cubic 3t² - 2t³); a segment that does not exist cuts nothing.
  VectorNetwork edge = polyline({{0, 0}, {100, 0}});
  ASSERT_TRUE(cut_segment_at(edge, 0, 0));
  EXPECT_NEAR(at(edge, 2).x, 100 * (3 * 0.01 * 0.01 - 2 * 0.01 * 0.01 * 0.01), 1e-9);
  EXPECT_EQ(cut_segment_at(edge, 9, 0.5), std::nullopt);
}

TEST(NetworkCuts, DetachingAPoint) {
  // Three segments meet at point 0: the point and two copies, one end each.
  VectorNetwork n = polyline({{0, 0}, {10, 0}});
  n.vertices.push_back({.x = 0, .y = 10});
  n.vertices.push_back({.x = -10, .y = 0, .radius = 2, .cap = doc::StrokeCap::Round});
  n.vertices[0].radius = 2;
  n.vertices[0].mirror = HandleMirror::Angle;
  n.segments.push_back({.a = 2, .b = 0});
  n.segments.push_back({.a = 0, .b = 3});
  EXPECT_EQ(detach_vertex(n, 0), (Indices{0, 4, 5}));
  EXPECT_EQ(n.segments[0].a, 0u);
  EXPECT_EQ(n.segments[1].b, 4u);
  EXPECT_EQ(n.segments[2].a, 5u);
  EXPECT_EQ(n.vertices[4], (doc::Vertex{.x = 0, .y = 0, .radius = 2}));
  EXPECT_EQ(n.vertices[0].mirror, std::nullopt);
  EXPECT_EQ(vertex_components(n).size(), 3u);
  // One segment end: nothing to take apart, only the mirroring goes.
  VectorNetwork single = polyline({{0, 0}, {10, 0}});
  single.vertices[1].mirror = HandleMirror::Angle;
  EXPECT_EQ(detach_vertex(single, 1), (Indices{1}));
  EXPECT_EQ(single.vertices.size(), 2u);
  EXPECT_EQ(single.vertices[1].mirror, std::nullopt);
  EXPECT_EQ(detach_vertex(single, 2), Indices{});
}

TEST(NetworkCuts, CuttingAlongALine) {
  // An arch over (0, 0)..(100, 0) crossed twice by y = 30: both cuts land on
  // the line, the later crossing first.
  VectorNetwork arch = polyline({{0, 0}, {100, 0}});
  arch.segments[0].ta = {0, 100};
  arch.segments[0].tb = {0, 100};
  const auto cuts = cut_along_line(arch, -10, 30, 110, 30);
  ASSERT_EQ(cuts.size(), 2u);
  for (const auto& [m, c] : cuts) {
    EXPECT_NEAR(at(arch, m).y, 30, 1e-6);
    EXPECT_EQ(at(arch, m), at(arch, c));
  }
  EXPECT_GT(at(arch, cuts[0].first).x, 50);
  EXPECT_LT(at(arch, cuts[1].first).x, 50);
  EXPECT_EQ(arch.segments.size(), 3u);
  EXPECT_EQ(vertex_components(arch).size(), 3u);

  struct Case {
    const char* name;
    Point from;
    Point to;
  };
  // Lines that cut nothing.
  const std::vector<Case> none{
      {"through an end point", {0, -10}, {0, 10}},
      {"within 0.01 of an end", {0.02, -10}, {0.02, 10}},
      {"stopping short of the segment", {50, -10}, {50, -1}},
      {"shorter than 1e-9", {50, 0}, {50, 1e-10}},
      {"infinite", {50, -kInf}, {50, 10}},
      {"not a number", {kNaN, -10}, {50, 10}},
  };
  for (const Case& c : none) {
    VectorNetwork n = polyline({{0, 0}, {100, 0}});
    EXPECT_TRUE(cut_along_line(n, c.from.x, c.from.y, c.to.x, c.to.y).empty()) << c.name;
    EXPECT_EQ(n, polyline({{0, 0}, {100, 0}})) << c.name;
  }
}

TEST(NetworkCuts, ALoopCutTwiceComesApartAndIsRealigned) {
  VectorNetwork square = polyline({{0, 0}, {100, 0}, {100, 100}, {0, 100}}, true);
  ASSERT_EQ(square.regions.size(), 1u);
  // Once: the loop opens but stays one piece.
  VectorNetwork once = square;
  EXPECT_EQ(cut_along_line(once, 50, -10, 50, 10).size(), 1u);
  EXPECT_EQ(vertex_components(once).size(), 1u);
  // Twice: two pieces, and the region's loop starts after a gap.
  EXPECT_EQ(cut_along_line(square, 50, -10, 50, 110).size(), 2u);
  EXPECT_EQ(vertex_components(square).size(), 2u);
  ASSERT_EQ(square.regions.size(), 1u);
  const auto& loop = square.regions[0].loops[0];
  ASSERT_EQ(loop.size(), 6u);
  EXPECT_FALSE(share(square.segments[loop.back()], square.segments[loop.front()]));
}

TEST(NetworkCuts, PiecesAndSubNetworks) {
  // Two paths and a lone point: groups in the order of their lowest point.
  VectorNetwork n = polyline({{0, 0}, {10, 0}, {10, 10}});
  n.vertices.push_back({.x = 50, .y = 50});
  n.vertices.push_back({.x = 20, .y = 0});
  n.segments.push_back({.a = 4, .b = 1});
  n.vertices.push_back({.x = 30, .y = 0});
  n.vertices.push_back({.x = 40, .y = 0});
  n.segments.push_back({.a = 5, .b = 6});
  n.segments.push_back({.a = 0, .b = 99});
  EXPECT_EQ(vertex_components(n), (std::vector<Indices>{{0, 1, 2, 4}, {3}, {5, 6}}));

  // All points in order: a copy, loops realigned.
  VectorNetwork loop = polyline({{0, 0}, {100, 0}, {100, 100}, {0, 100}}, true);
  loop.regions[0].loops[0] = {2, 3, 0, 1};
  VectorNetwork realigned = loop;
  realign_loops(realigned);
  EXPECT_EQ(sub_network(loop, Indices{0, 1, 2, 3}), realigned);
  // Two points keep their segment, and the region's loop of that one
  // segment stays; a later repeat of a point is the one segments use.
  const VectorNetwork part = sub_network(loop, Indices{1, 0, 99, 1});
  ASSERT_EQ(part.vertices.size(), 3u);
  ASSERT_EQ(part.segments.size(), 1u);
  EXPECT_EQ(part.segments[0].a, 1u);
  EXPECT_EQ(part.segments[0].b, 2u);
  ASSERT_EQ(part.regions.size(), 1u);
  EXPECT_EQ(part.regions[0].loops, (std::vector<std::vector<std::uint64_t>>{{0}}));
  // No segment left in a loop: the region goes.
  EXPECT_TRUE(sub_network(loop, Indices{0, 2}).regions.empty());
}

TEST(NetworkCuts, ErasingUnderACircle) {
  const VectorNetwork line = polyline({{0, 0}, {100, 0}});
  {
    // Through the middle: two pieces, each with a new end at the brush edge.
    VectorNetwork n = line;
    EXPECT_TRUE(erase_segments(n, 50, 0, 10));
    ASSERT_EQ(n.segments.size(), 2u);
    std::vector<double> ends;
    for (const doc::Segment& s : n.segments) ends.push_back(std::max(at(n, s.a).x, at(n, s.b).x));
    std::sort(ends.begin(), ends.end());
    EXPECT_NEAR(ends[0], 40, 1e-3);
    EXPECT_NEAR(ends[1], 100, 1e-9);
    std::vector<double> starts;
    for (const doc::Segment& s : n.segments) starts.push_back(std::min(at(n, s.a).x, at(n, s.b).x));
    std::sort(starts.begin(), starts.end());
    EXPECT_NEAR(starts[1], 60, 1e-3);
    EXPECT_EQ(n.vertices.size(), 4u);
  }
  {
    // Over the whole segment: it goes with both of its points.
    VectorNetwork n = line;
    EXPECT_TRUE(erase_segments(n, 50, 0, 80));
    EXPECT_TRUE(n.segments.empty());
    EXPECT_TRUE(n.vertices.empty());
  }
  {
    // Over one end: the segment is shortened and the covered point goes.
    VectorNetwork n = line;
    EXPECT_TRUE(erase_segments(n, 100, 0, 10));
    ASSERT_EQ(n.segments.size(), 1u);
    EXPECT_EQ(n.vertices.size(), 2u);
    EXPECT_NEAR(std::max(at(n, n.segments[0].a).x, at(n, n.segments[0].b).x), 90, 1e-3);
  }
  // Circles that erase nothing.
  const std::vector<std::array<double, 3>> nothing{
      {50, 20, 10}, {50, 0, 0}, {50, 0, -1}, {50, 0, kNaN}, {kInf, 0, 10}, {50, kNaN, 10}, {50, 0, kInf}};
  for (const auto& [x, y, r] : nothing) {
    VectorNetwork n = line;
    EXPECT_FALSE(erase_segments(n, x, y, r)) << x << " " << y << " " << r;
    EXPECT_EQ(n, line);
  }
  // A brush stroke is its circles in order.
  VectorNetwork stroke = line;
  EXPECT_TRUE(erase_segments(stroke, std::vector<Point>{{20, 0}, {80, 0}, {500, 500}}, 5));
  EXPECT_EQ(stroke.segments.size(), 3u);
}

// A tangle for the eraser: closed rings (straight and curved, each a
// region, some loops starting mid-ring, one region of two rings), open
// chains, branches between random points, a segment from a point to
// itself, and the odd loops and regions a document can hold (a loop of one
// segment, an empty loop, a region without loops).
VectorNetwork tangle(std::mt19937& random) {
  std::uniform_real_distribution<double> coord(0, 100);
  std::uniform_real_distribution<double> handle(-15, 15);
  VectorNetwork n;
  auto point = [&] {
    n.vertices.push_back({.x = coord(random), .y = coord(random)});
    return n.vertices.size() - 1;
  };
  auto segment = [&](std::uint64_t a, std::uint64_t b, bool curved) {
    doc::Segment s{.a = a, .b = b};
    if (curved) s.ta = {handle(random), handle(random)}, s.tb = {handle(random), handle(random)};
    n.segments.push_back(s);
    return n.segments.size() - 1;
  };
  auto ring = [&](int size, bool curved) {
    std::vector<std::uint64_t> loop;
    const std::uint64_t first = point();
    std::uint64_t at = first;
    for (int i = 1; i < size; ++i) {
      const std::uint64_t next = point();
      loop.push_back(segment(at, next, curved));
      at = next;
    }
    loop.push_back(segment(at, first, curved));
    std::rotate(loop.begin(), loop.begin() + static_cast<std::ptrdiff_t>(random() % loop.size()), loop.end());
    return loop;
  };
  for (int r = 0; r < 4; ++r) n.regions.push_back({.loops = {ring(3 + static_cast<int>(random() % 6), r % 2 == 1)}});
  n.regions.push_back({.loops = {ring(4, false), ring(5, true)}, .winding = doc::Winding::EvenOdd});
  for (int c = 0; c < 3; ++c) {
    std::uint64_t at = point();
    for (int i = 0; i < 4; ++i) {
      const std::uint64_t next = point();
      segment(at, next, i % 2 == 0);
      at = next;
    }
  }
  for (int b = 0; b < 6; ++b)
    segment(random() % n.vertices.size(), random() % n.vertices.size(), b % 3 == 0);
  const std::uint64_t self = point();
  segment(self, self, true);
  n.regions.push_back({.loops = {{n.segments.size() - 1}, {}}});
  n.regions.push_back({});
  return n;
}

// The eraser that makes all its cuts before renumbering anything gives the
// network that erasing one cut per pass gives: circle after circle, and a
// whole stroke of circles at once, on many tangles.
TEST(NetworkCuts, ErasingAtOnceMatchesOneCutPerPass) {
  std::mt19937 random(20261220);
  std::uniform_real_distribution<double> coord(-10, 110);
  std::uniform_real_distribution<double> radius(2, 25);
  int changed = 0;
  for (int round = 0; round < 300; ++round) {
    const VectorNetwork start = tangle(random);
    VectorNetwork circles = start;
    VectorNetwork passes = start;
    const double r = radius(random);
    std::vector<Point> stroke;
    bool any = false;
    for (int circle = 0; circle < 6; ++circle) {
      const Point c{coord(random), coord(random)};
      stroke.push_back(c);
      const bool a = erase_segments(circles, c.x, c.y, r);
      const bool b = erase_segments_by_passes(passes, c.x, c.y, r);
      ASSERT_EQ(a, b) << "round " << round << ", circle " << circle;
      ASSERT_EQ(circles, passes) << "round " << round << ", circle " << circle << " at " << c.x << ", " << c.y
                                 << " r " << r;
      changed += a;
      any = any || a;
    }
    VectorNetwork at_once = start;
    EXPECT_EQ(erase_segments(at_once, stroke, r), any) << "round " << round;
    ASSERT_EQ(at_once, passes) << "round " << round << ": the stroke";
  }
  EXPECT_GT(changed, 600) << "most circles cut something";
}

// A stroke over a network with short segments all over it, a curve across
// all of it and one whose handle is not finite: the stroke looks only at
// the segments near each circle, and still cuts what one cut per pass cuts.
TEST(NetworkCuts, AStrokeOverAWideNetworkMatchesOneCutPerPass) {
  VectorNetwork n;
  for (int row = 0; row < 12; ++row) {
    for (int column = 0; column < 12; ++column) {
      const double x = column * 10.0, y = row * 10.0 + (column % 3);
      n.vertices.push_back({.x = x, .y = y});
      n.vertices.push_back({.x = x + 6, .y = y + 3});
      n.segments.push_back({.a = n.vertices.size() - 2, .b = n.vertices.size() - 1});
    }
  }
  n.segments.push_back({.a = 0, .b = n.vertices.size() - 1, .ta = {60, -20}, .tb = {-20, 60}});
  n.vertices.push_back({.x = 55, .y = 55});
  n.vertices.push_back({.x = 65, .y = 56});
  n.segments.push_back({.a = n.vertices.size() - 2, .b = n.vertices.size() - 1, .ta = {kInf, 0}});
  n.regions.push_back({.loops = {{0, 1, 2}, {n.segments.size() - 2, 5}}});
  std::vector<Point> stroke;
  for (int i = 0; i <= 40; ++i) stroke.push_back({i * 3.0, i * 2.5 + 4});
  VectorNetwork passes = n;
  bool any = false;
  for (Point c : stroke) any = erase_segments_by_passes(passes, c.x, c.y, 6) || any;
  VectorNetwork at_once = n;
  EXPECT_EQ(erase_segments(at_once, stroke, 6), any);
  EXPECT_EQ(at_once, passes);
  EXPECT_LT(passes.segments.size(), n.segments.size()) << "the stroke cut something";
}

// Networks whose numbers point outside them, or whose loops list a segment
// twice, are erased one cut per pass, as before.
TEST(NetworkCuts, ErasingOddNumbersFallsBackToPasses) {
  VectorNetwork line = polyline({{0, 0}, {100, 0}, {100, 100}}, true);
  VectorNetwork twice = line;
  twice.regions[0].loops[0].push_back(1);
  VectorNetwork outside = line;
  outside.regions[0].loops[0].push_back(9);
  VectorNetwork no_point = line;
  no_point.segments.push_back({.a = 7, .b = 0});
  for (const VectorNetwork& odd : {twice, outside, no_point}) {
    VectorNetwork fast = odd, passes = odd;
    EXPECT_TRUE(erase_segments(fast, 50, 0, 10));
    EXPECT_TRUE(erase_segments_by_passes(passes, 50, 0, 10));
    EXPECT_EQ(fast, passes);
  }
}

}  // namespace
}  // namespace sketvane::engine::vectoredit
