/*
 * Checks the stroke outliner through measures of its result: area, extent, number of rings and
 * finiteness of points. Straight lines and squares serve where the answer follows by hand from
 * weight and length. Another test compares the outline, element by element, with rings assembled
 * from width_segments, offset_side and cap_points, so a change to the order of sides or caps must
 * be made in both places. Rows with a name report it through SCOPED_TRACE when they fail.
 */
#include "pathops/variable_stroke.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "pathops/test_support.hpp"

namespace sketvane::pathops {
namespace {

using doc::StrokeCap;
using doc::StrokeJoin;
using doc::StrokeProps;
using doc::WidthPoint;
using doc::WidthProfile;
using namespace pathops::testing;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

WidthProfile profile(std::vector<WidthPoint> pts) { return WidthProfile{std::move(pts)}; }

TEST(VariableWidthStroke, ProfilesShapeTheWidth) {
  const geom::BezierPath path = line({0, 0}, {100, 0});
  StrokeProps stroke;
  struct Case {
    const char* name;
    WidthProfile profile;
    double area;
    double y0, y1;  // extent across the line
  };
  // The points are equal but for index 64, so a profile that took that one in could show up as a
  // wider line.
  std::vector<WidthPoint> many(70, WidthPoint{0.5, 1, 0});
  many[64] = WidthPoint{0.5, 9, 0};  // the 65th valid point is ignored
  // Weight 10 over a length of 100: a value of 1 is 5 on each side, area 1000. A last value of 1
  // or -1 moves the full width to one side, hence 0 to 10 or -10 to 0. The wedge's point at 1.5
  // acts as if at 1, giving a triangle of half the area, 500.
  const Case cases[] = {
      {"one point, twice the weight", profile({{0.5, 2, 0}}), 100 * 20, -10, 10},
      {"all width on the normal side", profile({{0, 1, 1}, {1, 1, 1}}), 100 * 10, 0, 10},
      {"all width on the opposite side", profile({{0.3, 1, -1}}), 100 * 10, -10, 0},
      {"not-a-number positions are ignored", profile({{kNaN, 5, 0}, {0.5, 1, 0}}), 100 * 10, -5, 5},
      {"the 65th point is ignored", profile(many), 100 * 10, -5, 5},
      {"wedge", profile({{0, 1, 0}, {1.5, 0, 0}}), 100 * 10 / 2.0, -5, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = variable_width_stroke(path, 10, stroke, c.profile);
    ASSERT_TRUE(r);
    EXPECT_NEAR(area(*r), c.area, c.area * 1e-3);
    const Extent e = extent(*r);
    EXPECT_NEAR(e.y0, c.y0, 1e-9);
    EXPECT_NEAR(e.y1, c.y1, 1e-9);
  }
}

TEST(VariableWidthStroke, SampleBudgetIsSharedByAllSubpaths) {
  // Every straight line is resampled into 129 samples: 310 lines fit the
  // budget of 40,000 samples, 311 do not.
  auto lines = [](int n) {
    geom::BezierPath p;
    for (int i = 0; i < n; ++i) {
      p.move_to({0, i * 10.0});
      p.line_to({100, i * 10.0});
    }
    return p;
  };
  // The width falls to 0 at both ends, yet each line still makes one ring, so rings count lines.
  // 310 lines take 39,990 samples, and one more would need 40,119.
  const WidthProfile eye = profile({{0, 0, 0}, {0.5, 1, 0}, {1, 0, 0}});
  auto fits = variable_width_stroke(lines(310), 2, StrokeProps{}, eye);
  ASSERT_TRUE(fits);
  EXPECT_EQ(subpaths(*fits), 310u);
  EXPECT_FALSE(variable_width_stroke(lines(311), 2, StrokeProps{}, eye));
}

TEST(VariableWidthStroke, Dashes) {
  struct Case {
    const char* name;
    std::vector<double> dashes;
    double length;
    StrokeCap cap;
    std::size_t pieces;
  };
  // 100 holds 16 periods of 6 and a last dash at 96–100, so 17; with 4, 4 it is 12 periods of 8
  // and one more dash, 13. Entries of 0.01 over 1000 would number 100,000, past the limit of
  // 20,000. Dots stand at 0, 4, …, 96: the last gap ends exactly at 100, so none starts there.
  const Case cases[] = {
      {"4, 2", {4, 2}, 100, StrokeCap::None, 17},
      {"odd pattern is repeated: 4 -> 4, 4", {4}, 100, StrokeCap::None, 13},
      {"bad entries dropped", {4, -1, kNaN, INFINITY, 2}, 100, StrokeCap::None, 17},
      {"too many entries expected: undashed", {0.01, 0.01}, 1000, StrokeCap::None, 1},
      {"sum at most 0.01: undashed", {0.004, 0.004}, 100, StrokeCap::None, 1},
      {"zero dashes without round caps draw nothing", {0, 4}, 100, StrokeCap::None, 0},
      {"zero dashes with round caps are dots", {0, 4}, 100, StrokeCap::Round, 25},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StrokeProps stroke;
    stroke.dashes = c.dashes;
    stroke.cap_start = stroke.cap_end = c.cap;
    auto r = variable_width_stroke(line({0, 0}, {c.length, 0}), 2, stroke, profile({{0.5, 1, 0}}));
    ASSERT_TRUE(r);
    EXPECT_EQ(subpaths(*r), c.pieces);
  }

  // The 4, 2 dashes lie at 0–4, 6–10, …, 96–100.
  StrokeProps stroke;
  stroke.dashes = {4, 2};
  auto r = variable_width_stroke(line({0, 0}, {100, 0}), 2, stroke, profile({{0.5, 1, 0}}));
  const auto parts = pieces(*r);
  ASSERT_EQ(parts.size(), 17u);
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const Extent e = extent(parts[i]);
    EXPECT_NEAR(e.x0, 6.0 * i, 1e-9);
    EXPECT_NEAR(e.x1, 6.0 * i + 4, 1e-9);
  }
  // 17 dashes, 4 long and 2 wide: 136.
  EXPECT_NEAR(area(*r), 17 * 4 * 2, 1e-6);

  // Dots are circles of the half-width.
  StrokeProps dots;
  dots.dashes = {0, 4};
  dots.cap_start = StrokeCap::Round;
  auto d = variable_width_stroke(line({0, 0}, {100, 0}), 2, dots, profile({{0.5, 1, 0}}));
  const auto circles = pieces(*d);
  ASSERT_FALSE(circles.empty());
  const Extent first = extent(circles[0]);
  EXPECT_NEAR(first.x1 - first.x0, 2, 1e-9);
  EXPECT_NEAR(extent(circles[1]).x0, 3, 1e-9);
}

TEST(VariableWidthStroke, JoinsAndRings) {
  const WidthProfile flat = profile({{0.5, 1, 0}});
  geom::BezierPath square = rect(0, 0, 10, 10);
  geom::BezierPath uturn;
  uturn.move_to({0, 0});
  uturn.line_to({10, 0});
  uturn.line_to({0, 0.0});
  struct Case {
    const char* name;
    geom::BezierPath path;
    StrokeJoin join;
    double miter_limit;
    std::size_t rings;
    double x1;  // rightmost extent
  };
  // Half-width 1 puts the square's right side at 11 under either join, so the areas below tell
  // miter from bevel. The u-turn at 10 gets nothing from a miter, even with a limit of 100, as the
  // cosine of half its turn is practically 0; a round join adds its radius, reaching 11.
  const Case cases[] = {
      {"square, mitred outside", square, StrokeJoin::Miter, 4, 2, 11},
      {"square, miter limit below the diagonal: bevelled", square, StrokeJoin::Miter, 1.4, 2, 11},
      {"u-turn under a miter is bevelled", uturn, StrokeJoin::Miter, 100, 1, 10},
      {"u-turn under a round join is a half circle", uturn, StrokeJoin::Round, 4, 1, 11},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StrokeProps stroke;
    stroke.join = c.join;
    stroke.miter_limit = c.miter_limit;
    auto r = variable_width_stroke(c.path, 2, stroke, flat);
    ASSERT_TRUE(r);
    EXPECT_EQ(subpaths(*r), c.rings);
    EXPECT_NEAR(extent(*r).x1, c.x1, 0.05);  // round joins are chords within 0.05
  }
  // Mitred square ring: 12 × 12 outside, the inner ring through the vertices.
  StrokeProps stroke;
  auto r = variable_width_stroke(square, 2, stroke, flat);
  // The inner ring steps out to each vertex and back, but those corner loops wind the same way as
  // the outer ring, so the hole stays 8 × 8 = 64.
  EXPECT_NEAR(area(*r), 144 - 64, 1e-6);
  const auto rings = pieces(*r);
  bool through_vertex = false;
  // The normal side is handed over first; for this square it is the inner one, whose corners pass
  // through the shared vertices.
  for_each_point(rings[0], [&](geom::Point p) { through_vertex |= p == geom::Point{10, 0}; });
  EXPECT_TRUE(through_vertex);
  stroke.miter_limit = 1.4;
  // Bevelled: each outer corner loses a right triangle with legs 1.
  EXPECT_NEAR(area(*variable_width_stroke(square, 2, stroke, flat)), 80 - 4 * 0.5, 1e-6);
}

// The outline of a polyline is its two offset sides over the listed
// segments, joined as a ring with the caps when open and as two rings when
// closed, whichever way the sides are made and handed over: repeated points
// (segments left out) at the start, in the middle and at the end change
// which segments come first and last.
TEST(OutlinePolyline, RingsAreTheSidesOfTheListedSegments) {
  struct Case {
    const char* name;
    std::vector<Point> points;
    bool closed;
    StrokeJoin join;
  };
  // Turns alternate in direction, so each side meets both inner and outer corners.
  const std::vector<Point> zigzag = {{0, 0}, {10, 0}, {12, 9}, {25, -3}, {30, 6}, {31, 6.5}};
  // Six points become ten: the first twice, the second twice, the last three times. Four of the
  // nine pairs have no length, which leaves the same five segments.
  auto repeated = [](std::vector<Point> pts) {
    pts.insert(pts.begin(), pts.front());
    pts.insert(pts.begin() + 3, pts[2]);
    pts.push_back(pts.back());
    pts.push_back(pts.back());
    return pts;
  };
  const Case cases[] = {
      {"open, mitred", zigzag, false, StrokeJoin::Miter},
      {"open, round joins, repeated points", repeated(zigzag), false, StrokeJoin::Round},
      {"closed, bevelled, repeated points", repeated(zigzag), true, StrokeJoin::Bevel},
      {"closed, mitred, the last point on the first",
       {{0, 0}, {20, 0}, {20, 20}, {0, 0}},
       true,
       StrokeJoin::Miter},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<HalfWidths> widths;
    // Each side gets its own changing half-width, so swapped sides, ends or samples would alter
    // the points. Repeated points differ in width too, so both ways of making segments must take
    // the widths of the same pair.
    for (std::size_t i = 0; i < c.points.size(); ++i)
      widths.push_back({1 + 0.25 * static_cast<double>(i), 2 - 0.1 * static_cast<double>(i)});
    OutlineStyle style;
    style.join = c.join;
    style.cap_start = StrokeCap::Round;
    style.cap_end = StrokeCap::Square;
    const std::vector<WidthSegment> segs = width_segments(c.points, widths);
    ASSERT_FALSE(segs.empty());
    std::vector<Point> a = offset_side(segs, +1, c.closed, style.miter_limit, style.join);
    std::vector<Point> b = offset_side(segs, -1, c.closed, style.miter_limit, style.join);
    geom::BezierPath want;
    if (c.closed) {
      geom::polygon_from_points(want, a);
      std::reverse(b.begin(), b.end());
      geom::polygon_from_points(want, b);
    } else {
      const WidthSegment& first = segs.front();
      const WidthSegment& last = segs.back();
      // a grows into the whole ring: normal side, end cap, opposite side backwards, then the start
      // cap with its half-widths exchanged because it faces back.
      cap_points(a, last.end, last.direction, last.w1.normal, last.w1.opposite, style.cap_end);
      a.insert(a.end(), b.rbegin(), b.rend());
      cap_points(a, first.start, -first.direction, first.w0.opposite, first.w0.normal, style.cap_start);
      geom::polygon_from_points(want, a);
    }
    geom::BezierPath got;
    outline_polyline(got, c.points, widths, c.closed, style);
    EXPECT_EQ(got.elements, want.elements);
    // One half-width all along is that width listed for every point.
    const HalfWidths one{1.5, 0.75};
    geom::BezierPath listed, uniform;
    outline_polyline(listed, c.points, std::vector<HalfWidths>(c.points.size(), one), c.closed, style);
    outline_polyline(uniform, c.points, one, c.closed, style);
    EXPECT_EQ(uniform.elements, listed.elements);
  }
}

TEST(OutlinePolyline, SinglePointPieces) {
  const Point p{5, 5};
  const HalfWidths w{2, 2};
  struct Case {
    StrokeCap cap;
    bool dot;
  };
  const Case cases[] = {
      {StrokeCap::None, false},          {StrokeCap::LineArrow, false},    {StrokeCap::TriangleArrow, false},
      {StrokeCap::ReversedTriangle, false}, {StrokeCap::Square, false},   {StrokeCap::Round, true},
      {StrokeCap::CircleFilled, true},
  };
  for (const Case& c : cases) {
    geom::BezierPath out;
    OutlineStyle style;
    style.cap_start = c.cap;
    // Two equal points form no segment, so this takes the dot branch rather than the capped ring.
    const Point pts[] = {p, p};
    const HalfWidths ws[] = {w, w};
    outline_polyline(out, pts, ws, false, style);
    EXPECT_EQ(!out.empty(), c.dot) << static_cast<int>(c.cap);
    geom::BezierPath uniform;
    outline_polyline(uniform, pts, w, false, style);
    EXPECT_EQ(uniform.elements, out.elements) << static_cast<int>(c.cap);
    if (c.dot) {
      // A circle of radius 2, flattened within 0.05 for measuring.
      EXPECT_GE(area(out), M_PI * 1.95 * 1.95);
      EXPECT_LE(area(out), M_PI * 4);
    }
  }
}

TEST(CapPoints, Shapes) {
  std::vector<Point> sq;
  // e = 3 and f = 1 give a radius of 2 and a centre at (10, 1), so the far corners are 2 ahead, at
  // y = 3 and y = -1.
  cap_points(sq, {10, 0}, {1, 0}, 3, 1, StrokeCap::Square);
  // Centre shifted towards the wider side, radius the mean half-width.
  EXPECT_THAT(sq, ::testing::ElementsAre(Point{12, 3}, Point{12, -1}));
  std::vector<Point> round;
  cap_points(round, {10, 0}, {1, 0}, 2, 2, StrokeCap::Round);
  // Radius 2 takes 8 pieces and so 7 points. The two ends on x = 10 are left to the sides, which
  // is why each x here is beyond 10.
  ASSERT_GT(round.size(), 3u);
  for (Point q : round) {
    EXPECT_NEAR(geom::distance(q, {10, 0}), 2, 1e-12);
    EXPECT_GT(q.x, 10);
  }
  std::vector<Point> none;
  cap_points(none, {10, 0}, {1, 0}, 2, 2, StrokeCap::TriangleArrow);
  EXPECT_TRUE(none.empty());
}

TEST(VariableWidthStroke, HostileInputStaysBounded) {
  StrokeProps tiny_dashes;
  // The sum of 0.012 just passes the 0.01 minimum, so the line's length decides whether the
  // pattern is used.
  tiny_dashes.dashes = {0.006, 0.006};
  StrokeProps nan_limit;
  nan_limit.miter_limit = kNaN;
  nan_limit.join = StrokeJoin::Round;
  geom::BezierPath zigzag;
  zigzag.move_to({0, 0});
  for (int i = 1; i < 2000; ++i) zigzag.line_to({i * 1.0, (i % 2) * 500.0});
  struct Case {
    const char* name;
    geom::BezierPath path;
    double weight;
    StrokeProps stroke;
    WidthProfile profile;
    bool outlined;
  };
  // Bad weights yield an empty path, which counts as a result; the NaN coordinate yields none. The
  // length of 9e8 would need 1.5e11 entries and is drawn undashed, while 59.9 needs about 9,983
  // and is dashed.
  const Case cases[] = {
      {"NaN weight", line({0, 0}, {10, 0}), kNaN, {}, profile({{0, 1, 0}}), true},
      {"infinite weight", line({0, 0}, {10, 0}), INFINITY, {}, profile({{0, 1, 0}}), true},
      {"NaN coordinates", line({0, 0}, {kNaN, 0}), 1, {}, profile({{0, 1, 0}}), false},
      {"huge length with tiny dashes", line({0, 0}, {9e8, 0}), 1, tiny_dashes, profile({{0, 1, 0}}), true},
      {"dashes just under the entry limit", line({0, 0}, {59.9, 0}), 1, tiny_dashes, profile({{0, 1, 0}}), true},
      {"NaN miter limit on a zigzag", zigzag, 3, nan_limit, profile({{0, 1, 0}, {1, 1000, 0}}), true},
      {"NaN profile values", line({0, 0}, {10, 0}), 1, {}, profile({{0, kNaN, kNaN}, {kNaN, 1, 0}}), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = variable_width_stroke(c.path, c.weight, c.stroke, c.profile);
    ASSERT_EQ(r.has_value(), c.outlined);
    if (!r) continue;
    EXPECT_TRUE(all_points_finite(*r));
    EXPECT_LE(subpaths(*r), kMaxDashes);
    // Round joins are cut into 64 pieces at most, on the outer side of a corner, which bounds the
    // zigzag: about 2,000 corners at under 70 points each.
    EXPECT_LE(r->size(), 200'000u);
  }
}

}  // namespace
}  // namespace sketvane::pathops
