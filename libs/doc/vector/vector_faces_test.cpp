#include "doc/vector/vector_faces.hpp"

#include <algorithm>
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
using testing::Loop;
using testing::Loops;
using testing::make_net;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

struct FaceWant {
  Loops loops;
  double area;
};

void expect_faces(const std::vector<VectorFace>& got, const std::vector<FaceWant>& want) {
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < got.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(got[i].loops, want[i].loops);
    EXPECT_NEAR(got[i].area, want[i].area, 1e-9);
    // The path draws every loop, each as one closed sub-path.
    std::size_t moves = 0;
    for (const auto& el : got[i].path.elements) moves += el.index() == 0;
    EXPECT_EQ(moves, want[i].loops.size());
  }
}

VectorNetwork squares(const std::vector<std::pair<Point, double>>& list) {
  VectorNetwork net;
  for (const auto& [corner, side] : list) add_square(net, corner.x, corner.y, side);
  return net;
}

// A 20 × 10 rectangle split into two 10 × 10 halves by segment 6.
VectorNetwork two_rooms() {
  return make_net({{0, 0}, {10, 0}, {20, 0}, {20, 10}, {10, 10}, {0, 10}},
                  {{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 0}, {1, 4}});
}

TEST(VectorFaces, FacesOfPlaneGraphs) {
  struct Case {
    std::string name;
    VectorNetwork net;
    std::vector<FaceWant> want;
  };
  VectorNetwork dangling = squares({{{0, 0}, 10}});
  dangling.vertices.push_back(testing::vertex(5, 5));
  dangling.segments.push_back(Segment{0, 4, {}, {}});
  VectorNetwork stored_backwards =
      make_net({{0, 0}, {10, 0}, {10, 10}, {0, 10}}, {{1, 0}, {2, 1}, {3, 2}, {0, 3}});

  const std::vector<Case> cases = {
      {"square: one face, the outside gives none", squares({{{0, 0}, 10}}), {{{{0, 1, 2, 3}}, 100}}},
      {"segments stored clockwise trace the same face", stored_backwards, {{{{0, 1, 2, 3}}, 100}}},
      {"self-crossing ring: its two lobes partly cancel",
       make_net({{0, 0}, {10, 10}, {10, 0}, {0, 6}}, {{0, 1}, {1, 2}, {2, 3}, {3, 0}}), {{{{0, 3, 2, 1}}, 20}}},
      {"square split by a diagonal", make_net({{0, 0}, {10, 0}, {10, 10}, {0, 10}},
                                              {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {0, 2}}),
       {{{{0, 1, 4}}, 50}, {{{2, 3, 4}}, 50}}},
      {"ring around a separate inner square, then the inner square", squares({{{0, 0}, 100}, {{40, 40}, 20}}),
       {{{{0, 1, 2, 3}, {4, 7, 6, 5}}, 9600}, {{{4, 5, 6, 7}}, 400}}},
      {"three nested squares: each ring holds only the next one in",
       squares({{{0, 0}, 100}, {{20, 20}, 60}, {{40, 40}, 20}}),
       {{{{0, 1, 2, 3}, {4, 7, 6, 5}}, 10000 - 3600},
        {{{4, 5, 6, 7}, {8, 11, 10, 9}}, 3600 - 400},
        {{{8, 9, 10, 11}}, 400}}},
      {"dangling segment stays out of the boundary", dangling, {{{{0, 1, 2, 3}}, 100}}},
      {"crossing segments without a shared vertex enclose nothing",
       make_net({{0, 0}, {10, 10}, {10, 0}, {0, 10}}, {{0, 1}, {2, 3}}), {}},
      {"open polyline", make_net({{0, 0}, {10, 0}, {10, 10}}, {{0, 1}, {1, 2}}), {}},
      {"empty network", VectorNetwork{}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    expect_faces(faces(c.net), c.want);
  }
}

TEST(VectorFaces, GridCellsAreFacesThroughJunctions) {
  // A 3 × 3 grid of 10 × 10 cells: vertices of degree 2, 3 and 4 alike.
  // Segments are stored in alternating directions to show that does not
  // matter.
  constexpr int n = 3;
  VectorNetwork net;
  const auto id = [](int i, int j) { return static_cast<std::uint64_t>(j * (n + 1) + i); };
  for (int j = 0; j <= n; ++j) {
    for (int i = 0; i <= n; ++i) net.vertices.push_back(testing::vertex(10.0 * i, 10.0 * j));
  }
  bool flip = false;
  const auto join = [&](std::uint64_t p, std::uint64_t q) {
    net.segments.push_back(flip ? Segment{q, p, {}, {}} : Segment{p, q, {}, {}});
    flip = !flip;
  };
  for (int j = 0; j <= n; ++j) {
    for (int i = 0; i < n; ++i) join(id(i, j), id(i + 1, j));
  }
  for (int i = 0; i <= n; ++i) {
    for (int j = 0; j < n; ++j) join(id(i, j), id(i, j + 1));
  }

  const auto all = faces(net);
  ASSERT_EQ(all.size(), static_cast<std::size_t>(n * n));
  for (const VectorFace& f : all) {
    EXPECT_NEAR(f.area, 100, 1e-9);
    ASSERT_EQ(f.loops.size(), 1u);
    EXPECT_EQ(f.loops[0].size(), 4u);
  }
  // Each cell's centre picks a different face, whose path is that cell.
  std::vector<Loops> picked;
  for (int j = 0; j < n; ++j) {
    for (int i = 0; i < n; ++i) {
      const auto f = face_at(net, 10.0 * i + 5, 10.0 * j + 5);
      ASSERT_TRUE(f.has_value());
      const auto box = geom::path_bounding_box(f->path);
      ASSERT_TRUE(box.has_value());
      EXPECT_EQ(*box, (geom::Bounds{10.0 * i, 10.0 * j, 10.0 * i + 10, 10.0 * j + 10}));
      picked.push_back(f->loops);
    }
  }
  std::sort(picked.begin(), picked.end());
  EXPECT_EQ(std::unique(picked.begin(), picked.end()), picked.end());
}

TEST(VectorFaces, CurvedSegmentsAreTracedByTheirTangents) {
  // Two curves between the same two vertices bulging to either side, plus a
  // straight chord between them: the two lens halves are separate faces even
  // though all three leave each vertex close together.
  const VectorNetwork net = make_net({{0, 0}, {30, 0}},
                                     {{0, 1, {10, -10}, {-10, -10}}, {0, 1, {10, 10}, {-10, 10}}, {0, 1}});
  const auto got = faces(net);
  ASSERT_EQ(got.size(), 2u);
  // With evenly spaced control x, x(t) = 30t and y(t) = 3t(1 − t)·10, so
  // each half encloses ∫ y dx = 90·10·∫ t(1 − t) dt = 150.
  for (const VectorFace& f : got) {
    EXPECT_EQ(f.loops.size(), 1u);
    EXPECT_EQ(f.loops[0].size(), 2u);
    EXPECT_NEAR(f.area, 150, 1e-9);
  }

  // A curve that leaves vertex 0 along the same tangent as a straight
  // segment, above a triangle that shares the straight segment: only where
  // each bends tells the two apart. The face between them has area
  // ∫ 30t²(1 − t)·30 dt = 75, the triangle 150.
  const VectorNetwork tangent = make_net({{0, 0}, {30, 0}, {0, -10}},
                                         {{0, 1, {10, 0}, {-10, 10}}, {0, 1}, {0, 2}, {2, 1}});
  const auto got_tangent = faces(tangent);
  ASSERT_EQ(got_tangent.size(), 2u);
  std::vector<std::pair<Loop, double>> seen;
  for (const VectorFace& f : got_tangent) {
    ASSERT_EQ(f.loops.size(), 1u);
    Loop sorted = f.loops[0];
    std::sort(sorted.begin(), sorted.end());
    seen.emplace_back(sorted, f.area);
  }
  std::sort(seen.begin(), seen.end());
  EXPECT_EQ(seen[0].first, (Loop{0, 1}));
  EXPECT_NEAR(seen[0].second, 75, 1e-9);
  EXPECT_EQ(seen[1].first, (Loop{1, 2, 3}));
  EXPECT_NEAR(seen[1].second, 150, 1e-9);
}

TEST(VectorFaces, FaceAtPicksTheSmallestFaceHoldingThePoint) {
  struct Case {
    std::string name;
    VectorNetwork net;
    Point p;
    std::optional<Loops> want;
  };
  // A square crossed by a wider rectangle that shares no vertex with it.
  VectorNetwork crossed = squares({{{0, 0}, 10}});
  crossed.vertices.insert(crossed.vertices.end(), {testing::vertex(-5, 3), testing::vertex(15, 3), testing::vertex(15, 7), testing::vertex(-5, 7)});
  for (std::uint64_t i = 0; i < 4; ++i) crossed.segments.push_back(Segment{4 + i, 4 + (i + 1) % 4, {}, {}});

  const auto ring = squares({{{0, 0}, 100}, {{40, 40}, 20}});
  const std::vector<Case> cases = {
      {"inner square, not the ring around it", ring, {50, 50}, Loops{{4, 5, 6, 7}}},
      {"the ring", ring, {10, 50}, Loops{{0, 1, 2, 3}, {4, 7, 6, 5}}},
      {"outside every face", ring, {150, 50}, std::nullopt},
      {"NaN point", ring, {kNaN, 50}, std::nullopt},
      {"overlap of crossing shapes: the smaller", crossed, {5, 5}, Loops{{4, 5, 6, 7}}},
      {"only the square", crossed, {5, 1}, Loops{{0, 1, 2, 3}}},
      {"half of a split square", two_rooms(), {15, 5}, Loops{{1, 2, 3, 6}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto got = face_at(c.net, c.p.x, c.p.y);
    ASSERT_EQ(got.has_value(), c.want.has_value());
    if (got) {
      EXPECT_EQ(got->loops, *c.want);
    }
  }
}

TEST(VectorFaces, ToggleFillAddsAndRemovesFaceRegions) {
  VectorNetwork net = squares({{{0, 0}, 10}});
  EXPECT_EQ(toggle_face_fill(net, 5, 5, FaceFillMode::Clear), FaceFill::Unfilled);
  EXPECT_TRUE(net.regions.empty());
  EXPECT_EQ(toggle_face_fill(net, 5, 5, FaceFillMode::Toggle), FaceFill::Filled);
  ASSERT_EQ(net.regions.size(), 1u);
  EXPECT_EQ(net.regions[0], (Region{{{0, 1, 2, 3}}, Winding::NonZero}));
  EXPECT_EQ(toggle_face_fill(net, 5, 5, FaceFillMode::Fill), FaceFill::Filled);
  EXPECT_EQ(net.regions.size(), 1u);
  EXPECT_EQ(toggle_face_fill(net, 5, 5, FaceFillMode::Toggle), FaceFill::Unfilled);
  EXPECT_TRUE(net.regions.empty());

  // A region that lists the same loop in another order and direction is the
  // same face.
  net.regions = {Region{{{3, 2, 1, 0}}, Winding::NonZero}};
  EXPECT_EQ(toggle_face_fill(net, 5, 5, FaceFillMode::Clear), FaceFill::Unfilled);
  EXPECT_TRUE(net.regions.empty());
}

TEST(VectorFaces, ToggleFillRebuildsRegionsFaceByFace) {
  // One region around both rooms: clicking one first splits the fill into a
  // region per room, then clears the clicked one.
  VectorNetwork net = two_rooms();
  net.regions = {Region{{{0, 1, 2, 3, 4, 5}}, Winding::NonZero}};
  EXPECT_EQ(toggle_face_fill(net, 5, 5, FaceFillMode::Toggle), FaceFill::Unfilled);
  ASSERT_EQ(net.regions.size(), 1u);
  EXPECT_EQ(net.regions[0], (Region{{{1, 2, 3, 6}}, Winding::NonZero}));

  // A ring face fills as one even-odd region with both loops.
  VectorNetwork ring = squares({{{0, 0}, 100}, {{40, 40}, 20}});
  EXPECT_EQ(toggle_face_fill(ring, 10, 50, FaceFillMode::Toggle), FaceFill::Filled);
  ASSERT_EQ(ring.regions.size(), 1u);
  EXPECT_EQ(ring.regions[0], (Region{{{0, 1, 2, 3}, {4, 7, 6, 5}}, Winding::EvenOdd}));

  // Missing every face changes nothing, even regions that match no face.
  VectorNetwork odd = two_rooms();
  odd.regions = {Region{{{0, 1, 2, 3, 4, 5}}, Winding::NonZero}, Region{{}, Winding::EvenOdd}};
  const VectorNetwork before = odd;
  EXPECT_EQ(toggle_face_fill(odd, 50, 50, FaceFillMode::Toggle), FaceFill::NoFace);
  EXPECT_EQ(odd, before);
}

TEST(VectorFaces, RegionsFromFill) {
  VectorNetwork net = squares({{{0, 0}, 100}, {{40, 40}, 20}});
  const auto all = faces(net);
  EXPECT_TRUE(regions_from_fill(net, all).empty());  // nothing filled yet
  // Filling the big square's loop alone (non-zero) covers both faces.
  net.regions = {Region{{{0, 1, 2, 3}}, Winding::NonZero}};
  const auto regions = regions_from_fill(net, all);
  ASSERT_EQ(regions.size(), 2u);
  EXPECT_EQ(regions[0], (Region{all[0].loops, Winding::EvenOdd}));
  EXPECT_EQ(regions[1], (Region{all[1].loops, Winding::NonZero}));
}

TEST(VectorFaces, BoundaryLoops) {
  // Square 0..3 with a dangling segment 4 from vertex 0.
  VectorNetwork net = squares({{{0, 0}, 10}});
  net.vertices.push_back(testing::vertex(5, 5));
  net.segments.push_back(Segment{0, 4, {}, {}});
  struct Case {
    std::string name;
    std::vector<HalfEdge> half_edges;
    Loops want;
  };
  const std::vector<Case> cases = {
      {"segment walked on both sides is dropped",
       {{0, true}, {1, true}, {2, true}, {3, true}, {4, true}, {4, false}},
       {{0, 1, 2, 3}}},
      {"chained in list order from any entry", {{2, true}, {0, true}, {3, true}, {1, true}}, {{2, 3, 0, 1}}},
      {"a chain that cannot close is dropped", {{0, true}, {1, true}}, {}},
      {"index past the segments is ignored", {{0, true}, {1, true}, {2, true}, {3, true}, {99, true}},
       {{0, 1, 2, 3}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(boundary_loops(net, c.half_edges), c.want);
  }
}

TEST(VectorFaces, PathInteriorPoint) {
  struct Case {
    std::string name;
    geom::BezierPath path;
    std::optional<Point> want;
  };
  const auto loops = [](const VectorNetwork& net, const Loops& l) { return loops_path(net, l); };
  const VectorNetwork ring = squares({{{0, 0}, 100}, {{40, 40}, 20}});
  geom::BezierPath line;
  line.move_to({0, 0});
  line.line_to({10, 0});
  line.close_path();
  geom::BezierPath nan_path;
  nan_path.move_to({0, 0});
  nan_path.line_to({kNaN, 10});
  nan_path.line_to({10, 10});
  nan_path.close_path();
  const std::vector<Case> cases = {
      // The middle line wins; later lines are no wider.
      {"square", loops(ring, {{0, 1, 2, 3}}), Point{50, 50.01234567}},
      // The middle line is split by the hole into two 40-wide stretches; the
      // line at 0.3 crosses the whole ring, 100 wide.
      {"ring", loops(ring, {{0, 1, 2, 3}, {4, 5, 6, 7}}), Point{50, 30.01234567}},
      {"flat path", line, std::nullopt},
      {"empty path", geom::BezierPath{}, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto got = path_interior_point(c.path);
    ASSERT_EQ(got.has_value(), c.want.has_value());
    if (got) {
      EXPECT_NEAR(got->x, c.want->x, 1e-9);
      EXPECT_NEAR(got->y, c.want->y, 1e-9);
    }
  }
  // A NaN point must not leak into the answer.
  const auto p = path_interior_point(nan_path);
  if (p) {
    EXPECT_TRUE(geom::is_finite(*p));
  }
}

TEST(VectorFaces, DegenerateNetworksGiveFiniteFaces) {
  // Coincident vertices joined by a zero-length segment, a self-crossing
  // ring, a NaN vertex and segments to missing vertices.
  VectorNetwork net = make_net({{0, 0}, {0, 0}, {10, 10}, {10, 0}, {0, 6}, {kNaN, 5}, {kNaN, kNaN}},
                               {{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 0}, {4, 5}, {5, 6}, {6, 4}, {2, 40}, {41, 42}},
                               {Loops{{0, 1, 2, 3, 4}}});
  const auto got = faces(net);
  for (const VectorFace& f : got) {
    EXPECT_TRUE(std::isfinite(f.area));
    EXPECT_GT(f.area, 0);
  }
  for (const Point p : {Point{9, 5}, Point{1, 5}, Point{kNaN, kNaN}}) {
    const auto f = face_at(net, p.x, p.y);
    if (f) {
      EXPECT_TRUE(std::isfinite(f->area));
    }
    VectorNetwork copy = net;
    toggle_face_fill(copy, p.x, p.y, FaceFillMode::Toggle);
  }
  VectorNetwork copy = net;
  EXPECT_EQ(toggle_face_fill(copy, kNaN, kNaN, FaceFillMode::Toggle), FaceFill::NoFace);
  EXPECT_EQ(copy.segments, net.segments);
  EXPECT_EQ(copy.regions, net.regions);
}

}  // namespace
}  // namespace sketvane::doc
