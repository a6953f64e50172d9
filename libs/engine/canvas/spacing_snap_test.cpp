#include "engine/canvas/spacing_snap.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>

#include <gtest/gtest.h>

namespace sketvane::engine {
namespace {

SnapTargets with_boxes(std::vector<geom::Bounds> boxes, geom::Bounds moving) {
  SnapTargets t;
  t.moving_box = moving;
  t.boxes = std::move(boxes);
  return t;
}

std::vector<std::string> labels(const std::vector<GuideLine>& guides) {
  std::vector<std::string> out;
  for (const GuideLine& g : guides)
    if (g.label) out.push_back(*g.label);
  return out;
}

TEST(SpacingSnap, CentredBetweenTwoNeighbours) {
  const SnapTargets t = with_boxes({{0, 0, 100, 50}, {200, 0, 300, 50}}, {0, 0, 60, 50});
  const SnapResult got = snap_moved_box(t, 118, 0, 5);
  EXPECT_DOUBLE_EQ(got.dx, 2);  // to start at 120
  EXPECT_DOUBLE_EQ(got.dy, 0);
  const std::vector<GuideLine> want = {{100, 25, 120, 25, "20", false}, {180, 25, 200, 25, "20", false}};
  std::vector<GuideLine> spaced;
  for (const GuideLine& g : got.guides)
    if (g.label) spaced.push_back(g);
  EXPECT_EQ(spaced, want);
  // 110 wide, the box does not fit in the gap of 100.
  const SnapTargets wide = with_boxes({{0, 0, 100, 50}, {200, 0, 300, 50}}, {0, 0, 110, 50});
  EXPECT_TRUE(spacing_candidates(wide.boxes, {93, 0, 203, 50}, SpacingAxis::X).empty());
}

TEST(SpacingSnap, ContinuingTheSpacingOfTwoNeighbours) {
  const std::vector<geom::Bounds> left = {{0, 0, 50, 50}, {70, 0, 120, 50}};
  SnapTargets t = with_boxes(left, {0, 0, 30, 50});
  const SnapResult got = snap_moved_box(t, 142, 0, 5);
  EXPECT_DOUBLE_EQ(got.dx, -2);
  const std::vector<GuideLine> want = {{50, 25, 70, 25, "20", false}, {120, 25, 140, 25, "20", false}};
  EXPECT_EQ(spacing_guide_lines(with_boxes(left, {}), {140, 0, 170, 50}, SpacingAxis::X), want);
  // The same on the right: the box before two neighbours.
  const std::vector<geom::Bounds> right = {{200, 0, 250, 50}, {270, 0, 320, 50}};
  const auto after = spacing_candidates(right, {152, 0, 182, 50}, SpacingAxis::X);
  ASSERT_EQ(after.size(), 1u);
  EXPECT_DOUBLE_EQ(after[0].offset, -2);
  EXPECT_EQ(after[0].first, (SpacingGap{180, 200, 25}));
  EXPECT_EQ(after[0].second, (SpacingGap{250, 270, 25}));
}

TEST(SpacingSnap, VerticalSpacingAndNeighboursOffTheAxis) {
  // Stacked boxes: the spacing is measured along y and drawn at the
  // middle of the shared x range.
  const std::vector<geom::Bounds> stack = {{0, 0, 40, 30}, {0, 50, 40, 80}};
  const auto got = spacing_guide_lines(with_boxes(stack, {}), {10, 100, 30, 120}, SpacingAxis::Y);
  const std::vector<GuideLine> want = {{20, 30, 20, 50, "20", false}, {20, 80, 20, 100, "20", false}};
  EXPECT_EQ(got, want);
  // A neighbour beside the box but not across from it plays no part.
  const std::vector<geom::Bounds> apart = {{0, 500, 100, 550}, {200, 0, 300, 50}};
  const auto [before, after] = split_rects_around(apart, {118, 0, 178, 50}, SpacingAxis::X);
  EXPECT_TRUE(before.empty());
  EXPECT_EQ(after, (std::vector<AxisRect>{{200, 0, 300, 50}}));
}

TEST(SpacingSnap, ObjectSnapKeepsPriorityUnlessSpacingIsStrictlyNearer) {
  // The centred position is 3 away (start at 120 from 117); a target 3
  // away (x = 180 for the right edge at 177) as well: the object snap stays.
  SnapTargets t = with_boxes({{0, 0, 100, 50}, {200, 0, 300, 50}}, {0, 0, 60, 50});
  t.x_targets = {{180, -1000, 1000}};
  EXPECT_DOUBLE_EQ(snap_moved_box(t, 117, 0, 5).dx, 3);
  t.x_targets = {{174, -1000, 1000}};  // -3 away: equal magnitude, the object snap still wins
  EXPECT_DOUBLE_EQ(snap_moved_box(t, 117, 0, 5).dx, -3);
  t.x_targets = {{181, -1000, 1000}};  // 4 away: the spacing is nearer
  EXPECT_DOUBLE_EQ(snap_moved_box(t, 117, 0, 5).dx, 3);
  t.x_targets = {{179, -1000, 1000}};  // 2 away: the object snap is nearer
  EXPECT_DOUBLE_EQ(snap_moved_box(t, 117, 0, 5).dx, 2);
}

TEST(SpacingSnap, Labels) {
  struct Case {
    double length;
    const char* want;
  };
  const Case cases[] = {{12.125, "12.13"}, {12.0, "12"}, {24, "24"}, {12.5, "12.5"}, {0.004, "0"}, {1e15, "1000000000000000"}};
  for (const Case& c : cases) EXPECT_EQ(gap_label(c.length), c.want) << c.length;
  const std::vector<geom::Bounds> boxes = {{0, 0, 100, 50}, {212.25, 0, 300, 50}};
  EXPECT_EQ(labels(spacing_guide_lines(with_boxes(boxes, {}), {112.125, 0, 200.125, 50}, SpacingAxis::X)),
            (std::vector<std::string>{"12.13", "12.13"}));
}

TEST(SpacingSnap, InsideARotatedFrame) {
  // Snap space turned by 30°: the gap is measured along the frame's x axis
  // and the correction comes back in page units.
  const double r = std::numbers::pi / 6;
  SnapTargets t = with_boxes({{0, 0, 100, 50}, {200, 0, 300, 50}}, {0, 0, 60, 50});
  t.space = {std::cos(r), std::sin(r), -std::sin(r), std::cos(r), 40, 10};
  const SnapResult got = snap_moved_box(t, 118 * std::cos(r), 118 * std::sin(r), 5);
  EXPECT_NEAR(got.dx, 2 * std::cos(r), 1e-9);
  EXPECT_NEAR(got.dy, 2 * std::sin(r), 1e-9);
  for (const GuideLine& g : got.guides) {
    if (!g.label) continue;
    // The first gap starts at the left neighbour's right edge, (100, 25) in the frame.
    const geom::Point start = t.space.apply({100, 25});
    EXPECT_NEAR(g.x0, start.x, 1e-9);
    EXPECT_NEAR(g.y0, start.y, 1e-9);
    break;
  }
}

TEST(SpacingSnap, NothingMoving) {
  SnapTargets t;
  t.boxes = {{0, 0, 10, 10}};
  const SnapResult got = snap_moved_box(t, 5, 5, 5);
  EXPECT_EQ(got.dx, 0);
  EXPECT_EQ(got.dy, 0);
  EXPECT_TRUE(got.guides.empty());
}

// The one-pass choice of the nearest neighbours must match sorting the
// split lists stably, as the reference does.
TEST(SpacingSnap, NearestNeighboursMatchTheSortedReference) {
  std::mt19937 random(83);
  std::uniform_int_distribution<int> at(0, 40);
  for (int round = 0; round < 300; ++round) {
    std::vector<geom::Bounds> boxes;
    for (int i = 0; i < 12; ++i) {
      const double x = at(random) * 10, w = 10 + at(random) % 4 * 10, y = at(random) % 3 * 20;
      boxes.push_back({x, y, x + w, y + 30});
    }
    const double start = at(random) * 10 + 5;
    const geom::Bounds moved{start, 10, start + 30, 40};
    auto [before, after] = split_rects_around(boxes, moved, SpacingAxis::X);
    std::stable_sort(before.begin(), before.end(), [](const AxisRect& p, const AxisRect& q) { return p.m1 > q.m1; });
    std::stable_sort(after.begin(), after.end(), [](const AxisRect& p, const AxisRect& q) { return p.m0 < q.m0; });
    std::vector<SpacingCandidate> want;
    const double size = 30;
    auto mid = [](double a0, double a1, double b0, double b1) { return (std::max(a0, b0) + std::min(a1, b1)) / 2; };
    if (!before.empty() && !after.empty() && after[0].m0 - before[0].m1 > size) {
      const double s = (after[0].m0 + before[0].m1 - size) / 2;
      want.push_back({s - start, {before[0].m1, s, mid(10, 40, before[0].c0, before[0].c1)},
                      {s + size, after[0].m0, mid(10, 40, after[0].c0, after[0].c1)}});
    }
    if (before.size() >= 2 && before[0].m0 > before[1].m1) {
      const double s = before[0].m1 + before[0].m0 - before[1].m1;
      want.push_back({s - start, {before[1].m1, before[0].m0, mid(before[0].c0, before[0].c1, before[1].c0, before[1].c1)},
                      {before[0].m1, s, mid(10, 40, before[0].c0, before[0].c1)}});
    }
    if (after.size() >= 2 && after[0].m1 < after[1].m0) {
      const double s = after[0].m0 - (after[1].m0 - after[0].m1) - size;
      want.push_back({s - start, {s + size, after[0].m0, mid(after[0].c0, after[0].c1, 10, 40)},
                      {after[0].m1, after[1].m0, mid(after[1].c0, after[1].c1, after[0].c0, after[0].c1)}});
    }
    EXPECT_EQ(spacing_candidates(boxes, moved, SpacingAxis::X), want) << "round " << round;
  }
}

}  // namespace
}  // namespace sketvane::engine
