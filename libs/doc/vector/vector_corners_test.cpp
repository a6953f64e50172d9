#include "doc/vector/vector_corners.hpp"

#include <cmath>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "doc/vector/vector_path.hpp"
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
constexpr double kInf = std::numeric_limits<double>::infinity();

void expect_point(Point got, Point want, double tol = 1e-9) {
  EXPECT_NEAR(got.x, want.x, tol);
  EXPECT_NEAR(got.y, want.y, tol);
}

Point at(const VectorNetwork& net, std::uint64_t v) { return {net.vertices[v].x, net.vertices[v].y}; }

TEST(VectorCorners, SquareWithEveryCornerRounded) {
  VectorNetwork net;
  net.regions.push_back(Region{{add_square(net, 0, 0, 100)}, Winding::NonZero});
  for (Vertex& v : net.vertices) v.radius = 10;

  const auto got = with_rounded_corners(net);
  ASSERT_TRUE(got.has_value());
  const VectorNetwork& r = *got;
  ASSERT_EQ(r.vertices.size(), 8u);
  ASSERT_EQ(r.segments.size(), 8u);
  for (const Vertex& v : r.vertices) EXPECT_EQ(v.radius, 0);

  // Each corner vertex moves to where its arc starts on the lower-indexed
  // side; the arc ends at a new vertex on the other side.
  const std::vector<Point> want_vertices = {{10, 0}, {90, 0}, {100, 90}, {10, 100},
                                            {0, 10}, {100, 10}, {90, 100}, {0, 90}};
  for (std::size_t i = 0; i < want_vertices.size(); ++i) {
    SCOPED_TRACE(i);
    expect_point(at(r, i), want_vertices[i]);
  }
  // Sides keep their middle 80 units; arcs join each corner to its new vertex.
  const std::vector<std::pair<std::uint64_t, std::uint64_t>> want_ends = {{0, 1}, {5, 2}, {6, 3}, {7, 4},
                                                                          {0, 4}, {1, 5}, {2, 6}, {3, 7}};
  const double k = 10 * 4.0 / 3.0 * std::tan(std::numbers::pi / 8);
  EXPECT_NEAR(k, 5.5228, 1e-4);
  for (std::size_t i = 0; i < 8; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(r.segments[i].a, want_ends[i].first);
    EXPECT_EQ(r.segments[i].b, want_ends[i].second);
    if (i < 4) {
      EXPECT_TRUE(r.segments[i].is_straight());
      EXPECT_NEAR(geom::distance(at(r, r.segments[i].a), at(r, r.segments[i].b)), 80, 1e-9);
    } else {
      EXPECT_NEAR(geom::length(r.segments[i].ta), k, 1e-9);
      EXPECT_NEAR(geom::length(r.segments[i].tb), k, 1e-9);
    }
  }
  // The arc handles point along the sides towards the corner they replace.
  expect_point(r.segments[4].ta, {-k, 0});
  expect_point(r.segments[4].tb, {0, -k});
  ASSERT_EQ(r.regions.size(), 1u);
  EXPECT_EQ(r.regions[0].loops, (Loops{{0, 5, 1, 6, 2, 7, 3, 4}}));
  // Walked in loop order, the fill alternates sides of 80 and arcs whose
  // ends lie 10·√2 apart: no segment jumps across the shape.
  const auto drawn = geom::path_segments(fill_path(net));
  ASSERT_EQ(drawn.size(), 8u);
  for (std::size_t i = 0; i < drawn.size(); ++i) {
    SCOPED_TRACE(i);
    const double chord = geom::distance(geom::start_point(drawn[i]), geom::end_point(drawn[i]));
    EXPECT_NEAR(chord, i % 2 == 0 ? 80 : 10 * std::numbers::sqrt2, 1e-9);
  }
}

TEST(VectorCorners, CutDistanceIsLimitedToHalfTheShorterSegment) {
  struct Case {
    std::string name;
    double radius;
    Point start, end;
  };
  // Corner at (0, 0) between (100, 0) and (0, 100): r / tan(45°) = r.
  const std::vector<Case> cases = {
      {"small radius cuts its own length", 10, {10, 0}, {0, 10}},
      {"radius 80 cuts half a side", 80, {50, 0}, {0, 50}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    VectorNetwork net;
    add_square(net, 0, 0, 100);
    net.vertices[0].radius = c.radius;
    const auto corner = corner_at(net, 0, segment_ends(net));
    ASSERT_TRUE(corner.has_value());
    expect_point(corner->start_point, c.start);
    expect_point(corner->end_point, c.end);
    EXPECT_EQ(corner->first_segment, 0u);
    EXPECT_EQ(corner->second_segment, 3u);
    EXPECT_TRUE(corner->first_at_a);
    EXPECT_FALSE(corner->second_at_a);
    EXPECT_NEAR(corner->first_t, c.start.x / 100, 1e-12);
    EXPECT_NEAR(corner->second_t, 1 - c.end.y / 100, 1e-12);
  }

  // A short segment between two big corners: each takes half of it, so the
  // two cuts meet in its middle.
  VectorNetwork u = make_net({{0, 100}, {0, 0}, {10, 0}, {10, 100}}, {{0, 1}, {1, 2}, {2, 3}});
  u.vertices[1].radius = 100;
  u.vertices[2].radius = 100;
  const auto r = with_rounded_corners(u);
  ASSERT_TRUE(r.has_value());
  expect_point(at(*r, 1), {0, 5});
  expect_point(at(*r, 4), {5, 0});
  expect_point(at(*r, 2), {5, 0});
  expect_point(at(*r, 5), {10, 5});
}

TEST(VectorCorners, CurvedSegmentIsCutByArcLength) {
  // The curve runs straight up from the corner but its parameter does not
  // follow its length: the cut must land 10 units along, not at t = 0.1.
  VectorNetwork net = make_net({{0, 0}, {100, 0}, {0, 100}}, {{0, 1}, {0, 2, {0, 80}, {0, 0}}});
  net.vertices[0].radius = 10;
  const auto corner = corner_at(net, 0, segment_ends(net));
  ASSERT_TRUE(corner.has_value());
  expect_point(corner->start_point, {10, 0});
  expect_point(corner->end_point, {0, 10}, 1e-5);
  const geom::CubicSegment curve{{0, 0}, {0, 80}, {0, 100}, {0, 100}};
  expect_point(curve.eval(corner->second_t), {0, 10}, 1e-5);
  EXPECT_GT(std::fabs(corner->second_t - 0.1), 0.05);
  // Both handles point back towards the corner along their segments.
  EXPECT_NEAR(corner->start_handle.y, 0, 1e-12);
  EXPECT_LT(corner->start_handle.x, 0);
  EXPECT_NEAR(corner->end_handle.x, 0, 1e-9);
  EXPECT_LT(corner->end_handle.y, 0);

  // In the copy the curve keeps only the part beyond the cut, on the same path.
  const auto r = with_rounded_corners(net);
  ASSERT_TRUE(r.has_value());
  const Segment& s = r->segments[1];
  EXPECT_EQ(s.a, 3u);
  const Point a = at(*r, s.a);
  const Point b = at(*r, s.b);
  const geom::CubicSegment kept{a, a + s.ta, b + s.tb, b};
  for (double t : {0.0, 0.25, 0.5, 0.75, 1.0}) {
    const Point p = kept.eval(t);
    EXPECT_NEAR(p.x, 0, 1e-9);
    EXPECT_GE(p.y, 10 - 1e-5);
    EXPECT_LE(p.y, 100 + 1e-9);
  }
  expect_point(kept.eval(0), {0, 10}, 1e-5);
}

TEST(VectorCorners, VerticesThatDoNotQualify) {
  struct Case {
    std::string name;
    VectorNetwork net;
    std::uint64_t vertex;
  };
  const auto with_radius = [](VectorNetwork net, std::uint64_t v, double r) {
    net.vertices[v].radius = r;
    return net;
  };
  const std::vector<Point> pts = {{0, 0}, {100, 0}, {0, 100}, {-100, 0}, {50, 0}};
  const std::vector<Case> cases = {
      {"one segment", with_radius(make_net(pts, {{0, 1}}), 0, 10), 0},
      {"three segments", with_radius(make_net(pts, {{0, 1}, {0, 2}, {0, 3}}), 0, 10), 0},
      {"straight on", with_radius(make_net(pts, {{3, 0}, {0, 1}}), 0, 10), 0},
      {"folded back on itself", with_radius(make_net(pts, {{0, 1}, {0, 4}}), 0, 10), 0},
      {"only a loop back to itself", with_radius(make_net(pts, {{0, 0, {10, 10}, {-10, 10}}}), 0, 10), 0},
      {"zero-length segment", with_radius(make_net({{0, 0}, {0, 0}, {0, 100}}, {{1, 0}, {0, 2}}), 0, 10), 0},
      {"negative radius", with_radius(make_net(pts, {{0, 1}, {0, 2}}), 0, -5), 0},
      {"NaN radius", with_radius(make_net(pts, {{0, 1}, {0, 2}}), 0, kNaN), 0},
      {"infinite radius", with_radius(make_net(pts, {{0, 1}, {0, 2}}), 0, kInf), 0},
      {"NaN position", with_radius(make_net({{kNaN, 0}, {100, 0}, {0, 100}}, {{0, 1}, {0, 2}}), 0, 10), 0},
      {"segment to a missing vertex", with_radius(make_net(pts, {{0, 1}, {0, 9}}), 0, 10), 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(corner_at(c.net, c.vertex, segment_ends(c.net)).has_value());
    const auto r = with_rounded_corners(c.net);
    VectorNetwork want = c.net;
    for (Vertex& v : want.vertices) v.radius = 0;
    if (c.net.vertices[c.vertex].radius > 0) {
      // A radius but no qualifying corner: the copy only loses its radii.
      ASSERT_TRUE(r.has_value());
      EXPECT_EQ(r->vertices.size(), want.vertices.size());
      EXPECT_EQ(r->segments, want.segments);
      for (const Vertex& v : r->vertices) EXPECT_EQ(v.radius, 0);
    } else {
      EXPECT_FALSE(r.has_value());
    }
  }
  EXPECT_FALSE(corner_at(VectorNetwork{}, 0, {}).has_value());
  EXPECT_FALSE(with_rounded_corners(VectorNetwork{}).has_value());
}

}  // namespace
}  // namespace sketvane::doc
