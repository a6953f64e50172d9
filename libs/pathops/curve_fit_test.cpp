#include "pathops/curve_fit.hpp"

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "geom/segment.hpp"

namespace sketvane::pathops {
namespace {

using geom::Point;

constexpr double kAccuracy = 0.75;
constexpr double kAngle = 0.001;

Point on_cubic(Point a, const geom::CurveTo& c, double t) {
  const double s = 1 - t;
  return a * (s * s * s) + c.c1 * (3 * s * s * t) + c.c2 * (3 * s * t * t) + c.p * (t * t * t);
}

// The distance from the point to the nearest of dense samples of the path.
double distance_to_path(const geom::BezierPath& path, Point p) {
  double best = INFINITY;
  Point at{};
  for (const geom::PathEl& el : path.elements) {
    if (auto* m = std::get_if<geom::MoveTo>(&el)) {
      at = m->p;
      best = std::min(best, geom::distance(at, p));
    } else if (auto* c = std::get_if<geom::CurveTo>(&el)) {
      for (int i = 1; i <= 4000; ++i) best = std::min(best, geom::distance(on_cubic(at, *c, i / 4000.0), p));
      at = c->p;
    } else {
      ADD_FAILURE() << "only moves and cubic curves are written";
    }
  }
  return best;
}

// Strokes as a mouse records them: a circle, a zigzag, a wavy line and a
// straight line, with the most pieces each may take.
TEST(CurveFit, EveryPointLiesWithinTheAccuracyOfTheCurve) {
  struct Stroke {
    std::string name;
    std::vector<Point> points;
    std::size_t most_pieces;
  };
  std::vector<Stroke> strokes;
  {
    Stroke s{"circle", {}, 8};
    for (int i = 0; i <= 120; ++i) {
      const double a = 2 * std::numbers::pi * i / 120;
      s.points.push_back({200 + 80 * std::cos(a), 150 + 80 * std::sin(a)});
    }
    strokes.push_back(std::move(s));
  }
  {
    Stroke s{"zigzag", {}, 60};
    for (int i = 0; i <= 40; ++i) s.points.push_back({i * 5.0, (i % 2 ? 30.0 : 0.0) + (i % 3) * 0.3});
    strokes.push_back(std::move(s));
  }
  {
    Stroke s{"wave with jitter", {}, 24};
    for (int i = 0; i <= 300; ++i)
      s.points.push_back({i * 1.0, 40 * std::sin(i / 25.0) + ((i * 7919) % 13) * 0.05});
    strokes.push_back(std::move(s));
  }
  {
    Stroke s{"straight line", {}, 1};
    for (int i = 0; i <= 50; ++i) s.points.push_back({10 + i * 3.0, 20 + i * 1.5});
    strokes.push_back(std::move(s));
  }
  {
    Stroke s{"there and back", {{0, 0}, {50, 0}, {100, 0}, {50, 0.00001}, {0, 0}}, 2};
    strokes.push_back(std::move(s));
  }
  for (const Stroke& s : strokes) {
    const geom::BezierPath fit = fit_polyline(s.points, kAccuracy, kAngle);
    ASSERT_FALSE(fit.empty()) << s.name;
    EXPECT_EQ(std::get<geom::MoveTo>(fit.elements.front()).p, s.points.front()) << s.name;
    EXPECT_EQ(std::get<geom::CurveTo>(fit.elements.back()).p, s.points.back()) << s.name;
    EXPECT_LE(fit.size() - 1, s.most_pieces) << s.name;
    double worst = 0;
    for (const Point& p : s.points) worst = std::max(worst, distance_to_path(fit, p));
    // The samples find the nearest point to within a hundredth.
    EXPECT_LE(worst, kAccuracy + 0.01) << s.name;
  }
}

TEST(CurveFit, DegenerateInput) {
  EXPECT_TRUE(fit_polyline({}, kAccuracy, kAngle).empty());
  const std::vector<Point> one{{3, 4}, {3, 4}, {3, 4}};
  const geom::BezierPath single = fit_polyline(one, kAccuracy, kAngle);
  ASSERT_EQ(single.size(), 1u);
  EXPECT_EQ(std::get<geom::MoveTo>(single.elements[0]).p, (Point{3, 4}));
  const std::vector<Point> bad{{0, 0}, {NAN, 1}, {2, 2}};
  EXPECT_TRUE(fit_polyline(bad, kAccuracy, kAngle).empty());
  // Two points: one straight cubic.
  const std::vector<Point> two{{0, 0}, {9, 0}};
  const geom::BezierPath line = fit_polyline(two, -1, kAngle);
  ASSERT_EQ(line.size(), 2u);
  const auto& c = std::get<geom::CurveTo>(line.elements[1]);
  EXPECT_EQ(c.c1, (Point{3, 0}));
  EXPECT_EQ(c.c2, (Point{6, 0}));
}

// A circle drawn as 16 arcs, each a cubic.
geom::BezierPath circle_of_arcs(Point centre, double r, int arcs) {
  geom::BezierPath path;
  const double step = 2 * std::numbers::pi / arcs;
  const double k = 4.0 / 3.0 * std::tan(step / 4) * r;
  auto at = [&](double a) { return Point{centre.x + r * std::cos(a), centre.y + r * std::sin(a)}; };
  auto tangent = [&](double a) { return Point{-std::sin(a), std::cos(a)}; };
  path.move_to(at(0));
  for (int i = 0; i < arcs; ++i) {
    const double a0 = i * step;
    const double a1 = (i + 1) * step;
    path.curve_to(at(a0) + tangent(a0) * k, at(a1) - tangent(a1) * k, at(a1));
  }
  path.close_path();
  return path;
}

// The largest distance of dense samples of the path from the circle.
double worst_off_circle(const geom::BezierPath& path, Point centre, double r) {
  double worst = 0;
  geom::for_each_segment(path, [&](const geom::PathSegment& seg) {
    for (int i = 0; i <= 200; ++i)
      worst = std::max(worst, std::abs(geom::distance(geom::eval(seg, i / 200.0), centre) - r));
  });
  return worst;
}

std::size_t drawn_pieces(const geom::BezierPath& path) {
  std::size_t n = 0;
  geom::for_each_segment(path, [&](const geom::PathSegment&) { ++n; });
  return n;
}

// A smooth closed path is refitted with fewer curves that stay within the
// accuracy of it, and more of them the finer the accuracy.
TEST(CurveFit, RefittedCircleStaysRoundWithFewerCurves) {
  const Point centre{300, 200};
  const double r = 100;
  const geom::BezierPath circle = circle_of_arcs(centre, r, 16);
  ASSERT_LT(worst_off_circle(circle, centre, r), 1e-3);
  std::size_t coarse_pieces = 0;
  for (const double accuracy : {0.5, 0.01}) {
    const std::optional<geom::BezierPath> fit = fit_path(circle, accuracy, kAngle);
    ASSERT_TRUE(fit.has_value());
    EXPECT_TRUE(std::holds_alternative<geom::ClosePath>(fit->elements.back())) << accuracy;
    EXPECT_EQ(std::get<geom::MoveTo>(fit->elements.front()).p, (Point{400, 200})) << accuracy;
    const std::size_t pieces = drawn_pieces(*fit);
    EXPECT_LT(pieces, 16u) << accuracy;
    EXPECT_GE(pieces, 2u) << accuracy;
    EXPECT_LE(worst_off_circle(*fit, centre, r), accuracy + 1e-3) << accuracy;
    if (accuracy == 0.5) coarse_pieces = pieces;
    else EXPECT_GT(pieces, coarse_pieces);
  }
}

// Corners (joins that turn) stay where they are: a single segment between
// two corners is kept as it was, a square's sides stay straight, an open
// path stays open, and a smooth run between corners is refitted.
TEST(CurveFit, RefitKeepsCornersAndSingleSegments) {
  geom::BezierPath square;
  square.move_to({0, 0});
  square.line_to({10, 0});
  square.line_to({10, 10});
  square.line_to({0, 10});
  square.close_path();
  EXPECT_EQ(fit_path(square, 0.5, kAngle), square);

  // An open D: a straight back, then a half circle drawn as eight arcs.
  geom::BezierPath d;
  d.move_to({0, 100});
  d.line_to({0, -100});
  const geom::BezierPath ring = circle_of_arcs({0, 0}, 100, 16);
  for (std::size_t i = 13; i <= 16; ++i) d.elements.push_back(ring.elements[i]);
  for (std::size_t i = 1; i <= 4; ++i) d.elements.push_back(ring.elements[i]);
  const std::optional<geom::BezierPath> fit = fit_path(d, 0.5, kAngle);
  ASSERT_TRUE(fit.has_value());
  EXPECT_FALSE(std::holds_alternative<geom::ClosePath>(fit->elements.back()));
  ASSERT_GE(fit->size(), 3u);
  EXPECT_EQ(fit->elements[1], (geom::PathEl{geom::LineTo{{0, -100}}}));
  EXPECT_LT(fit->size(), d.size());
  EXPECT_EQ(std::get<geom::CurveTo>(fit->elements.back()).p, std::get<geom::CurveTo>(ring.elements[4]).p);
  geom::BezierPath arc = *fit;
  arc.elements.erase(arc.elements.begin(), arc.elements.begin() + 2);
  arc.elements.insert(arc.elements.begin(), geom::PathEl{geom::MoveTo{{0, -100}}});
  EXPECT_LE(worst_off_circle(arc, {0, 0}, 100), 0.5 + 1e-3);

  geom::BezierPath bad;
  bad.move_to({0, 0});
  bad.line_to({NAN, 1});
  EXPECT_FALSE(fit_path(bad, 0.5, kAngle).has_value());
}

}  // namespace
}  // namespace sketvane::pathops
