/*
 * Checks the value types that the rest of the geometry builds on: transforms, bounding boxes and
 * paths. Each test feeds small hand-worked values to one operation and compares the result,
 * exactly where the arithmetic is exact and within a small margin where rounding enters. NaN,
 * infinite and very large inputs run through all three groups, since boxes are expected to skip
 * NaN while transforms and paths are expected to report it.
 */
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <vector>

#include <gtest/gtest.h>

#include "geom/geometry.hpp"

namespace sketvane::geom {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// The margin is absolute and applies to each coefficient alone, so callers with large translations
// pass a wider one.
void expect_near(const Transform& got, const Transform& want, double eps = 1e-12) {
  EXPECT_NEAR(got.a, want.a, eps);
  EXPECT_NEAR(got.b, want.b, eps);
  EXPECT_NEAR(got.c, want.c, eps);
  EXPECT_NEAR(got.d, want.d, eps);
  EXPECT_NEAR(got.e, want.e, eps);
  EXPECT_NEAR(got.f, want.f, eps);
}

TEST(Transform, ComposeAppliesRightOperandFirst) {
  const Transform translate{1, 0, 0, 1, 10, 0};
  const Transform scale{2, 0, 0, 2, 0, 0};
  // Scaling first gives (2, 2) and then (12, 2). In the other order (1, 1) moves to (11, 1) and
  // doubles to (22, 2).
  EXPECT_EQ(affine_mul(translate, scale).apply({1, 1}), (Point{12, 2}));
  EXPECT_EQ(affine_mul(scale, translate).apply({1, 1}), (Point{22, 2}));
  // Composition agrees with applying one after the other for a general pair.
  const Transform p{0.3, -1.2, 2.5, 0.7, -4, 9};
  // None of the twelve coefficients is zero, so a dropped or swapped product would show in the
  // result. The two routes round differently, hence the margin.
  const Transform q{-1.1, 0.4, 0.2, 3.3, 7, -2};
  const Point x{3.5, -8.25};
  const Point via_mul = affine_mul(p, q).apply(x);
  const Point stepwise = p.apply(q.apply(x));
  EXPECT_NEAR(via_mul.x, stepwise.x, 1e-12);
  EXPECT_NEAR(via_mul.y, stepwise.y, 1e-12);
}

TEST(Transform, InverseUndoesInvertibleTransforms) {
  // The last case has determinant 1 but very uneven scales: its inverse carries a translation of
  // -5e8, which must cancel again in the product.
  const std::vector<Transform> cases = {
      {},
      {1, 0, 0, 1, 10, 20},
      {0, 1, -1, 0, 10, 20},
      {2, 0.5, -0.25, 3, -7, 11},
      {1e-3, 0, 0, 1e3, 5e5, -5e5},
  };
  for (const Transform& t : cases) {
    SCOPED_TRACE(testing::Message() << t.a << "," << t.b << "," << t.c << "," << t.d);
    EXPECT_TRUE(is_invertible(t));
    // Both orders are checked, since matrix products do not commute.
    expect_near(affine_mul(t, affine_inverse(t)), Transform::identity(), 1e-9);
    expect_near(affine_mul(affine_inverse(t), t), Transform::identity(), 1e-9);
  }
}

TEST(Transform, SingularInverseIsReportedNotHidden) {
  // The inverse of a singular transform is not a usable number; callers ask
  // is_invertible before relying on it.
  for (const Transform& t : {Transform{0, 0, 0, 0, 1, 1}, Transform{1, 2, 2, 4, 0, 0},
                             Transform{kNaN, 0, 0, 1, 0, 0}, Transform{kInf, 0, 0, 1, 0, 0}}) {
    EXPECT_FALSE(is_invertible(t));
  }
}

TEST(Transform, IsFiniteLooksAtEverySixNumbers) {
  EXPECT_TRUE(Transform{}.is_finite());
  // The determinant of this transform overflows although each number is finite, so finiteness has
  // to be judged number by number.
  EXPECT_TRUE((Transform{-1e308, 0, 0, 1e308, -0.0, 5e-324}).is_finite());
  // A bad value in any one of the six slots is caught.
  for (int slot = 0; slot < 6; ++slot) {
    for (double bad : {kNaN, kInf, -kInf}) {
      // A fresh identity for each value keeps the other five numbers finite, so only the slot
      // under test can cause the refusal.
      Transform t;
      double* fields[] = {&t.a, &t.b, &t.c, &t.d, &t.e, &t.f};
      *fields[slot] = bad;
      EXPECT_FALSE(t.is_finite()) << "slot " << slot << " value " << bad;
    }
  }
}

TEST(Transform, RotateAboutTurnsCounterClockwiseOnScreen) {
  struct Case {
    Transform t;
    double px, py, degrees;
    Point in, out;
  };
  // With y pointing down, a counter-clockwise quarter turn takes (1, 0) up to (0, -1). In the case
  // with a translation the origin first moves to (1, 0) and then turns to (0, -1); the other order
  // would give (1, 0).
  const Case cases[] = {
      {{}, 0, 0, 90, {1, 0}, {0, -1}},
      {{}, 10, 10, 90, {11, 10}, {10, 9}},
      {{}, 5, 5, 180, {0, 0}, {10, 10}},
      {{}, 3, 4, 0, {7, 8}, {7, 8}},
      // The transform applies first, then the rotation.
      {{1, 0, 0, 1, 1, 0}, 0, 0, 90, {0, 0}, {0, -1}},
      {{}, 0, 0, -90, {1, 0}, {0, 1}},
  };
  for (const Case& c : cases) {
    const Point got = rotate_about(c.t, c.px, c.py, c.degrees).apply(c.in);
    EXPECT_NEAR(got.x, c.out.x, 1e-12);
    EXPECT_NEAR(got.y, c.out.y, 1e-12);
  }
}

TEST(Bounds, UnionAndIntersectionSkipNaN) {
  const Bounds a{0, 0, 10, 10};
  // The NaN left edge is ignored and 0 stays, while the finite edges still count: the right edge
  // grows to 20.
  EXPECT_EQ(a.united({kNaN, 2, 20, 4}), (Bounds{0, 0, 20, 10}));
  EXPECT_EQ(Bounds(kNaN, kNaN, kNaN, kNaN).united(a), a);

  struct Case {
    Bounds p, q;
    std::optional<Bounds> want;
  };
  // An intersection needs area: boxes that only touch, or have no width, give none. A NaN edge
  // sets no limit, so the other box's edge is kept.
  const Case cases[] = {
      {a, {5, 5, 15, 15}, Bounds{5, 5, 10, 10}},
      {a, {10, 0, 20, 10}, std::nullopt},  // touching edges: no area
      {a, {20, 20, 30, 30}, std::nullopt},
      {a, {kNaN, 2, 5, 8}, Bounds{0, 2, 5, 8}},
      {a, {3, 3, 3, 8}, std::nullopt},  // zero width
  };
  for (const Case& c : cases) EXPECT_EQ(c.p.intersected(c.q), c.want);

  // A missing box adds nothing to a union, so a union can be built up starting from none.
  EXPECT_EQ(unite(std::nullopt, std::nullopt), std::nullopt);
  EXPECT_EQ(unite(a, std::nullopt), a);
  EXPECT_EQ(unite(std::nullopt, a), a);
}

TEST(Bounds, PointsBoundsSkipsNaNCoordinates) {
  EXPECT_EQ(points_bounds({}), std::nullopt);
  // NaN drops a single coordinate, not its point: the 3 still widens the x range to 1..3, while y
  // comes from the second point alone.
  const std::vector<Point> pts = {{3, kNaN}, {1, 5}};
  EXPECT_EQ(points_bounds(pts), (Bounds{1, 5, 3, 5}));
  // One point gives a box of zero size, which is different from the missing box for no points.
  const std::vector<Point> one = {{2, -4}};
  EXPECT_EQ(points_bounds(one), (Bounds{2, -4, 2, -4}));
  const std::vector<Point> scatter = {{3, 1}, {-2, 7}, {5, -3}};
  EXPECT_EQ(points_bounds(scatter), (Bounds{-2, -3, 5, 7}));
}

TEST(Bounds, TransformedRectBounds) {
  const Bounds box{0, 0, 100, 50};
  EXPECT_EQ(transformed_rect_bounds({1, 0, 0, 1, 10, 20}, box), (Bounds{10, 20, 110, 70}));
  // This transform maps x to 10 - y and y to x + 20, so y from 0 to 50 becomes x from -40 to 10.
  // The edges change order, and the minimum and maximum must be taken anew.
  EXPECT_EQ(transformed_rect_bounds({0, 1, -1, 0, 10, 20}, box), (Bounds{-40, 20, 10, 120}));
  // A NaN coordinate in the box or in a point does not poison the result.
  const Transform t{1, 0, 0, 1, 2, 0};
  // The point (5, 3) maps to (7, 3) and replaces the NaN edge. The second point's 9 does not show
  // up either: its mapped y includes 0 · NaN, which is NaN.
  const std::vector<Point> pts = {{5, 3}, {kNaN, 9}};
  EXPECT_EQ(transformed_bounds(t, pts, {kNaN, 0, 1, 1}), (Bounds{7, 0, 7, 3}));
}

// The written-out four corners give, bit for bit, what folding the corners
// through transformed_bounds gives (the plain form), NaN and infinities too.
TEST(Bounds, TransformedRectBoundsMatchesTheCornersFolded) {
  const double inf = std::numeric_limits<double>::infinity();
  const Transform transforms[] = {
      {1, 0, 0, 1, 0, 0},        {1, 0, 0, 1, 10, 20},   {0, 1, -1, 0, 10, 20},   {-1, 0, 0, -1, 3, 4},
      {0.5, 0.25, -0.75, 2, 1, 1}, {1e308, 0, 0, 1e308, 0, 0}, {kNaN, 0, 0, 1, 0, 0}, {1, 0, 0, 1, inf, -inf},
      {0, 0, 0, 0, 5, 5},        {-0.0, 0, 0, -0.0, 0, 0},
  };
  // Combined with the transforms these reach the awkward arithmetic: 1e308 · 100 overflows to
  // infinity, and 0 times an infinite edge is NaN.
  const Bounds boxes[] = {{0, 0, 100, 50}, {0, 0, 0, 0}, {-3, -4, 5, 6}, {0, 0, inf, 1}, {kNaN, 0, 1, 1},
                          {0, 0, 1e308, 1e308}};
  // Comparing bit patterns tells -0.0 from 0.0 and lets equal NaNs match, neither of which == on
  // doubles would do.
  auto bits = [](const Bounds& b) {
    return std::vector<std::uint64_t>{std::bit_cast<std::uint64_t>(b.x0), std::bit_cast<std::uint64_t>(b.y0),
                                      std::bit_cast<std::uint64_t>(b.x1), std::bit_cast<std::uint64_t>(b.y1)};
  };
  for (const Transform& t : transforms) {
    for (const Bounds& r : boxes) {
      const Point first = t.apply({r.x0, r.y0});
      const Point rest[] = {{r.x1, r.y0}, {r.x0, r.y1}, {r.x1, r.y1}};
      const Bounds folded = transformed_bounds(t, rest, Bounds{first.x, first.y, first.x, first.y});
      EXPECT_EQ(bits(transformed_rect_bounds(t, r)), bits(folded))
          << t.a << " " << t.b << " " << t.c << " " << t.d << " " << t.e << " " << t.f << " / " << r.x0 << " "
          << r.y0 << " " << r.x1 << " " << r.y1;
    }
  }
}

TEST(BezierPath, HoldsElementsOfEveryKind) {
  BezierPath p;
  p.move_to({0, 0});
  p.line_to({1, 0});
  p.quad_to({2, 0}, {2, 1});
  p.curve_to({2, 2}, {1, 3}, {0, 3});
  p.close_path();
  ASSERT_EQ(p.size(), 5u);
  // The index order move, line, quad, curve, close is a contract: flattening switches on these
  // numbers, so reordering the variant would change what its cases mean.
  for (std::size_t i = 0; i < p.size(); ++i) EXPECT_EQ(p.elements[i].index(), i);
  BezierPath q = p;
  EXPECT_EQ(p, q);
  std::get<CurveTo>(q.elements[3]).c2.x = kNaN;
  EXPECT_NE(q, q);  // a NaN never compares equal
}

TEST(BezierPath, AllFiniteRefusesHugeAndNonFinite) {
  struct Case {
    Point p;
    bool ok;
  };
  const Case cases[] = {
      {{999999999, -999999999}, true},  {{1e9, 0}, false},   {{0, -1e9}, false},
      {{kNaN, 0}, false},               {{0, kInf}, false},
  };
  // The tested point is the curve's second control point, so the check must cover control points
  // and not just end points. The limit itself is excluded: 999,999,999 passes and 1e9 does not.
  for (const Case& c : cases) {
    BezierPath p;
    p.move_to({0, 0});
    p.curve_to({1, 1}, c.p, {2, 2});
    p.close_path();
    EXPECT_EQ(all_finite(p), c.ok) << c.p.x << "," << c.p.y;
  }
  EXPECT_TRUE(all_finite(BezierPath{}));
}

TEST(BezierPath, SplitSubpathsAtEveryLaterMove) {
  BezierPath p;
  p.line_to({5, 5});  // no leading move: still the first sub-path
  p.move_to({0, 0});
  p.line_to({1, 0});
  p.close_path();
  // A move followed directly by another still forms a part of its own, whereas flattening drops
  // such a lone point.
  p.move_to({9, 9});
  p.move_to({8, 8});
  p.line_to({7, 7});
  const auto parts = split_subpaths(p);
  ASSERT_EQ(parts.size(), 4u);
  EXPECT_EQ(parts[0].size(), 1u);
  EXPECT_EQ(parts[1].size(), 3u);
  EXPECT_EQ(parts[2].size(), 1u);
  EXPECT_EQ(parts[3].size(), 2u);
  EXPECT_TRUE(split_subpaths(BezierPath{}).empty());
  // The parts hold 1 + 3 + 1 + 2 = 7 elements, as many as the path, so none is lost or repeated.
  std::size_t total = 0;
  for (const auto& s : parts) total += s.size();
  EXPECT_EQ(total, p.size());
}

TEST(BezierPath, PolygonFromPoints) {
  BezierPath p;
  // No points must add nothing, not even a lone close, so the path is still empty for the call
  // below.
  polygon_from_points(p, {});
  EXPECT_TRUE(p.empty());
  const std::vector<Point> pts = {{0, 0}, {4, 0}, {4, 3}};
  polygon_from_points(p, pts);
  BezierPath want;
  want.move_to({0, 0});
  want.line_to({4, 0});
  want.line_to({4, 3});
  want.close_path();
  EXPECT_EQ(p, want);
}

}  // namespace
}  // namespace sketvane::geom
