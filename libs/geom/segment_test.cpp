#include <cmath>
#include <limits>
#include <numbers>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "geom/flatten.hpp"
#include "geom/segment.hpp"

namespace sketvane::geom {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// Handle length of a cubic quarter circle of radius 1.
const double kArc = 4.0 / 3.0 * std::tan(std::numbers::pi / 8.0);

BezierPath square(double x0, double y0, double x1, double y1) {
  BezierPath p;
  p.move_to({x0, y0});
  p.line_to({x1, y0});
  p.line_to({x1, y1});
  p.line_to({x0, y1});
  p.close_path();
  return p;
}

// A circle of four cubics, clockwise on screen (positive signed area).
BezierPath circle(Point c, double r) {
  const double k = kArc * r;
  BezierPath p;
  p.move_to({c.x + r, c.y});
  p.curve_to({c.x + r, c.y + k}, {c.x + k, c.y + r}, {c.x, c.y + r});
  p.curve_to({c.x - k, c.y + r}, {c.x - r, c.y + k}, {c.x - r, c.y});
  p.curve_to({c.x - r, c.y - k}, {c.x - k, c.y - r}, {c.x, c.y - r});
  p.curve_to({c.x + k, c.y - r}, {c.x + r, c.y - k}, {c.x + r, c.y});
  p.close_path();
  return p;
}

// Curved paths with turning points inside their segments, self-crossings
// and a quadratic, for checking curve results against their fine polygon.
std::vector<BezierPath> curved_paths() {
  std::vector<BezierPath> out;
  out.push_back(circle({50, 50}, 40));
  BezierPath s;
  s.move_to({0, 0});
  s.curve_to({10, 40}, {20, -40}, {30, 0});
  s.quad_to({40, 30}, {0, 20});
  s.close_path();
  out.push_back(s);
  BezierPath loop;  // a cubic that crosses itself
  loop.move_to({0, 0});
  loop.curve_to({60, 40}, {-20, 40}, {40, 0});
  loop.close_path();
  out.push_back(loop);
  BezierPath two = circle({0, 0}, 10);
  const BezierPath inner = circle({0, 0}, 5);
  two.elements.insert(two.elements.end(), inner.elements.begin(), inner.elements.end());
  out.push_back(two);
  return out;
}

double polygon_area(const BezierPath& flat) {
  double a = 0;
  for_each_segment(flat, [&](const PathSegment& s) {
    const auto& l = std::get<LineSegment>(s);
    a += 0.5 * cross(l.p0, l.p1);
  });
  return a;
}

double distance_to_path(const BezierPath& path, Point p, double accuracy = 1e-9) {
  double best = std::numeric_limits<double>::infinity();
  for_each_segment(path, [&](const PathSegment& s) {
    best = std::min(best, std::sqrt(nearest(s, p, accuracy).distance_sq));
  });
  return best;
}

TEST(Segments, CloseAddsTheLineBackOnlyWhenNeeded) {
  BezierPath p;
  p.line_to({3, 4});  // before any move: starts at the origin
  p.move_to({0, 0});
  p.line_to({10, 0});
  p.quad_to({10, 10}, {0, 10});
  p.close_path();
  p.move_to({20, 0});
  p.line_to({30, 0});
  p.line_to({20, 0});
  p.close_path();  // already at the start: no extra line
  p.close_path();
  const auto segs = path_segments(p);
  ASSERT_EQ(segs.size(), 6u);
  EXPECT_EQ(std::get<LineSegment>(segs[0]), (LineSegment{{0, 0}, {3, 4}}));
  EXPECT_EQ(std::get<QuadSegment>(segs[2]), (QuadSegment{{10, 0}, {10, 10}, {0, 10}}));
  EXPECT_EQ(std::get<LineSegment>(segs[3]), (LineSegment{{0, 10}, {0, 0}}));
  EXPECT_EQ(std::get<LineSegment>(segs[5]), (LineSegment{{30, 0}, {20, 0}}));
}

TEST(Segments, SubsegmentFollowsTheCurve) {
  const CubicSegment c{{0, 0}, {10, 30}, {40, -20}, {50, 10}};
  struct Range {
    double t0, t1;
  };
  for (Range r : {Range{0, 1}, Range{0.2, 0.7}, Range{0.5, 1}, Range{0.9, 0.1}, Range{0.3, 0.3}}) {
    const CubicSegment sub = c.subsegment(r.t0, r.t1);
    for (double s : {0.0, 0.25, 0.5, 0.8, 1.0}) {
      const Point a = sub.eval(s);
      const Point b = c.eval(r.t0 + s * (r.t1 - r.t0));
      EXPECT_NEAR(a.x, b.x, 1e-9);
      EXPECT_NEAR(a.y, b.y, 1e-9);
    }
  }
  const QuadSegment q{{0, 0}, {5, 10}, {10, 0}};
  const QuadSegment qs = q.subsegment(0.25, 0.75);
  EXPECT_NEAR(qs.eval(0.5).y, q.eval(0.5).y, 1e-12);
  EXPECT_NEAR(to_cubic(q).eval(0.3).x, q.eval(0.3).x, 1e-12);
  EXPECT_NEAR(to_cubic(q).eval(0.3).y, q.eval(0.3).y, 1e-12);
}

TEST(Winding, PolygonsCountSignedCrossings) {
  struct Case {
    BezierPath path;
    Point p;
    int want;
  };
  BezierPath open = square(0, 0, 10, 10);
  open.elements.pop_back();  // an open sub-path fills as if closed
  BezierPath nested = square(0, 0, 10, 10);
  const BezierPath small = square(3, 3, 6, 6);
  nested.elements.insert(nested.elements.end(), small.elements.begin(), small.elements.end());
  const Case cases[] = {
      {square(0, 0, 10, 10), {5, 5}, 1},
      {square(10, 10, 0, 0), {5, 5}, 1},    // mirrored twice: same turn
      {square(10, 0, 0, 10), {5, 5}, -1},   // mirrored once: the other way round
      {square(0, 0, 10, 10), {15, 5}, 0},
      {square(0, 0, 10, 10), {-5, 5}, 0},
      {square(0, 0, 10, 10), {-5, 0}, 0},   // ray through two vertices
      {square(0, 0, 10, 10), {-5, 10}, 0},
      {square(0, 0, 10, 10), {5, kNaN}, 0},
      {open, {5, 5}, 1},
      {nested, {4, 4}, 2},
      {nested, {1, 1}, 1},
      {BezierPath{}, {0, 0}, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(winding_number(c.path, c.p), c.want) << c.p.x << "," << c.p.y;
  }
}

TEST(Winding, CurvesAgreeWithTheirFinePolygon) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> coord(-60, 100);
  for (const BezierPath& path : curved_paths()) {
    const BezierPath flat = flattened(path, 1e-3);
    int checked = 0;
    for (int i = 0; i < 1500; ++i) {
      Point p{coord(rng), coord(rng)};
      if (i % 3 == 0) p.y = std::round(p.y);  // rays through shared vertices
      if (distance_to_path(path, p, 1e-4) < 1e-2) continue;
      ASSERT_EQ(winding_number(path, p), winding_number(flat, p)) << p.x << "," << p.y;
      ++checked;
    }
    EXPECT_GT(checked, 1000);
  }
  // Points level with a circle's top and bottom: the ray grazes the curve.
  const BezierPath c = circle({50, 50}, 40);
  EXPECT_EQ(winding_number(c, {50, 50}), 1);
  EXPECT_EQ(winding_number(c, {0, 10}), 0);
  EXPECT_EQ(winding_number(c, {0, 90}), 0);
  EXPECT_EQ(winding_number(c, {50, 10.001}), 1);
  EXPECT_EQ(winding_number(c, {50, 9.999}), 0);
}

TEST(SignedArea, MatchesKnownAreasAndFinePolygons) {
  EXPECT_DOUBLE_EQ(signed_area(square(0, 0, 10, 5)), 50);
  EXPECT_DOUBLE_EQ(signed_area(square(10, 0, 0, 5)), -50);
  BezierPath open = square(0, 0, 10, 5);
  open.elements.pop_back();
  EXPECT_DOUBLE_EQ(signed_area(open), 50);
  // Moving the path does not change its area (the closing lines count).
  BezierPath para;
  para.move_to({100, 200});
  para.quad_to({105, 210}, {110, 200});
  EXPECT_NEAR(signed_area(para), -100.0 / 3.0, 1e-9);  // 2/3 · base 10 · height 5
  EXPECT_NEAR(signed_area(circle({3, 4}, 10)), std::numbers::pi * 100, 0.1);
  for (const BezierPath& path : curved_paths()) {
    EXPECT_NEAR(signed_area(path), polygon_area(flattened(path, 1e-5)), 1e-2);
  }
  EXPECT_EQ(signed_area(BezierPath{}), 0.0);
}

TEST(BoundingBox, IncludesCurveExtremaNotControlPoints) {
  struct Case {
    BezierPath path;
    std::optional<Bounds> want;
  };
  BezierPath arch;
  arch.move_to({0, 0});
  arch.curve_to({0, -10}, {10, -10}, {10, 0});
  BezierPath para;
  para.move_to({0, 0});
  para.quad_to({5, 10}, {10, 0});
  BezierPath lone;
  lone.move_to({4, 4});
  BezierPath dot;
  dot.move_to({4, 4});
  dot.line_to({4, 4});
  const Case cases[] = {
      {arch, Bounds{0, -7.5, 10, 0}},
      {para, Bounds{0, 0, 10, 5}},
      {square(2, 3, 7, 9), Bounds{2, 3, 7, 9}},
      {circle({0, 0}, 10), Bounds{-10, -10, 10, 10}},
      {lone, std::nullopt},
      {dot, Bounds{4, 4, 4, 4}},
      {BezierPath{}, std::nullopt},
  };
  for (const Case& c : cases) {
    const auto got = path_bounding_box(c.path);
    ASSERT_EQ(got.has_value(), c.want.has_value());
    if (!got) continue;
    EXPECT_NEAR(got->x0, c.want->x0, 1e-9);
    EXPECT_NEAR(got->y0, c.want->y0, 1e-9);
    EXPECT_NEAR(got->x1, c.want->x1, 1e-9);
    EXPECT_NEAR(got->y1, c.want->y1, 1e-9);
  }
}

// A lopsided curve scaled by powers of ten: its box keeps the same share of
// its size however large the numbers get, up to the largest finite ones,
// where squaring them once lost the turning points and the box shrank to
// the curve's ends.
TEST(BoundingBox, HugeCurvesKeepTheirTurningPoints) {
  const auto curve = [](double scale) {
    BezierPath p;
    p.move_to({0, 0});
    p.curve_to({2 * scale, -10 * scale}, {14 * scale, -6 * scale}, {10 * scale, 0});
    return p;
  };
  const auto unit = path_bounding_box(curve(1));
  ASSERT_TRUE(unit.has_value());
  ASSERT_LT(unit->y0, -5);
  ASSERT_GT(unit->x1, 10);
  for (double scale : {1e-300, 1e-3, 1e150, 1e160, 1e300, 1e307}) {
    const auto got = path_bounding_box(curve(scale));
    ASSERT_TRUE(got.has_value()) << scale;
    EXPECT_NEAR(got->x0 / scale, unit->x0, 1e-9) << scale;
    EXPECT_NEAR(got->y0 / scale, unit->y0, 1e-9) << scale;
    EXPECT_NEAR(got->x1 / scale, unit->x1, 1e-9) << scale;
    EXPECT_NEAR(got->y1 / scale, unit->y1, 1e-9) << scale;
  }
}

TEST(Nearest, FindsTheClosestPointWithinTheAccuracy) {
  const std::vector<PathSegment> segs = {
      CubicSegment{{0, 0}, {10, 30}, {40, -20}, {50, 10}},
      CubicSegment{{0, 0}, {60, 40}, {-20, 40}, {40, 0}},
      QuadSegment{{0, 0}, {50, 100}, {100, 0}},
      LineSegment{{0, 0}, {10, 0}},
      CubicSegment{{5, 5}, {5, 5}, {5, 5}, {5, 5}},
  };
  const std::vector<Point> queries = {{25, 5}, {-10, -10}, {20, 20}, {100, 100}, {50, 10}, {5, 5}};
  for (const PathSegment& s : segs) {
    for (Point q : queries) {
      double ref = std::numeric_limits<double>::infinity();
      for (int i = 0; i <= 200000; ++i) ref = std::min(ref, distance(eval(s, i / 200000.0), q));
      const Nearest got = nearest(s, q, 0.01);
      ASSERT_GE(got.t, 0.0);
      ASSERT_LE(got.t, 1.0);
      // The reported distance belongs to the reported parameter.
      EXPECT_NEAR(std::sqrt(got.distance_sq), distance(eval(s, got.t), q), 1e-9);
      EXPECT_NEAR(std::sqrt(got.distance_sq), ref, 0.01);
    }
  }
  const Nearest line = nearest(LineSegment{{0, 0}, {10, 0}}, {2.5, 3}, 0.01);
  EXPECT_DOUBLE_EQ(line.t, 0.25);
  EXPECT_DOUBLE_EQ(line.distance_sq, 9);
  const Nearest zero = nearest(LineSegment{{1, 1}, {1, 1}}, {4, 5}, 0.01);
  EXPECT_EQ(zero.t, 0.0);
  EXPECT_EQ(zero.distance_sq, 25.0);
}

// Curves whose control points lie near the largest numbers overflow the
// squared distances and the flatness; the search still ends, with a
// parameter on the curve.
TEST(Nearest, EndsOnCurvesNearTheLargestNumbers) {
  constexpr double kBig = 1e308;
  constexpr double kLow = 9.9792015476736e+291;
  const CubicSegment curves[] = {
      {{0, 0}, {kBig, kBig}, {-kBig, kBig}, {kBig, -kBig}},
      {{-kBig, 0}, {kBig, 0}, {-kBig, 0}, {kBig, 1}},
      // Two sides of a square whose corner a drag took out to the largest
      // numbers, its handle pulled back to where it was.
      {{0, kLow}, {0, kLow}, {0, 2e292}, {kBig, 1.0000000000000002e308}},
      {{kBig, kBig}, {kBig, kBig}, {3e300, -1e300 + kLow}, {9.99999999995523e+299, kLow}},
  };
  const Point queries[] = {{50, 50}, {0, 0}, {50, kLow + 50}, {kBig, kBig}, {-kBig, 1}};
  for (const CubicSegment& c : curves) {
    for (const Point q : queries) {
      const Nearest got = nearest(c, q, 0.01);
      EXPECT_GE(got.t, 0.0);
      EXPECT_LE(got.t, 1.0);
    }
  }
}

double polyline_length(const CubicSegment& c, int n) {
  double len = 0;
  for (int i = 0; i < n; ++i) len += distance(c.eval(double(i) / n), c.eval(double(i + 1) / n));
  return len;
}

TEST(ArcLength, MatchesReferenceAndInvertsWithinAccuracy) {
  const std::vector<CubicSegment> curves = {
      {{0, 0}, {1, 0}, {2, 0}, {3, 0}},                         // straight, length 3
      {{1, 0}, {1, kArc}, {kArc, 1}, {0, 1}},                   // quarter circle
      {{0, 0}, {10, 10}, {0, 10}, {10, 0}},                     // cusp-like turn
      {{0, 0}, {100, 0}, {-100, 0}, {0, 0}},                    // folds back on itself
      {{0, 0}, {0, 0}, {50, 80}, {100, 0}},                     // zero handle at the start
      {{0, 0}, {3000, -2000}, {-1000, 5000}, {4000, 4000}},     // large
  };
  for (const CubicSegment& c : curves) {
    const double ref = polyline_length(c, 400000);
    const double len = arc_length(c, 1e-6);
    EXPECT_NEAR(len, ref, 1e-6 + ref * 1e-9);
    for (double t : {0.1, 0.37, 0.5, 0.93}) {
      const double part = arc_length(c.subsegment(0, t), 1e-9);
      const double got = inv_arc_length(c, part, 1e-6);
      EXPECT_NEAR(arc_length(c.subsegment(0, got), 1e-9), part, 2e-6);
    }
    EXPECT_EQ(inv_arc_length(c, 0, 1e-6), 0.0);
    EXPECT_EQ(inv_arc_length(c, -5, 1e-6), 0.0);
    EXPECT_EQ(inv_arc_length(c, kNaN, 1e-6), 0.0);
    EXPECT_EQ(inv_arc_length(c, len + 1, 1e-6), 1.0);
  }
  EXPECT_NEAR(arc_length(CubicSegment{{1, 0}, {1, kArc}, {kArc, 1}, {0, 1}}, 1e-9),
              std::numbers::pi / 2, 1e-3);
  const CubicSegment point{{3, 3}, {3, 3}, {3, 3}, {3, 3}};
  EXPECT_EQ(arc_length(point, 1e-6), 0.0);
  EXPECT_EQ(inv_arc_length(point, 1, 1e-6), 1.0);
  // A silly accuracy still terminates with a sound answer.
  EXPECT_NEAR(arc_length(curves[1], 0), polyline_length(curves[1], 400000), 1e-9);
  EXPECT_NEAR(arc_length(curves[1], kNaN), polyline_length(curves[1], 400000), 1e-9);
  EXPECT_DOUBLE_EQ(arc_length(PathSegment{LineSegment{{0, 0}, {3, 4}}}, 1e-6), 5);
}

TEST(Flatten, StaysWithinTheTolerance) {
  for (const BezierPath& path : curved_paths()) {
    for (double tol : {1.0, 0.05, 0.001}) {
      const BezierPath flat = flattened(path, tol);
      // Every curve point is near the polygon and every polygon vertex on the
      // curve, and the count stays near the minimum for the tolerance.
      for_each_segment(path, [&](const PathSegment& s) {
        for (int i = 0; i <= 100; ++i) {
          EXPECT_LE(distance_to_path(flat, eval(s, i / 100.0)), tol * 1.0001);
        }
      });
      for_each_segment(flat, [&](const PathSegment& s) {
        EXPECT_LE(distance_to_path(path, start_point(s)), 1e-6);
      });
      EXPECT_LT(flat.size(), 40 + 60 / std::sqrt(tol));
    }
  }
}

TEST(Flatten, KeepsMovesClosesAndStopsOnRequest) {
  BezierPath p;
  p.move_to({0, 0});
  p.line_to({10, 0});
  p.curve_to({20, 0}, {20, 10}, {10, 10});
  p.close_path();
  const BezierPath flat = flattened(p, 0.1);
  EXPECT_TRUE(std::holds_alternative<MoveTo>(flat.elements.front()));
  EXPECT_TRUE(std::holds_alternative<ClosePath>(flat.elements.back()));
  EXPECT_EQ(std::get<LineTo>(flat.elements[flat.size() - 2]).p, (Point{10, 10}));
  int seen = 0;
  EXPECT_FALSE(flatten(p, 0.1, [&](const PathEl&) { return ++seen < 3; }));
  EXPECT_EQ(seen, 3);
  // Degenerate and hostile segments produce a bounded number of points.
  EXPECT_EQ(flatten_steps(CubicSegment{{1, 1}, {1, 1}, {1, 1}, {1, 1}}, 0.05), 1u);
  EXPECT_EQ(flatten_steps(CubicSegment{{0, 0}, {kNaN, 0}, {1, 1}, {2, 2}}, 0.05), 1u);
  EXPECT_EQ(flatten_steps(CubicSegment{{0, 0}, {1e300, 0}, {-1e300, 1}, {2, 2}}, 0.05),
            kMaxFlattenSteps);
  EXPECT_EQ(flatten_steps(QuadSegment{{0, 0}, {5, 5}, {10, 0}}, 0.0), kMaxFlattenSteps);
  EXPECT_EQ(flatten_steps(LineSegment{{0, 0}, {5, 5}}, 0.05), 1u);
}

}  // namespace
}  // namespace sketvane::geom
