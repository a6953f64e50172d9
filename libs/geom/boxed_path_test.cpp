#include "geom/boxed_path.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <random>
#include <vector>

#include "geom/segment.hpp"

namespace sketvane::geom {
namespace {

constexpr double kAccuracy = 0.01;

// Whether a segment as drawn comes within reach, segment by segment.
bool plain_within(const BezierPath& path, Point p, double reach) {
  bool hit = false;
  for_each_segment(path, [&](const PathSegment& s) {
    if (!hit && nearest(s, p, kAccuracy).distance_sq <= reach * reach) hit = true;
  });
  return hit;
}

// Walks of short random steps, so that most runs are small and far from a
// point, of every element kind: sub-paths open and closed (their close
// going back a long way, and a fill closing the open ones), NaN points,
// and a path that is only moves.
std::vector<BezierPath> walks() {
  constexpr double nan = std::numeric_limits<double>::quiet_NaN();
  struct Kind {
    int subpaths;
    int steps;
    bool curves;
    bool close;
    bool with_nan;
  };
  const Kind kinds[] = {
      {1, 700, false, false, false}, {1, 700, false, true, false}, {5, 150, true, true, true},
      {6, 130, true, false, false},  {3, 200, false, true, true},  {2, 40, true, false, false},
  };
  std::vector<BezierPath> out;
  std::mt19937 random(3);
  std::uniform_real_distribution<double> step(-6, 6), across(0, 300);
  for (const Kind& k : kinds) {
    BezierPath path;
    for (int sub = 0; sub < k.subpaths; ++sub) {
      Point at{across(random), across(random)};
      path.move_to(at);
      for (int i = 0; i < k.steps; ++i) {
        const Point next{std::clamp(at.x + step(random), 0.0, 300.0),
                         std::clamp(at.y + step(random), 0.0, 300.0)};
        switch (k.curves ? i % 3 : 0) {
          case 1:
            path.quad_to({at.x + step(random), at.y + step(random)}, next);
            break;
          case 2: {
            const double c = k.with_nan && i == 98 ? nan : next.x;
            path.curve_to({at.x + step(random), at.y + step(random)}, {c, next.y + step(random)}, next);
            break;
          }
          default:
            path.line_to(k.with_nan && sub == 1 && i == 99 ? Point{nan, next.y} : next);
            break;
        }
        at = next;
      }
      if (k.close) path.close_path();
    }
    out.push_back(std::move(path));
  }
  BezierPath moves;
  for (int i = 0; i < 100; ++i) moves.move_to({i * 3.0, i * 2.0});
  out.push_back(std::move(moves));
  return out;
}

// The boxed path answers as the path tested segment by segment does, at
// points anywhere, near its segments (closes included) and level with
// their ends, where the ray towards +x passes through a vertex.
TEST(BoxedPath, AnswersAsEverySegmentTestedInTurn) {
  std::mt19937 random(9);
  std::uniform_real_distribution<double> across(-20, 320), off(-4, 4), reach(0, 4);
  for (const BezierPath& path : walks()) {
    const BoxedPath boxed(path);
    EXPECT_EQ(boxed.box(), path_bounding_box(path));
    std::vector<PathSegment> segments = path_segments(path);
    for_each_segment(
        path, [&](const PathSegment& s) { segments.push_back(s); }, OpenSubpaths::Closed);
    int inside = 0, near = 0;
    for (int i = 0; i < 1000; ++i) {
      Point p{across(random), across(random)};
      if (!segments.empty() && i % 3 != 0) {
        const PathSegment& s = segments[static_cast<std::size_t>(random()) % segments.size()];
        if (i % 3 == 1) {
          const Point on = eval(s, static_cast<double>(random() % 1001) / 1000);
          p = {on.x + off(random), on.y + off(random)};
        } else {
          p.y = eval(s, i % 2 ? 0.0 : 1.0).y;
        }
      }
      const double r = reach(random);
      const int winding = winding_number(path, p);
      ASSERT_EQ(boxed.winding_number(p), winding) << p.x << "," << p.y;
      const bool within = plain_within(path, p, r);
      ASSERT_EQ(boxed.segment_within(p, r, kAccuracy), within) << p.x << "," << p.y << " within " << r;
      inside += winding != 0;
      near += within;
    }
    if (segments.size() > 100) {
      EXPECT_GT(inside, 20);
      EXPECT_GT(near, 100);
    }
  }
  const BoxedPath empty{BezierPath{}};
  EXPECT_EQ(empty.box(), std::nullopt);
  EXPECT_EQ(empty.winding_number({0, 0}), 0);
  EXPECT_FALSE(empty.segment_within({0, 0}, 10, kAccuracy));
}

}  // namespace
}  // namespace sketvane::geom
