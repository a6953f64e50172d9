/*
 * Checks how a network is built from points and Bezier paths, how dangling references are
 * repaired, how handle mirroring and vertex degree are derived, and which edits change its hashes.
 * Most tests run a table of named cases and put the name in the trace, so a failure tells which
 * row broke. Expected networks are written as bare index pairs and loops, where a loop lists
 * segment indices, not vertex indices. The last test compares the bulk mirroring function with the
 * one for a single vertex on random networks.
 */
#include "doc/vector/vector_network.hpp"

#include <limits>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/hash.hpp"
#include "doc/vector/handle_mirror.hpp"

namespace sketvane::doc {
namespace {

using geom::Point;
using Loop = std::vector<std::uint64_t>;
using Loops = std::vector<Loop>;

// A network cut down to positions, segment ends and loops, so an expected result fits on a few
// lines. Handles are not part of it and need their own checks.
struct Shape {
  std::vector<Point> vertices;
  std::vector<std::pair<std::uint64_t, std::uint64_t>> segments;
  std::vector<Loops> regions;  // all nonZero
};

// Besides comparing the shape, this requires plain defaults throughout: radius zero, no vertex
// options and nonzero winding. It therefore suits only networks fresh from a builder.
void expect_shape(const VectorNetwork& net, const Shape& want) {
  std::vector<Point> vertices;
  for (const auto& v : net.vertices) {
    vertices.push_back({v.x, v.y});
    EXPECT_EQ(v.radius, 0);
    EXPECT_FALSE(v.mirror || v.cap || v.join);
  }
  EXPECT_EQ(vertices, want.vertices);
  std::vector<std::pair<std::uint64_t, std::uint64_t>> segments;
  for (const auto& s : net.segments) segments.emplace_back(s.a, s.b);
  EXPECT_EQ(segments, want.segments);
  std::vector<Loops> regions;
  for (const auto& r : net.regions) {
    regions.push_back(r.loops);
    EXPECT_EQ(r.winding, Winding::NonZero);
  }
  EXPECT_EQ(regions, want.regions);
}

// Closing takes effect from three points on. With two, a closing segment would only retrace the
// first, so the expected result is the single segment 0-1 and no region; with three, segment 2-0
// and the loop 0, 1, 2 appear.
TEST(VectorNetwork, FromPoints) {
  struct Case {
    std::string name;
    std::vector<Point> points;
    bool closed;
    Shape want;
  };
  const std::vector<Case> cases = {
      {"no points", {}, true, {}},
      {"one point", {{1, 2}}, true, {{{1, 2}}, {}, {}}},
      {"two points closed: no region", {{0, 0}, {5, 0}}, true, {{{0, 0}, {5, 0}}, {{0, 1}}, {}}},
      {"three points open", {{0, 0}, {5, 0}, {5, 5}}, false, {{{0, 0}, {5, 0}, {5, 5}}, {{0, 1}, {1, 2}}, {}}},
      {"three points closed",
       {{0, 0}, {5, 0}, {5, 5}},
       true,
       {{{0, 0}, {5, 0}, {5, 5}}, {{0, 1}, {1, 2}, {2, 0}}, {{{0, 1, 2}}}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto net = VectorNetwork::from_points(c.points, c.closed);
    expect_shape(net, c.want);
    for (const auto& s : net.segments) EXPECT_TRUE(s.is_straight());
  }
}

TEST(VectorNetwork, FromPathTopology) {
  struct Case {
    std::string name;
    geom::BezierPath path;
    Shape want;
  };
  // Builds a path inside an expression, so each table row can hold its own drawing steps.
  auto path = [](auto build) {
    geom::BezierPath p;
    build(p);
    return p;
  };
  // A sub-path becomes a loop when it is closed explicitly or when its last point falls on its
  // start after at least two segments. In the second case the last point is merged: drawing 0,0 to
  // 10,0 and back gives two vertices and the segments 0-1 and 1-0, not a third vertex.
  const std::vector<Case> cases = {
      {"triangle with close",
       path([](auto& p) { p.move_to({0, 0}), p.line_to({10, 0}), p.line_to({10, 10}), p.close_path(); }),
       {{{0, 0}, {10, 0}, {10, 10}}, {{0, 1}, {1, 2}, {2, 0}}, {{{0, 1, 2}}}}},
      {"triangle returning to its start merges the last point",
       path([](auto& p) { p.move_to({0, 0}), p.line_to({10, 0}), p.line_to({10, 10}), p.line_to({0, 0}); }),
       {{{0, 0}, {10, 0}, {10, 10}}, {{0, 1}, {1, 2}, {2, 0}}, {{{0, 1, 2}}}}},
      {"there and back forms a loop of two",
       path([](auto& p) { p.move_to({0, 0}), p.line_to({10, 0}), p.line_to({0, 0}); }),
       {{{0, 0}, {10, 0}}, {{0, 1}, {1, 0}}, {{{0, 1}}}}},
      {"a single line forms no region",
       path([](auto& p) { p.move_to({0, 0}), p.line_to({10, 0}); }),
       {{{0, 0}, {10, 0}}, {{0, 1}}, {}}},
      {"a line back to the start alone does not close",
       path([](auto& p) { p.move_to({0, 0}), p.line_to({0, 0}); }),
       {{{0, 0}, {0, 0}}, {{0, 1}}, {}}},
      {"close within 1e-6 merges instead of adding a segment",
       path([](auto& p) { p.move_to({0, 0}), p.line_to({10, 0}), p.line_to({0, 0.0000005}), p.close_path(); }),
       {{{0, 0}, {10, 0}}, {{0, 1}, {1, 0}}, {{{0, 1}}}}},
      {"elements before the first move are ignored",
       path([](auto& p) {
         // Without a starting point none of these has anywhere to draw from, so numbering begins
         // with the later move: its point is vertex 0.
         p.line_to({1, 1}), p.quad_to({2, 2}, {3, 3}), p.curve_to({1, 1}, {2, 2}, {3, 3}), p.close_path();
         p.move_to({0, 0}), p.line_to({4, 0});
       }),
       {{{0, 0}, {4, 0}}, {{0, 1}}, {}}},
      {"a close right after a move adds nothing",
       path([](auto& p) { p.move_to({0, 0}), p.close_path(); }),
       {{{0, 0}}, {}, {}}},
      {"two closed sub-paths make one region with two loops",
       path([](auto& p) {
         // Indices run on across sub-paths: the second triangle uses vertices 3 to 5 and segments
         // 3 to 5. Both loops land in one region.
         p.move_to({0, 0}), p.line_to({10, 0}), p.line_to({10, 10}), p.close_path();
         p.move_to({20, 0}), p.line_to({30, 0}), p.line_to({30, 10}), p.close_path();
       }),
       {{{0, 0}, {10, 0}, {10, 10}, {20, 0}, {30, 0}, {30, 10}},
        {{0, 1}, {1, 2}, {2, 0}, {3, 4}, {4, 5}, {5, 3}},
        {{{0, 1, 2}, {3, 4, 5}}}}},
      {"each sub-path returning to its start merges into its own start",
       path([](auto& p) {
         // The line back has already merged with vertex 0, so the close that follows adds no
         // further segment. The second sub-path starts at vertex 2 and must merge there, not at
         // vertex 0.
         p.move_to({0, 0}), p.line_to({10, 0}), p.line_to({0, 0}), p.close_path();
         p.move_to({20, 0}), p.line_to({30, 0}), p.line_to({30, 10}), p.line_to({20, 0});
       }),
       {{{0, 0}, {10, 0}, {20, 0}, {30, 0}, {30, 10}},
        {{0, 1}, {1, 0}, {2, 3}, {3, 4}, {4, 2}},
        {{{0, 1}, {2, 3, 4}}}}},
      {"an open sub-path next to a closed one forms no loop",
       path([](auto& p) {
         // The open line still takes segment index 0, so the loop of the second sub-path is 1, 2.
         p.move_to({0, 0}), p.line_to({10, 0});
         p.move_to({20, 0}), p.line_to({30, 0}), p.line_to({20, 0});
       }),
       {{{0, 0}, {10, 0}, {20, 0}, {30, 0}}, {{0, 1}, {2, 3}, {3, 2}}, {{{1, 2}}}}},
      {"drawing after a close continues from the sub-path start",
       path([](auto& p) { p.move_to({0, 0}), p.line_to({10, 0}), p.line_to({10, 10}), p.close_path(), p.line_to({-5, 0}); }),
       {{{0, 0}, {10, 0}, {10, 10}, {-5, 0}}, {{0, 1}, {1, 2}, {2, 0}, {0, 3}}, {{{0, 1, 2}}}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    expect_shape(VectorNetwork::from_path(c.path), c.want);
  }
}

TEST(VectorNetwork, FromPathHandles) {
  geom::BezierPath p;
  p.move_to({0, 0});
  // A quadratic curve is stored as a cubic one, with each control point two thirds of the way from
  // an end to the quadratic's control point. From 0,0 towards 3,3 that is the offset 2,2; from 6,0
  // it is -2,2.
  p.quad_to({3, 3}, {6, 0});
  p.curve_to({7, 1}, {9, 4}, {10, 5});
  p.line_to({12, 5});
  const auto net = VectorNetwork::from_path(p);
  ASSERT_EQ(net.segments.size(), 3u);
  EXPECT_NEAR(net.segments[0].ta.x, 2, 1e-12);
  EXPECT_NEAR(net.segments[0].ta.y, 2, 1e-12);
  EXPECT_NEAR(net.segments[0].tb.x, -2, 1e-12);
  EXPECT_NEAR(net.segments[0].tb.y, 2, 1e-12);
  // Handles are offsets from their own end, not positions: 7,1 seen from 6,0 is 1,1, and 9,4 seen
  // from 10,5 is -1,-1.
  EXPECT_EQ(net.segments[1].ta, (Point{1, 1}));
  EXPECT_EQ(net.segments[1].tb, (Point{-1, -1}));
  EXPECT_TRUE(net.segments[2].is_straight());
  // A handle that is not a number must not pass for a zero one, which would turn the segment into
  // a plain line.
  EXPECT_FALSE((Segment{0, 1, {0, std::numeric_limits<double>::quiet_NaN()}, {}}.is_straight()));
}

// In the first row segment 1 names vertex 7 of three and is removed, so old segment 2 becomes 1.
// The loop 0, 1, 2 used the removed segment and goes as a whole, 2, 0 turns into 1, 0, and the
// empty loop stays. The second region loses its only loop but remains, so region indices do not
// shift.
TEST(VectorNetwork, NormalizedRepairsReferences) {
  struct Case {
    std::string name;
    std::uint64_t vertex_count;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> segments;
    std::vector<Loops> regions;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> want_segments;
    std::vector<Loops> want_regions;
  };
  const std::vector<Case> cases = {
      {"segment naming a missing vertex goes and the rest renumber",
       3,
       {{0, 1}, {1, 7}, {1, 2}},
       {{{0, 1, 2}, {2, 0}, {}}, {{1}}},
       {{0, 1}, {1, 2}},
       {{{1, 0}, {}}, {}}},
      {"valid segments: only loops with out-of-range indices go",
       3,
       {{0, 1}, {1, 2}},
       {{{0, 1}, {0, 2}, {}, {1, 0}}},
       {{0, 1}, {1, 2}},
       {{{0, 1}, {}, {1, 0}}}},
      {"loop index beyond the old list goes too",
       2,
       {{0, 5}, {0, 1}},
       {{{1}, {9}}},
       {{0, 1}},
       {{{0}}}},
      {"nothing to repair", 2, {{0, 1}, {1, 0}}, {{{0, 1}}}, {{0, 1}, {1, 0}}, {{{0, 1}}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    VectorNetwork net;
    net.vertices.resize(c.vertex_count);
    for (auto [a, b] : c.segments) net.segments.push_back(Segment{a, b, {}, {}});
    // Even-odd is not the default, so the check below would notice a region rebuilt without its
    // winding.
    for (const auto& loops : c.regions) net.regions.push_back(Region{loops, Winding::EvenOdd});
    net.normalized();
    // Repair works in place and leaves the vertices alone, even those no segment uses any more.
    EXPECT_EQ(net.vertices.size(), c.vertex_count);
    std::vector<std::pair<std::uint64_t, std::uint64_t>> segments;
    for (const auto& s : net.segments) segments.emplace_back(s.a, s.b);
    EXPECT_EQ(segments, c.want_segments);
    std::vector<Loops> regions;
    for (const auto& r : net.regions) {
      regions.push_back(r.loops);
      EXPECT_EQ(r.winding, Winding::EvenOdd);
    }
    EXPECT_EQ(regions, c.want_regions);
  }
}

// `tb` belongs to end `b` and `ta` to end `a`, so for segments 0-1 and 1-2 the two handles meeting
// at vertex 1 are the first one's `tb` and the second one's `ta`. Without a setting of its own, a
// vertex mirrors only if exactly two handles meet there and point opposite ways; equal lengths
// then raise `Angle` to `AngleAndLength`.
TEST(VectorNetwork, VertexMirror) {
  struct Case {
    std::string name;
    std::vector<Segment> segments;  // around vertex 1 of three vertices
    std::optional<HandleMirror> own;
    std::uint64_t vertex;
    HandleMirror want;
  };
  // In the tolerance row the handle is off by an angle of about 0.0001 and a length of about
  // 0.00000005, and still counts as an exact mirror.
  const std::vector<Case> cases = {
      {"opposite, equal length", {{0, 1, {}, {10, 0}}, {1, 2, {-10, 0}, {}}}, std::nullopt, 1,
       HandleMirror::AngleAndLength},
      {"opposite, different length", {{0, 1, {}, {10, 0}}, {1, 2, {-5, 0}, {}}}, std::nullopt, 1,
       HandleMirror::Angle},
      {"at a right angle", {{0, 1, {}, {10, 0}}, {1, 2, {0, 10}, {}}}, std::nullopt, 1, HandleMirror::None},
      {"same direction", {{0, 1, {}, {10, 0}}, {1, 2, {10, 0}, {}}}, std::nullopt, 1, HandleMirror::None},
      {"a handle of zero length", {{0, 1, {}, {10, 0}}, {1, 2, {}, {}}}, std::nullopt, 1, HandleMirror::None},
      {"nearly opposite within the tolerance", {{0, 1, {}, {10, 0}}, {1, 2, {-10, 0.001}, {}}}, std::nullopt, 1,
       HandleMirror::AngleAndLength},
      {"three segment ends", {{0, 1, {}, {10, 0}}, {1, 2, {-10, 0}, {}}, {1, 0, {-10, 0}, {}}}, std::nullopt, 1,
       HandleMirror::None},
      {"three segment ends with its own setting", {{0, 1, {}, {10, 0}}, {1, 2, {-10, 0}, {}}, {1, 0, {}, {}}},
       HandleMirror::Angle, 1, HandleMirror::Angle},
      {"own setting wins over geometry", {{0, 1, {}, {10, 0}}, {1, 2, {-10, 0}, {}}}, HandleMirror::None, 1,
       HandleMirror::None},
      {"a loop segment counts once, by its start", {{1, 1, {10, 0}, {-10, 0}}}, std::nullopt, 1,
       HandleMirror::None},
      {"index out of range", {{0, 1, {}, {10, 0}}}, std::nullopt, 9, HandleMirror::None},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    VectorNetwork net;
    net.vertices.resize(3);
    net.vertices[1].mirror = c.own;
    net.segments = c.segments;
    EXPECT_EQ(net.vertex_mirror(c.vertex), c.want);
  }
}

TEST(VectorNetwork, DegreeCountsLoopSegmentsTwice) {
  VectorNetwork net;
  net.vertices.resize(3);
  // Vertex 1 collects one end from the first segment, two from the loop 1-1 and one from the last,
  // which makes 4. Mirroring treats such a loop differently and counts it once.
  net.segments = {{0, 1, {}, {}}, {1, 1, {1, 0}, {0, 1}}, {2, 1, {}, {}}};
  EXPECT_EQ(net.degree(0), 1u);
  EXPECT_EQ(net.degree(1), 4u);
  EXPECT_EQ(net.degree(2), 1u);
}

TEST(VectorNetwork, TopologyHash) {
  const std::vector<Point> square = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
  const auto net = VectorNetwork::from_points(square, true);

  // The hashed bytes: little-endian 64-bit counts and indices.
  std::string bytes;
  // Emits the lowest byte first by shifting, so the expected bytes do not depend on the byte order
  // of the machine.
  auto put = [&](std::uint64_t v) {
    for (int i = 0; i < 8; ++i) bytes.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
  };
  // The stream opens with the number of segments and both ends of each. Vertices are not counted,
  // which is why adding an unused one leaves the topology hash alone.
  put(4);
  for (auto [a, b] : {std::pair{0, 1}, {1, 2}, {2, 3}, {3, 0}}) put(a), put(b);
  // One region, holding one loop, holding four segment indices. These counts keep nested lists
  // apart: without them the loop 0, 1, 2, 3 and the pair 0, 1 and 2, 3 would give the same bytes.
  put(1), put(1), put(4);
  for (int i = 0; i < 4; ++i) put(i);
  EXPECT_EQ(net.topology_hash(), base::siphash13(bytes, 0, 0));

  struct Case {
    std::string name;
    void (*edit)(VectorNetwork&);
    // Whether the topology hash survives the edit. It covers segment ends, their direction and
    // loop order, but not positions, handles, options or winding.
    bool same;
  };
  const std::vector<Case> cases = {
      {"moving a vertex", [](VectorNetwork& n) { n.vertices[2].x += 7; }, true},
      {"vertex options and a new vertex",
       [](VectorNetwork& n) {
         n.vertices[0].radius = 4, n.vertices[0].mirror = HandleMirror::Angle;
         n.vertices.push_back({});
       },
       true},
      {"handles", [](VectorNetwork& n) { n.segments[0].ta = {3, 3}; }, true},
      {"winding", [](VectorNetwork& n) { n.regions[0].winding = Winding::EvenOdd; }, true},
      {"adding a segment", [](VectorNetwork& n) { n.segments.push_back({0, 2, {}, {}}); }, false},
      {"reversing a segment", [](VectorNetwork& n) { std::swap(n.segments[0].a, n.segments[0].b); }, false},
      {"reordering a loop", [](VectorNetwork& n) { std::swap(n.regions[0].loops[0][0], n.regions[0].loops[0][1]); },
       false},
      {"splitting a loop in two",
       [](VectorNetwork& n) { n.regions[0].loops = {{0, 1}, {2, 3}}; },
       false},
      {"an empty region", [](VectorNetwork& n) { n.regions.push_back({}); }, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each edit starts from a fresh copy, so changes do not pile up from row to row.
    VectorNetwork edited = net;
    c.edit(edited);
    EXPECT_EQ(edited.topology_hash() == net.topology_hash(), c.same);
    // Every one of these edits changes the content.
    EXPECT_NE(edited.hash(), net.hash());
  }
  // Equal networks hash equally; the hash is not the topology's.
  VectorNetwork copy = net;
  EXPECT_EQ(copy.hash(), net.hash());
  EXPECT_NE(net.hash(), net.topology_hash());
}

// A straight segment between two vertices.
Segment seg(std::uint64_t a, std::uint64_t b) {
  Segment s;
  s.a = a;
  s.b = b;
  return s;
}

TEST(VectorNetwork, MirroringOfEveryVertexAtOnceMatchesEachAlone) {
  // A fixed seed gives the same sequence of engine values on each run.
  std::mt19937 random(85);
  std::uniform_int_distribution<int> pick(0, 5);
  std::uniform_int_distribution<int> coordinate(-2, 2);
  for (int round = 0; round < 200; ++round) {
    VectorNetwork n;
    for (int i = 0; i < 6; ++i) {
      Vertex v;
      v.x = double(i);
      // About one vertex in six gets a setting of its own, so both the explicit and the derived
      // answer occur. The remainder by 3 keeps the cast within the three enumerators.
      if (pick(random) == 0) v.mirror = static_cast<HandleMirror>(pick(random) % 3);
      n.vertices.push_back(v);
    }
    const int segments = pick(random) + 3;
    for (int i = 0; i < segments; ++i) {
      // `a` always names one of the six vertices. For each fourth segment `b` is raised by 3, so a
      // draw of 3 to 5 becomes 6 to 8 and names no vertex; both functions have to cope with that
      // in the same way.
      Segment s = seg(std::uint64_t(pick(random)), std::uint64_t(pick(random) + (i % 4 == 0 ? 3 : 0)));
      s.ta = {double(coordinate(random)), double(coordinate(random))};
      // Coordinates from -2 to 2 make zero, equal and opposite handles frequent, and negating `ta`
      // on even rounds adds more pairs of equal length. Wide random values would almost always end
      // in `None`.
      s.tb = i % 2 == 0 ? -s.ta : Point{double(coordinate(random)), double(coordinate(random))};
      n.segments.push_back(s);
    }
    const std::vector<HandleMirror> all = vertex_mirrors(n);
    ASSERT_EQ(all.size(), n.vertices.size());
    for (std::uint64_t v = 0; v < n.vertices.size(); ++v) EXPECT_EQ(all[v], n.vertex_mirror(v)) << round << " " << v;
  }
}

}  // namespace
}  // namespace sketvane::doc
