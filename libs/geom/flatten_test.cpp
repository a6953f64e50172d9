/*
 * Checks how paths become length-measured polylines and how those are queried. The path tests
 * build a BezierPath, run it through the flatten functions and look at the polylines, step counts
 * or refusals that come back. The query tests skip the path: they mostly build polylines point by
 * point through push_point, then ask for a point at a fraction or for the nearest point. Expected
 * values are worked out by hand from simple shapes, and no state is shared between tests.
 */
#include "geom/flatten.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace sketvane::geom {
namespace {


BezierPath line_path(Point a, Point b) {
  BezierPath p;
  p.move_to(a);
  p.line_to(b);
  return p;
}

// Going through push_point keeps points and lengths in step and drops a point within 1e-9 of the
// last, so such a polyline cannot be made here.
Polyline polyline_of(std::initializer_list<Point> pts) {
  Polyline pl;
  for (Point p : pts) pl.push_point(p);
  return pl;
}

TEST(FlattenPath, ClosedTriangleHasCumulativeLengths) {
  BezierPath p;
  p.move_to({0, 0});
  p.line_to({10, 0});
  p.line_to({10, 10});
  p.close_path();
  auto r = flatten_path(p);
  ASSERT_TRUE(r);
  ASSERT_EQ(r->size(), 1u);
  const Polyline& pl = (*r)[0];
  EXPECT_TRUE(pl.closed);
  EXPECT_THAT(pl.points, ::testing::ElementsAre(Point{0, 0}, Point{10, 0}, Point{10, 10}, Point{0, 0}));
  ASSERT_EQ(pl.lengths.size(), 4u);
  EXPECT_DOUBLE_EQ(pl.lengths[1], 10);
  EXPECT_DOUBLE_EQ(pl.lengths[2], 20);
  EXPECT_NEAR(pl.lengths[3], 20 + std::sqrt(200.0), 1e-12);
}

TEST(FlattenPath, SubpathStructure) {
  struct Case {
    const char* name;
    BezierPath path;
    std::vector<std::size_t> point_counts;  // per polyline
    std::vector<bool> closed;
  };
  // The close pushes the start again, which push_point drops as a repeat. One point is left,
  // finish_polyline discards it, and the result is an empty list rather than a refusal.
  BezierPath move_close;
  move_close.move_to({0, 0});
  move_close.close_path();
  BezierPath repeat = line_path({3, 3}, {3, 3});
  BezierPath two_moves;
  two_moves.move_to({0, 0});
  two_moves.move_to({5, 5});
  two_moves.line_to({6, 5});
  // The close ends the first polyline and puts the pen back at (0, 0). The next line finds no
  // points, so it pushes the pen position first: two points, (0, 0) and (0, 9).
  BezierPath after_close;
  after_close.move_to({0, 0});
  after_close.line_to({4, 0});
  after_close.line_to({4, 4});
  after_close.close_path();
  after_close.line_to({0, 9});
  BezierPath two_point_close;  // the close adds the start point: three points
  two_point_close.move_to({0, 0});
  two_point_close.line_to({4, 0});
  two_point_close.close_path();
  BezierPath no_move;
  no_move.line_to({5, 0});

  const Case cases[] = {
      {"move then close", move_close, {}, {}},
      {"line to the same point", repeat, {}, {}},
      {"two moves", two_moves, {2}, {false}},
      {"line after close starts at subpath start", after_close, {4, 2}, {true, false}},
      {"close after one line", two_point_close, {3}, {true}},
      {"line without a move starts at the origin", no_move, {2}, {false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = flatten_path(c.path);
    ASSERT_TRUE(r);
    ASSERT_EQ(r->size(), c.point_counts.size());
    for (std::size_t i = 0; i < r->size(); ++i) {
      EXPECT_EQ((*r)[i].points.size(), c.point_counts[i]);
      EXPECT_EQ((*r)[i].closed, c.closed[i]);
    }
  }
  auto r = flatten_path(after_close);
  EXPECT_EQ((*r)[1].points.front(), (Point{0, 0}));
}

TEST(FlattenPath, CurvesStayWithinTolerance) {
  // A quarter circle of radius 100 as a cubic: every produced point lies on
  // the curve and every chord's midpoint stays within the tolerance.
  const double k = 0.5522847498 * 100;
  BezierPath p;
  p.move_to({100, 0});
  p.curve_to({100, k}, {k, 100}, {0, 100});
  auto r = flatten_path(p);
  ASSERT_TRUE(r);
  ASSERT_EQ(r->size(), 1u);
  const Polyline& pl = (*r)[0];
  // The second differences of this cubic have length about 45.98, so the bound is 6 · 45.98 =
  // 275.9 and n = ceil(sqrt(275.9 / 0.4)) = 27 steps, giving 28 points.
  EXPECT_GT(pl.points.size(), 5u);
  // Exact equality holds because the last point is the segment's stored end point, not the curve
  // evaluated at t = 1.
  EXPECT_EQ(pl.points.back(), (Point{0, 100}));
  for (std::size_t i = 1; i < pl.points.size(); ++i) {
    const Point mid = (pl.points[i - 1] + pl.points[i]) * 0.5;
    EXPECT_LT(100 - length(mid), 0.05 + 0.03);  // chord sag plus the cubic's own error
  }
  EXPECT_NEAR(pl.total_length(), M_PI * 50, 0.1);

  BezierPath q;
  q.move_to({0, 0});
  q.quad_to({50, 100}, {100, 0});
  auto rq = flatten_path(q);
  ASSERT_TRUE(rq);
  EXPECT_EQ((*rq)[0].points.back(), (Point{100, 0}));
}

TEST(FlattenPath, RefusesOversizedOrUnusablePaths) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Refused on the element count alone, before any steps are counted. The path below has one line
  // fewer, 40,000 elements at one step each, and passes because the budget is inclusive.
  BezierPath many;
  many.move_to({0, 0});
  for (int i = 0; i < 40'000; ++i) many.line_to({double(i % 2), double(i)});  // 40,001 elements
  BezierPath at_budget;
  at_budget.move_to({0, 0});
  for (int i = 0; i < 39'999; ++i) at_budget.line_to({double(i % 2), double(i)});
  // Each cubic spans 1e6 units and flattens into thousands of points.
  BezierPath curvy;
  // At tolerance 0.05 each cubic needs 4,871 steps, so twenty of them make over 97,000 against a
  // budget of 40,000.
  curvy.move_to({0, 0});
  for (int i = 0; i < 20; ++i) curvy.curve_to({5e5, 5e5}, {-5e5, 5e5}, {0, 0});
  BezierPath one_huge_curve;
  one_huge_curve.move_to({0, 0});
  // Its coordinates are below the 1e9 limit, so the steps decide: the curve hits the cap of
  // 65,536, which is still above the budget.
  one_huge_curve.curve_to({9e8, 9e8}, {-9e8, 9e8}, {0, 0});

  EXPECT_FALSE(flatten_path(many));
  EXPECT_TRUE(flatten_path(at_budget));
  EXPECT_FALSE(flatten_path(curvy));
  EXPECT_FALSE(flatten_path(one_huge_curve));
  // A single line is far inside the budget, so these four cases turn on the coordinates: the
  // magnitude must be strictly below 1e9.
  EXPECT_FALSE(flatten_path(line_path({0, 0}, {2e9, 0})));
  EXPECT_FALSE(flatten_path(line_path({0, 0}, {nan, 0})));
  EXPECT_TRUE(flatten_path(line_path({0, 0}, {999'999'999, 0})));
  EXPECT_FALSE(flatten_path(line_path({0, 0}, {1e9, 0})));
}

TEST(FlattenPath, StepCountMatchesWhatFlatteningMakes) {
  BezierPath p;
  p.move_to({0, 0});
  p.line_to({10, 0});
  p.quad_to({20, 40}, {30, 0});
  p.curve_to({40, 50}, {60, -50}, {70, 0});
  p.close_path();
  p.line_to({5, 5});  // after the close, from the subpath's start
  // Counting and flattening walk the path separately, and both must track the pen alike. The
  // budget check and the room reserved for long subpaths rely on the two agreeing.
  std::size_t made = 0;
  flatten(p, kFlattenTolerance, [&](const PathEl&) {
    ++made;
    return true;
  });
  EXPECT_EQ(flatten_step_count(p, kFlattenTolerance), made);
  EXPECT_EQ(flatten_step_count(BezierPath{}, kFlattenTolerance), 0u);
}

// A path over the step budget is flattened more coarsely rather than refused:
// it keeps its ends, its extent and its subpaths, within the budget.
TEST(FlattenPath, CoarsenedStaysWithinTheBudget) {
  // At the default tolerance each loop hits the 65,536 cap, so the path counts 20 · 65,536 + 2 =
  // 1,310,722 steps, more than the largest budget tried below.
  BezierPath loops;
  loops.move_to({0, 0});
  for (int i = 0; i < 20; ++i) loops.curve_to({9e8, 9e8}, {-9e8, 9e8}, {0, 0});
  loops.move_to({5, 5});
  loops.line_to({6, 5});
  ASSERT_FALSE(flatten_path_within(loops, 1'000));

  for (std::size_t budget : {std::size_t{1'000}, std::size_t{40'000}, std::size_t{500'000}}) {
    SCOPED_TRACE(budget);
    // For a budget of 1,000 the rounds count 1,310,722, then 3,162, then 1,002, then 722 steps. At
    // 1,002 the squared excess is barely above 1, so it is the doubling that ends the search in
    // one more round.
    const auto tolerance = tolerance_within(loops, budget, kFlattenTolerance);
    ASSERT_TRUE(tolerance);
    EXPECT_GT(*tolerance, kFlattenTolerance);
    EXPECT_LE(flatten_step_count(loops, *tolerance), budget);
    auto r = flatten_path_coarsened(loops, budget);
    ASSERT_TRUE(r);
    ASSERT_EQ(r->size(), 2u);
    std::size_t points = 0;
    double top = 0;
    for (const Polyline& pl : *r) {
      points += pl.points.size();
      for (Point q : pl.points) top = std::max(top, q.y);
    }
    EXPECT_LE(points, budget);
    EXPECT_GT(points, 22u);                  // more than one chord per loop
    // The height of a loop is 3t(1 - t) · 9e8, which peaks at t = 1/2 with 0.75 · 9e8. The 1%
    // margin allows for steps that miss the exact middle.
    EXPECT_NEAR(top, 0.75 * 9e8, 0.01 * 9e8);  // each loop reaches 3/4 of its handles
    EXPECT_EQ((*r)[0].points.back(), (Point{0, 0}));
  }

  // A path within the budget keeps the fine tolerance.
  const BezierPath small = line_path({0, 0}, {10, 0});
  // The first round already fits, so the tolerance comes back unchanged and can be compared
  // exactly.
  EXPECT_EQ(tolerance_within(small, 10, kFlattenTolerance), kFlattenTolerance);
  EXPECT_EQ(flatten_path_coarsened(small, 10)->at(0).points.size(), 2u);
  // Moves and lines alone over the budget, and unusable paths, stay refused.
  BezierPath lines;
  // One move and twenty lines are 21 steps at every tolerance, so coarsening cannot help: a budget
  // of 20 fails and 21 passes.
  lines.move_to({0, 0});
  for (int i = 0; i < 20; ++i) lines.line_to({double(i), 1});
  EXPECT_FALSE(tolerance_within(lines, 20, kFlattenTolerance));
  EXPECT_FALSE(flatten_path_coarsened(lines, 20));
  EXPECT_TRUE(flatten_path_coarsened(lines, 21));
  EXPECT_FALSE(flatten_path_coarsened(line_path({0, 0}, {std::nan(""), 0}), 100));
}

TEST(PointAtFraction, PointsAndNormals) {
  const Polyline line = polyline_of({{0, 0}, {10, 0}});
  const Polyline bend = polyline_of({{0, 0}, {10, 0}, {10, 10}});
  struct Case {
    const Polyline* pl;
    double f;
    Point point;
    Point normal;
  };
  // The normal is (-dy, dx) over the segment length: (0, 1) along +x and (-1, 0) along +y. At
  // fraction 1 no length exceeds the target, so the index is clamped back to the last segment.
  const Case cases[] = {
      {&line, 0.25, {2.5, 0}, {0, 1}},
      {&line, 0, {0, 0}, {0, 1}},
      {&line, 1, {10, 0}, {0, 1}},
      {&line, -3, {0, 0}, {0, 1}},
      {&line, 7, {10, 0}, {0, 1}},
      // Exactly at the vertex the segment starting there is used.
      {&bend, 0.5, {10, 0}, {-1, 0}},
      {&bend, 0.75, {10, 5}, {-1, 0}},
      {&bend, 1, {10, 10}, {-1, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.f);
    auto r = point_at_fraction(*c.pl, c.f);
    ASSERT_TRUE(r);
    EXPECT_NEAR(r->point.x, c.point.x, 1e-12);
    EXPECT_NEAR(r->point.y, c.point.y, 1e-12);
    EXPECT_NEAR(r->normal.x, c.normal.x, 1e-12);
    EXPECT_NEAR(r->normal.y, c.normal.y, 1e-12);
  }
}

TEST(PointAtFraction, RefusesUnmeasurable) {
  // Filled in by hand because push_point would drop the second point. With two points present, it
  // is the check on the total length that refuses.
  Polyline tiny;
  tiny.points = {{0, 0}, {0.5e-9, 0}};
  tiny.lengths = {0, 0.5e-9};
  EXPECT_FALSE(point_at_fraction(polyline_of({{0, 0}, {10, 0}}), std::nan("")));
  EXPECT_FALSE(point_at_fraction(polyline_of({{0, 0}, {10, 0}}), INFINITY));
  EXPECT_FALSE(point_at_fraction(tiny, 0.5));
  EXPECT_FALSE(point_at_fraction(polyline_of({{1, 1}}), 0.5));
  EXPECT_FALSE(point_at_fraction(Polyline{}, 0.5));
}

TEST(PolylineNearest, FractionAndDistance) {
  const Polyline line = polyline_of({{0, 0}, {10, 0}});
  const Polyline bend = polyline_of({{0, 0}, {10, 0}, {10, 10}});
  struct Case {
    const Polyline* pl;
    Point q;
    double fraction;
    double distance;
  };
  // For the query (12, 5) the second segment is nearest at its middle, so the fraction is (10 + 5)
  // / 20 = 0.75. Queries beyond an end clamp to that end: (-4, 3) is 5 away from (0, 0).
  const Case cases[] = {
      {&line, {5, 3}, 0.5, 3},
      {&line, {20, 0}, 1, 10},
      {&line, {-4, 3}, 0, 5},
      {&bend, {12, 5}, 0.75, 2},
      // Equidistant from both segments: the earlier one wins.
      {&bend, {5, 5}, 0.25, 5},
  };
  for (const Case& c : cases) {
    auto r = polyline_nearest(*c.pl, c.q);
    ASSERT_TRUE(r);
    EXPECT_NEAR(r->fraction, c.fraction, 1e-12);
    EXPECT_NEAR(r->distance, c.distance, 1e-12);
  }
  EXPECT_FALSE(polyline_nearest(polyline_of({{1, 1}}), {0, 0}));
  // Every distance is NaN and compares false with the best so far, which therefore stays infinite
  // and gives no result.
  EXPECT_FALSE(polyline_nearest(line, {std::nan(""), 0}));
}

}  // namespace
}  // namespace sketvane::geom
