#include "pathops/curve_fit.hpp"

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace sketvane::pathops
