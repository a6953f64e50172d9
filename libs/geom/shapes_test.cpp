/*
 * Tests shape outlines mostly through measurable properties (signed area, bounding box, distance
 * from the ideal circle, smooth joints), and through exact points or element order where these are
 * known in advance. The helpers reduce a path to something easy to compare: a yes or no for finite
 * samples, a joint-by-joint check, or a string of element letters. Most area checks on rounded
 * shapes allow for arc length times tolerance, because the arcs are cubic approximations. Tables
 * of odd sizes, angles and ratios go through the same helpers, so a row holds just arguments and
 * the expected outcome.
 */
#include <array>
#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

#include <gtest/gtest.h>

#include "geom/segment.hpp"
#include "geom/shapes.hpp"

namespace sketvane::geom {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kPi = std::numbers::pi;
// A cubic arc over the angle θ has handles of 4/3 · tan(θ/4) times the radius; for a quarter turn
// θ/4 is π/8.
const double kQuarterHandle = 4.0 / 3.0 * std::tan(kPi / 8.0);  // 0.55228…

// Samples the start, middle and end of each segment. A path without segments gives true, so cases
// that expect an empty path pass as well.
bool all_numbers(const BezierPath& p) {
  bool ok = true;
  for_each_segment(p, [&](const PathSegment& s) {
    for (double t : {0.0, 0.5, 1.0}) ok = ok && is_finite(eval(s, t));
  });
  return ok;
}

// Every joint between consecutive drawn segments of each sub-path is smooth:
// the curve leaves in the direction in which it arrived.
void expect_smooth_joints(const BezierPath& p) {
  const auto segs = path_segments(p);
  for (std::size_t i = 0; i < segs.size(); ++i) {
    const PathSegment& a = segs[i];
    // The modulo pairs the last segment with the first, so the closing joint is checked too. This
    // suits a path with one closed sub-path; with two, segments that do not meet would be
    // compared.
    const PathSegment& b = segs[(i + 1) % segs.size()];
    auto dir = [](const PathSegment& s, double t) {
      Point d = std::visit([t](const auto& x) { return x.derivative(t); }, s);
      return d / length(d);
    };
    const Point out = dir(a, 1.0);
    const Point in = dir(b, 0.0);
    EXPECT_NEAR(cross(out, in), 0.0, 1e-6) << "joint " << i;
    // A zero cross product also fits a curve that turns straight back, so the dot product has to
    // rule that out.
    EXPECT_GT(dot(out, in), 0.0) << "joint " << i;
  }
}

std::string kinds(const BezierPath& p) {
  std::string s;
  // The letter is picked by variant index, so the string must follow the order of the PathEl
  // alternatives: move, line, quadratic, cubic, close.
  for (const PathEl& el : p.elements) s += "MLQCZ"[el.index()];
  return s;
}

TEST(RoundedRect, PlainBoxAndDegenerateSizes) {
  BezierPath box;
  box.move_to({0, 0});
  box.line_to({100, 0});
  box.line_to({100, 50});
  box.line_to({0, 50});
  box.close_path();
  EXPECT_EQ(rounded_rect_path(100, 50, {0, 0, 0, 0}, 0), box);
  EXPECT_EQ(rounded_rect_path(100, 50, {-5, kNaN, 0, kInf}, 0.5), box);

  struct Case {
    double w, h;
    std::size_t elements;
  };
  // One positive side is enough for a path: if the other is 0, negative or NaN, the count is still
  // that of a plain box. Two infinite sides give an empty path, just like 0 by 0.
  const Case cases[] = {
      {0, 10, 5},  {10, 0, 5},  {0, 0, 0},     {-3, -4, 0},
      {kNaN, 10, 5}, {10, kNaN, 5}, {kInf, kInf, 0}, {-5, 10, 5},
  };
  for (const Case& c : cases) {
    const BezierPath p = rounded_rect_path(c.w, c.h, {10, 10, 10, 10}, 0.6);
    EXPECT_EQ(p.size(), c.elements) << c.w << "x" << c.h;
    EXPECT_TRUE(all_numbers(p));
  }
}

TEST(RoundedRect, CircularCornersAreQuarterArcs) {
  const BezierPath p = rounded_rect_path(100, 50, {10, 10, 10, 10}, 0);
  // The path starts where the top-left corner ends on the top edge, so the last C is the top-left
  // corner arriving back at the start.
  EXPECT_EQ(kinds(p), "MLCLCLCLCZ");
  EXPECT_EQ(std::get<MoveTo>(p.elements[0]).p, (Point{10, 0}));
  EXPECT_EQ(std::get<LineTo>(p.elements[1]).p, (Point{90, 0}));
  const CurveTo& tr = std::get<CurveTo>(p.elements[2]);
  EXPECT_NEAR(tr.c1.x, 90 + 10 * kQuarterHandle, 1e-9);
  EXPECT_NEAR(tr.c1.y, 0, 1e-9);
  EXPECT_EQ(tr.p, (Point{100, 10}));
  // Every arc point lies on its circle of radius 10.
  const Point centres[] = {{90, 10}, {90, 40}, {10, 40}, {10, 10}};
  // Advances on cubics only. The centres are listed in drawing order: top right, bottom right,
  // bottom left, top left.
  int arc = 0;
  for (const PathSegment& s : path_segments(p)) {
    if (!std::holds_alternative<CubicSegment>(s)) continue;
    for (double t = 0; t <= 1; t += 0.1) {
      EXPECT_NEAR(distance(eval(s, t), centres[arc]), 10, kShapeArcTolerance);
    }
    ++arc;
  }
  EXPECT_EQ(arc, 4);
  expect_smooth_joints(p);
  // A cubic arc strays at most the tolerance from its circle, so the area
  // differs by at most arc length × tolerance.
  EXPECT_NEAR(signed_area(p), 5000 - (4 - kPi) * 100, 2 * kPi * 10 * kShapeArcTolerance);
}

TEST(RoundedRect, RadiiAreLimitedToHalfTheShorterSide) {
  const BezierPath p = rounded_rect_path(100, 40, {30, 30, 30, 30}, 0);
  EXPECT_EQ(std::get<MoveTo>(p.elements[0]).p, (Point{20, 0}));
  const auto box = path_bounding_box(p);
  ASSERT_TRUE(box.has_value());
  EXPECT_NEAR(box->x0, 0, 1e-9);
  EXPECT_NEAR(box->y1, 40, 1e-9);
  EXPECT_NEAR(signed_area(p), 100 * 40 - (4 - kPi) * 400, 2 * kPi * 20 * kShapeArcTolerance);
  // A circle: no straight run of zero length is drawn between the arcs.
  const BezierPath circle = rounded_rect_path(40, 40, {20, 20, 20, 20}, 0);
  EXPECT_EQ(kinds(circle), "MCCCCZ");
  expect_smooth_joints(circle);
  // Mixed radii, one of them 0.
  const BezierPath mixed = rounded_rect_path(100, 50, {0, 10, 20, 5}, 0);
  EXPECT_EQ(std::get<MoveTo>(mixed.elements[0]).p, (Point{0, 0}));
  // Each corner removes (1 − π/4) · r², together 0.2146 · 525 ≈ 112.7. The allowance uses the
  // summed length of the quarter arcs, 0.5 · π · (10 + 20 + 5).
  EXPECT_NEAR(signed_area(mixed), 5000 - (1 - kPi / 4) * (100 + 400 + 25), 0.5 * kPi * 35 * kShapeArcTolerance);
}

TEST(RoundedRect, SmoothedCornerMeasurements) {
  struct Case {
    double radius, smoothing, budget;
    CornerParams want;
  };
  // Without smoothing p equals the radius and the transition lengths vanish. With 0.6, p is 10 ·
  // (1 + 0.6) = 16. A radius of 0, below 0 or NaN must give zeros; a NaN left in a field would
  // fail EXPECT_NEAR.
  const Case cases[] = {
      {10, 0, 25, {10, 10, 0, 0, 0, 0}},
      {10, 0.6, 25, {10, 16, 5.600526, 2.800263, 2.139117, 1.089934}},
      {0, 0.6, 25, {}},
      {-4, 0.6, 25, {}},
      {kNaN, 0.6, 25, {}},
  };
  for (const Case& c : cases) {
    const CornerParams got = smooth_corner_params(c.radius, c.smoothing, c.budget);
    EXPECT_NEAR(got.radius, c.want.radius, 1e-6);
    EXPECT_NEAR(got.p, c.want.p, 1e-6);
    EXPECT_NEAR(got.a, c.want.a, 1e-6);
    EXPECT_NEAR(got.b, c.want.b, 1e-6);
    EXPECT_NEAR(got.c, c.want.c, 1e-6);
    EXPECT_NEAR(got.d, c.want.d, 1e-6);
  }
  // Smoothing that would push the corner beyond the budget is lowered so
  // that it fits: 20 · (1 + 1) > 25 gives smoothing 0.25 and p = 25.
  const CornerParams fit = smooth_corner_params(20, 1, 25);
  EXPECT_DOUBLE_EQ(fit.p, 25);
  EXPECT_EQ(fit, smooth_corner_params(20, 0.25, 25));
}

TEST(RoundedRect, SmoothedOutlinesStaySmoothAndInsideTheBox) {
  for (double s : {0.0, 0.3, 0.6, 1.0}) {
    for (const auto& radii : {std::array<double, 4>{10, 10, 10, 10},
                              std::array<double, 4>{25, 25, 25, 25},
                              std::array<double, 4>{0, 5, 18, 25}}) {
      SCOPED_TRACE(testing::Message() << "smoothing " << s << " radius " << radii[3]);
      const BezierPath p = rounded_rect_path(100, 50, radii, s);
      ASSERT_TRUE(all_numbers(p));
      // The mixed set begins with radius 0, a sharp corner at which the joint check would rightly
      // fail.
      if (radii[0] > 0) expect_smooth_joints(p);
      const auto box = path_bounding_box(p);
      ASSERT_TRUE(box.has_value());
      EXPECT_GE(box->x0, -1e-9);
      EXPECT_GE(box->y0, -1e-9);
      EXPECT_LE(box->x1, 100 + 1e-9);
      EXPECT_LE(box->y1, 50 + 1e-9);
      EXPECT_GT(signed_area(p), 0);
    }
  }
  // With smoothing 0.6 a corner of radius 10 occupies 16 along each edge.
  const BezierPath p = rounded_rect_path(100, 50, {10, 10, 10, 10}, 0.6);
  EXPECT_EQ(std::get<MoveTo>(p.elements[0]).p, (Point{16, 0}));
  EXPECT_EQ(std::get<LineTo>(p.elements[1]).p, (Point{84, 0}));
}

TEST(Ellipse, WholeRingAndSectors) {
  // Whole ellipse: every point on it, area π·rx·ry.
  const BezierPath whole = ellipse_path(200, 100, 0, 2 * kPi, 0);
  EXPECT_EQ(split_subpaths(whole).size(), 1u);
  for (const PathSegment& s : path_segments(whole)) {
    for (double t = 0; t <= 1; t += 0.1) {
      const Point q = eval(s, t) - Point{100, 50};
      // Dividing by the radii maps the ellipse to the unit circle. A stray of 0.01 weighs most
      // along the shorter radius, hence the limit 0.01 / 50 = 0.0002.
      EXPECT_NEAR(std::hypot(q.x / 100, q.y / 50), 1, kShapeArcTolerance / 50);
    }
  }
  EXPECT_NEAR(signed_area(whole), kPi * 100 * 50, 2 * kPi * 100 * kShapeArcTolerance);
  EXPECT_EQ(ellipse_path(200, 100, 0, 7, 0), whole);  // beyond 2π: whole
  EXPECT_EQ(ellipse_path(200, 100, 0, -2 * kPi, 0).size(), whole.size());

  // A ring: two sub-paths of opposite direction, the hole left empty.
  const BezierPath ring = ellipse_path(100, 100, 0, 2 * kPi, 0.5);
  const auto parts = split_subpaths(ring);
  ASSERT_EQ(parts.size(), 2u);
  EXPECT_GT(signed_area(parts[0]), 0);
  EXPECT_LT(signed_area(parts[1]), 0);
  // At the centre the two opposite outlines cancel, 1 − 1 = 0. The point (50, 10) is 40 from the
  // centre, between the radii 25 and 50, so only the outer outline counts.
  EXPECT_EQ(winding_number(ring, {50, 50}), 0);
  EXPECT_EQ(winding_number(ring, {50, 10}), 1);
  EXPECT_NEAR(signed_area(ring), kPi * (2500 - 625), 1.0);

  // A quarter pie closed through the centre.
  const BezierPath pie = ellipse_path(100, 100, 0, kPi / 2, 0);
  EXPECT_EQ(std::get<MoveTo>(pie.elements.front()).p, (Point{100, 50}));
  EXPECT_EQ(std::get<LineTo>(pie.elements[pie.size() - 2]).p, (Point{50, 50}));
  EXPECT_TRUE(std::holds_alternative<ClosePath>(pie.elements.back()));
  EXPECT_NEAR(signed_area(pie), kPi * 2500 / 4, 0.5);
  // The arc ends a quarter turn clockwise from (100, 50), which is the bottom point (50, 100) as y
  // points down. The line to the centre and the close follow it.
  EXPECT_NEAR(std::get<CurveTo>(pie.elements[pie.size() - 3]).p.x, 50, 1e-9);
  EXPECT_NEAR(std::get<CurveTo>(pie.elements[pie.size() - 3]).p.y, 100, 1e-9);
  EXPECT_NEAR(signed_area(ellipse_path(100, 100, 0, -kPi / 2, 0)), -kPi * 2500 / 4, 0.5);

  // A sector of a ring runs back along the inner arc.
  const BezierPath band = ellipse_path(100, 100, 0, kPi, 0.5);
  EXPECT_EQ(split_subpaths(band).size(), 1u);
  EXPECT_NEAR(signed_area(band), kPi * (2500 - 625) / 2, 0.5);
  // The first point is 40 below the centre and so inside the band; the second is 10 below it and
  // lies in the hole.
  EXPECT_EQ(winding_number(band, {50, 90}), 1);
  EXPECT_EQ(winding_number(band, {50, 60}), 0);
}

TEST(Ellipse, DegenerateArgumentsGiveNumbers) {
  struct Case {
    double w, h, start, sweep, inner;
    std::string_view shape;
  };
  const Case cases[] = {
      {100, 100, 0, kNaN, 0, "MLZ"},        // not-a-number sweep: an empty sector
      {100, 100, kNaN, kPi / 2, 0, ""},     // start counts as 0
      {0, 0, 0, 2 * kPi, 0.5, ""},
      {-10, 100, 0, kPi, 0, ""},
      {kInf, kNaN, 0, kPi, 0, ""},
      {100, 100, 1e300, kPi, kNaN, ""},
      {100, 100, 0, kPi, 7, ""},            // ratio above 1 counts as 1
  };
  for (const Case& c : cases) {
    const BezierPath p = ellipse_path(c.w, c.h, c.start, c.sweep, c.inner);
    EXPECT_TRUE(all_numbers(p)) << c.w << " " << c.sweep;
    // An empty shape string means that only finite numbers are required, not a certain element
    // order.
    if (!c.shape.empty()) {
      EXPECT_EQ(kinds(p), c.shape);
    }
  }
  EXPECT_EQ(ellipse_path(100, 100, kNaN, kPi / 2, 0), ellipse_path(100, 100, 0, kPi / 2, 0));
}

TEST(Ellipse, ArcPiecesGrowWithTheRadius) {
  EXPECT_EQ(arc_piece_count(10, 10, 0, 0.01), 0u);
  EXPECT_EQ(arc_piece_count(10, 10, kNaN, 0.01), 0u);
  // One cubic per quarter turn strays by about 0.00027 of the radius, here 0.0027, which is below
  // 0.01. At radius 1e5 the same cubic would be off by about 27, so more pieces are needed.
  EXPECT_EQ(arc_piece_count(10, 10, kPi / 2, 0.01), 1u);
  EXPECT_EQ(arc_piece_count(0, 0, 2 * kPi, 0.01), 4u);
  EXPECT_GT(arc_piece_count(1e5, 1e5, 2 * kPi, 0.01), 4u);
  EXPECT_LE(arc_piece_count(1e300, 1, 2 * kPi, 0.01), 1024u);
  // The pieces keep a big circle within the tolerance.
  BezierPath big;
  // append_arc takes the current point as the start of the arc, so the path must first move to
  // angle 0 of the circle.
  big.move_to({1e5, 0});
  append_arc(big, {0, 0}, 1e5, 1e5, 0, 2 * kPi, 0.01);
  for (const PathSegment& s : path_segments(big)) {
    for (double t = 0; t <= 1; t += 0.05) EXPECT_NEAR(length(eval(s, t)), 1e5, 0.01);
  }
}

TEST(Star, PointsAlternateFromTheTop) {
  struct Case {
    std::uint32_t count;
    std::size_t points;
  };
  // Counts below 3 act as 3 and those above 120 as 120, with two points for each tip.
  for (Case c : {Case{0, 6}, Case{2, 6}, Case{3, 6}, Case{4, 8}, Case{5, 10}, Case{120, 240},
                 Case{500, 240}}) {
    EXPECT_EQ(star_points(100, 100, c.count, 0.5).size(), c.points) << c.count;
  }
  const auto pts = star_points(100, 80, 5, 0.5);
  EXPECT_NEAR(pts[0].x, 50, 1e-12);
  EXPECT_NEAR(pts[0].y, 0, 1e-12);
  // Points are π / count apart and the first is at −π/2, the top. The radii of the box are 50 and
  // 40, so the inner ones are 25 and 20.
  const double a = kPi / 5 - kPi / 2;
  EXPECT_NEAR(pts[1].x, 50 + 25 * std::cos(a), 1e-12);
  EXPECT_NEAR(pts[1].y, 40 + 20 * std::sin(a), 1e-12);
  // Ratios: 0 and not-a-number behave as 0.001, above 1 as 1.
  auto inner = [](double ratio) { return distance(star_points(100, 100, 5, ratio)[1], {50, 50}); };
  EXPECT_NEAR(inner(0), 0.05, 1e-12);
  EXPECT_NEAR(inner(kNaN), 0.05, 1e-12);
  EXPECT_NEAR(inner(3), 50, 1e-12);
  for (Point p : star_points(kNaN, kInf, 5, 0.5)) EXPECT_EQ(p, (Point{0, 0}));
}

TEST(RoundedPolygon, PlainAndDegenerateInputs) {
  EXPECT_TRUE(rounded_polygon_path({}, 5).empty());
  const std::vector<Point> one = {{1, 1}};
  EXPECT_TRUE(rounded_polygon_path(one, 5).empty());
  const std::vector<Point> two = {{0, 0}, {10, 0}};
  EXPECT_EQ(kinds(rounded_polygon_path(two, 5)), "MLZ");
  const std::vector<Point> tri = {{0, 0}, {10, 0}, {5, 8}};
  // An infinite radius leaves the corners sharp; it does not act as a very large one, which would
  // be shrunk to fit.
  for (double r : {0.0, -3.0, kNaN, kInf}) EXPECT_EQ(kinds(rounded_polygon_path(tri, r)), "MLLZ");
}

TEST(RoundedPolygon, SquareCornersGetQuarterArcs) {
  const std::vector<Point> sq = {{0, 0}, {100, 0}, {100, 100}, {0, 100}};
  const BezierPath p = rounded_polygon_path(sq, 10);
  // Unlike the rectangle, this outline opens with a corner: it starts on the edge that arrives at
  // vertex 0, 10 before the vertex, and the close draws the rest of that edge.
  EXPECT_EQ(kinds(p), "MCLCLCLCZ");
  EXPECT_NEAR(std::get<MoveTo>(p.elements[0]).p.x, 0, 1e-12);
  EXPECT_NEAR(std::get<MoveTo>(p.elements[0]).p.y, 10, 1e-12);
  const CurveTo& c = std::get<CurveTo>(p.elements[1]);
  EXPECT_NEAR(c.c1.y, 10 - 10 * kQuarterHandle, 1e-12);  // ≈ 4.4772: handle 5.5228
  EXPECT_NEAR(c.c2.x, 10 - 10 * kQuarterHandle, 1e-12);
  EXPECT_NEAR(c.p.x, 10, 1e-12);
  EXPECT_NEAR(c.p.y, 0, 1e-12);
  expect_smooth_joints(p);
  EXPECT_NEAR(signed_area(p), 10000 - (4 - kPi) * 100, 2 * kPi * 10 * kShapeArcTolerance);
}

TEST(RoundedPolygon, OversizedRadiusShrinksToMeetAtMidpoints) {
  const double h = 50 * std::sqrt(3.0);
  const std::vector<Point> tri = {{0, 0}, {100, 0}, {50, h}};
  const BezierPath p = rounded_polygon_path(tri, 1000);
  const auto segs = path_segments(p);
  // Each corner starts half the shorter edge from its vertex; the lines in
  // between have no length.
  for (const PathSegment& s : segs) {
    if (const auto* l = std::get_if<LineSegment>(&s)) {
      EXPECT_NEAR(distance(l->p0, l->p1), 0, 1e-9);
    }
  }
  // The corner at (0, 0) begins halfway along the edge from (50, h), at (25, h/2), since 50 is the
  // most an edge of length 100 can give to each end.
  EXPECT_NEAR(std::get<MoveTo>(p.elements[0]).p.x, 25, 1e-9);
  EXPECT_NEAR(std::get<MoveTo>(p.elements[0]).p.y, h / 2, 1e-9);
}

TEST(RoundedPolygon, StraightReversedAndShortCornersStaySharp) {
  const std::vector<Point> pts = {{0, 0}, {50, 0}, {100, 0}, {100, 0}, {100, 50}, {0, 50}};
  const BezierPath p = rounded_polygon_path(pts, 5);
  EXPECT_EQ(kinds(p), "MCLCLCLCLCLCZ");
  // Vertex 1 is on a straight edge and vertices 2 and 3 coincide: their
  // cubics are points.
  for (std::size_t idx : {3u, 5u, 7u}) {
    const CurveTo& c = std::get<CurveTo>(p.elements[idx]);
    // After the move each vertex has a cubic, with a line between cubics, so vertex v has its
    // cubic at index 2·v + 1: index 3 is vertex 1.
    const Point v = pts[(idx - 1) / 2];
    EXPECT_EQ(c.c1, v);
    EXPECT_EQ(c.c2, v);
    EXPECT_EQ(c.p, v);
  }
  // A corner that folds straight back is sharp too.
  const std::vector<Point> spike = {{0, 0}, {100, 0}, {0, 0.0000000001}, {-10, 50}};
  // The edges at (100, 0) are almost exactly opposite, an extreme angle for the fitting maths, so
  // the test asks for finite coordinates only.
  EXPECT_TRUE(all_numbers(rounded_polygon_path(spike, 5)));
}

}  // namespace
}  // namespace sketvane::geom
