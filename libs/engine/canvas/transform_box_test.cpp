/*
 * Checks the selection box, its handles and the resize arithmetic, mostly with tables of cases
 * whose label is printed on failure. Tests that need layers build a fresh document and overwrite
 * transforms, locks or shape values directly before asking for a result. The hit, angle and resize
 * tests pass plain numbers and need no document. Results that go through trigonometry are compared
 * within 1e-9, while boxes made of whole numbers are compared exactly.
 */
#include "engine/canvas/transform_box.hpp"

#include <array>
#include <cmath>
#include <numbers>
#include <vector>

#include <gtest/gtest.h>

#include "doc/tree/document_test_fixture.hpp"

namespace sketvane::engine {
namespace {
using doc::NodeType;

// Rotation about the layer's own (0, 0) corner, which lands at (e, f) on the page. The x axis maps
// to (cos, sin) and the y axis to (−sin, cos), without scale, so the columns can be compared
// directly with a box's axes.
geom::Transform turned(double degrees, double e = 0, double f = 0) {
  const double r = degrees * std::numbers::pi / 180;
  return {std::cos(r), std::sin(r), -std::sin(r), std::cos(r), e, f};
}

void expect_near(geom::Point got, geom::Point want, const char* what) {
  EXPECT_NEAR(got.x, want.x, 1e-9) << what;
  EXPECT_NEAR(got.y, want.y, 1e-9) << what;
}

TEST(TransformBox, SharedRotationsGiveATurnedBox) {
  struct Case {
    const char* what;
    std::vector<double> degrees;
    bool turned;
  };
  // 30 and 210 count as shared because they differ by half a turn. A single degree is about 0.017
  // radians, far over the tolerance, so 30 and 31 fall back to a level box. Two layers at 90 agree
  // with each other but lie along the page axes, which also gives a level box.
  const Case cases[] = {
      {"one layer", {30}, true},        {"both at 30", {30, 30}, true},   {"30 and 210", {30, 210}, true},
      {"30 and 31", {30, 31}, false},   {"both at 90", {90, 90}, false},  {"level", {0, 0}, false},
  };
  for (const Case& c : cases) {
    doc::testing::TestDoc t;
    std::vector<NodeId> ids;
    for (std::size_t i = 0; i < c.degrees.size(); ++i) {
      const NodeId id = t.add(NodeType::Rectangle, t.page, 0, 0, 40, 20);
      // Replaces the whole transform, position included, and sets the layers 100 apart so that
      // they don't share an origin.
      t.edit(id).transform = turned(c.degrees[i], 100.0 * static_cast<double>(i), 0);
      ids.push_back(id);
    }
    const auto box = oriented_selection_box(t.doc, ids);
    ASSERT_TRUE(box) << c.what;
    // One angle serves all the turned cases, since the box takes its direction from the first
    // layer and that is at 30 in each of them.
    const double r = 30 * std::numbers::pi / 180;
    if (c.turned) {
      expect_near(box->x_axis, {std::cos(r), std::sin(r)}, c.what);
      expect_near(box->y_axis, {-std::sin(r), std::cos(r)}, c.what);
    } else {
      expect_near(box->x_axis, {1, 0}, c.what);
      expect_near(box->y_axis, {0, 1}, c.what);
    }
    if (c.degrees.size() == 1) {
      // A lone layer's size is passed through untouched, so exact equality holds even though it is
      // turned.
      EXPECT_EQ(box->width, 40) << c.what;
      EXPECT_EQ(box->height, 20) << c.what;
    }
  }
}

TEST(TransformBox, TurnedBoxHoldsEveryLayerAndLevelBoxIsTheUnion) {
  doc::testing::TestDoc t;
  const NodeId a = t.add(NodeType::Rectangle, t.page, 0, 0, 40, 20);
  const NodeId b = t.add(NodeType::Rectangle, t.page, 0, 0, 40, 20);
  t.edit(a).transform = turned(30);
  // Half a turn further and placed so that its box lands beside a's, along
  // the shared axis.
  const geom::Transform r = turned(30);
  // In a's frame b starts at (140, 20) and, being half a turn round, extends back to (100, 0).
  // Together with a's 0 to 40 by 0 to 20, that makes a box 140 wide and 20 high from (0, 0).
  const geom::Point far = r.apply({140, 20});
  t.edit(b).transform = turned(210, far.x, far.y);
  const NodeId ab[] = {a, b};
  const auto box = oriented_selection_box(t.doc, ab);
  ASSERT_TRUE(box);
  EXPECT_NEAR(box->width, 140, 1e-9);
  EXPECT_NEAR(box->height, 20, 1e-9);
  expect_near(box->origin, {0, 0}, "origin");

  const NodeId c = t.add(NodeType::Rectangle, t.page, 50, 60, 10, 10);
  const NodeId d = t.add(NodeType::Ellipse, t.page, 0, 100, 20, 5);
  // The id 999 isn't in the document and must add nothing. The two real layers cover x from 0 to
  // 60 and y from 60 to 105, hence the origin (0, 60) and the size 60 by 45.
  const NodeId cd[] = {c, d, 999};
  EXPECT_EQ(oriented_selection_box(t.doc, cd), (TransformBox{{1, 0}, {0, 1}, {0, 60}, 60, 45}));
  const NodeId none[] = {999};
  // With no real layer there is no box at all, rather than an empty one at the origin.
  EXPECT_EQ(oriented_selection_box(t.doc, none), std::nullopt);
  EXPECT_EQ(oriented_selection_box(t.doc, {}), std::nullopt);
}

TEST(TransformBox, AChildOfASelectedGroupIsIgnored) {
  doc::testing::TestDoc t;
  const NodeId group = t.add(NodeType::Group, t.page, 10, 10, 100, 50);
  const NodeId child = t.add(NodeType::Rectangle, group, 0, 0, 20, 20);
  // Turned about its corner, the child sticks out to the left of the group, by about 14 units. If
  // it were counted, the box would start left of x = 10, so the exact comparison below shows that
  // it was dropped.
  t.edit(child).transform = turned(45);
  // The child comes first, so dropping it can't depend on its group having been listed before it.
  const NodeId ids[] = {child, group};
  const auto box = oriented_selection_box(t.doc, ids);
  ASSERT_TRUE(box);
  EXPECT_EQ(*box, (TransformBox{{1, 0}, {0, 1}, {10, 10}, 100, 50}));
}

// The nine handle points come corners first from the box's own origin
// corner, then the edge middles (top, right, bottom, left), then the
// centre; a quarter turn moves the origin corner, not the order.
TEST(TransformBox, SelectionBoxPointsInHandleOrder) {
  doc::testing::TestDoc t;
  const NodeId level = t.add(NodeType::Frame, t.page, 10, 20, 100, 50);
  const NodeId child = t.add(NodeType::Rectangle, level, 0, 0, 20, 20);
  const NodeId quarter = t.add(NodeType::Rectangle, t.page, 0, 0, 100, 50);
  // The x axis now points along page y and the y axis along negative page x, so from (300, 0) the
  // box reaches y = 100 and x = 250. As a lone layer it keeps these axes; a level box would put
  // the first corner at (250, 0).
  t.edit(quarter).transform = turned(90, 300, 0);
  struct Case {
    const char* what;
    std::vector<NodeId> ids;
    std::array<geom::Point, 9> points;
  };
  const std::array<geom::Point, 9> level_points{{{10, 20}, {110, 20}, {110, 70}, {10, 70}, {60, 20}, {110, 45},
                                                 {60, 70}, {10, 45}, {60, 45}}};
  const Case cases[] = {
      {"one level layer", {level}, level_points},
      {"a layer with its own child", {child, level}, level_points},
      {"a quarter turn", {quarter},
       {{{300, 0}, {300, 100}, {250, 100}, {250, 0}, {300, 50}, {275, 100}, {250, 50}, {275, 0}, {275, 50}}}},
  };
  for (const Case& c : cases) {
    const auto points = selection_box_points(t.doc, c.ids);
    ASSERT_TRUE(points) << c.what;
    for (std::size_t i = 0; i < 9; ++i) expect_near((*points)[i], c.points[i], c.what);
  }
  const NodeId missing[] = {9999};
  EXPECT_FALSE(selection_box_points(t.doc, missing));
}

TEST(TransformBox, LockedLayersGiveNoHandles) {
  doc::testing::TestDoc t;
  const NodeId group = t.add(NodeType::Group, t.page, 0, 0, 100, 100);
  const NodeId inner = t.add(NodeType::Rectangle, group, 0, 0, 100, 100);
  const NodeId free = t.add(NodeType::Rectangle, t.page, 0, 0, 100, 100);
  const NodeId corner[] = {free};
  // Shows that the point does hit a handle while nothing is locked, so the empty results below
  // come from the locks.
  EXPECT_EQ(transform_handle_at(t.doc, corner, 0, 0, 1), (TransformHandle{TransformHandle::kCorner, 0}));
  // Only the group carries the flag; `inner` must count as locked through its ancestor.
  t.edit(group).locked = true;
  EXPECT_TRUE(node_is_locked(t.doc, inner));
  EXPECT_FALSE(node_is_locked(t.doc, free));
  EXPECT_FALSE(node_is_locked(t.doc, 999));
  // One locked layer is enough to withhold the handles, even when the other one is free and listed
  // first.
  const NodeId mixed[] = {free, inner};
  EXPECT_EQ(transform_handle_at(t.doc, mixed, 0, 0, 1), TransformHandle{});
  const NodeId none[] = {free};
  t.edit(free).locked = true;
  EXPECT_EQ(transform_handle_at(t.doc, none, 0, 0, 1), TransformHandle{});
  EXPECT_EQ(transform_handle_at(t.doc, {}, 0, 0, 1), TransformHandle{});
}

// The reaches are screen points: every row holds at zoom 1 and at zoom 4,
// with the box and the pointer given in screen points from the box's
// top-left corner.
TEST(TransformBox, HandleHitsAtAnyZoom) {
  // Diagonal offsets: a point moved by 7/√2 in both x and y lies exactly 7 from the corner. The
  // other values work the same way.
  const double d7 = 7 / std::numbers::sqrt2, d6 = 6 / std::numbers::sqrt2, d10 = 10 / std::numbers::sqrt2;
  const double d19 = 19 / std::numbers::sqrt2;
  constexpr std::uint8_t C = TransformHandle::kCorner, E = TransformHandle::kEdge, R = TransformHandle::kRotation;
  struct Case {
    const char* what;
    double side;
    double x, y;
    TransformHandle want;
    bool line = false;
  };
  // The 20-point box shows the corner's reach shrinking inside small boxes: 6 in is already the
  // edge, about 4 in is still the corner. The two rows at 2 % share a relative position, but on
  // the 1000-point side the corner is 20 away and the edge handle doesn't reach that far along, so
  // nothing is hit.
  const Case cases[] = {
      {"7 from a corner, outside", 100, -d7, -d7, {C, 0}},
      {"7 from a corner, inside", 100, d7, d7, {C, 0}},
      {"bottom-right corner", 100, 103, 102, {C, 2}},
      {"small box, 6 inside a corner", 20, d6, d6, {E, 0}},
      {"small box, 4 inside a corner", 20, 2.8, 2.8, {C, 0}},
      {"3 from the middle of the top edge", 100, 50, -3, {E, 0}},
      {"3 from the right edge", 100, 103, 50, {E, 1}},
      {"top edge at 2 %, corner in reach", 100, 2, -3, {C, 0}},
      {"top edge at 2 %, nothing in reach", 1000, 20, -3, {}},
      {"10 out along the diagonal", 100, -d10, -d10, {R, 0}},
      {"10 out of the bottom-left corner", 100, -d10, 100 + d10, {R, 3}},
      {"10 in along the diagonal", 100, d10, d10, {}},
      {"19 out along the diagonal", 100, -d19, -d19, {}},
      {"line: its end", 100, 103, 0, {C, 1}, true},
      {"line: no edge handles", 100, 50, 3, {}, true},
      {"line: rotation zone", 100, -d10, -d10, {R, 0}, true},
  };
  for (double zoom : {1.0, 4.0}) {
    for (const Case& c : cases) {
      // A line's box has no height, so corners 0 and 3 coincide, as do 1 and 2. The expected
      // handles show that the lower index wins.
      const double s = c.side / zoom, h = c.line ? 0 : s;
      const std::array<geom::Point, 4> box{geom::Point{0, 0}, {s, 0}, {s, h}, {0, h}};
      // Dividing by the zoom turns screen points into page units: at zoom 4 the 100-point box is
      // 25 units wide, and the expected handle stays the same.
      EXPECT_EQ(transform_handle_hit(box, c.x / zoom, c.y / zoom, zoom, c.line), c.want)
          << c.what << " at zoom " << zoom;
    }
  }
}

TEST(TransformBox, HandleAnglesFollowTheBox) {
  const std::array<geom::Point, 4> level{geom::Point{0, 0}, {100, 0}, {100, 100}, {0, 100}};
  // The diagonal from corner 0 to corner 2 runs at 45. The right edge runs at 90 and its resize
  // direction is 90 further, at 180. The last kind measures from the centre (50, 50) to the
  // corner, which gives −135.
  EXPECT_EQ(handle_angle(level, 0, 0), (Cursor{Cursor::Resize{45}}));
  EXPECT_EQ(handle_angle(level, 1, 1), (Cursor{Cursor::Resize{180}}));
  EXPECT_EQ(handle_angle(level, 2, 0), (Cursor{Cursor::Rotate{-135}}));
  // The same square turned by 30 degrees must add 30 to each angle: 45 becomes 75 for the corner,
  // and the top edge's 90 becomes 120.
  TransformBox box{{std::cos(std::numbers::pi / 6), std::sin(std::numbers::pi / 6)},
                   {-std::sin(std::numbers::pi / 6), std::cos(std::numbers::pi / 6)}, {0, 0}, 100, 100};
  const auto turned_corner = std::get<Cursor::Resize>(handle_angle(box.corners(), 0, 0).value);
  EXPECT_NEAR(turned_corner.angle, 75, 1e-9);
  const auto turned_edge = std::get<Cursor::Resize>(handle_angle(box.corners(), 1, 0).value);
  EXPECT_NEAR(turned_edge.angle, 120, 1e-9);
}

TEST(TransformBox, ResizeAxis) {
  constexpr std::uint8_t C = TransformHandle::kCorner, E = TransformHandle::kEdge;
  struct Case {
    const char* what;
    std::uint8_t kind, index;
    double px, py, w, h;
    bool keep, centre;
    ResizedBox want;
  };
  // For corner 1 kept in proportion the scales are 1.2 across and 0.8 down; 1.2 wins, so the
  // height becomes 60 about the fixed bottom-left corner and the top moves to −10. The left edge
  // dragged past the right side keeps x0 = 130 above x1 = 100, since the sides are not swapped. A
  // height of 0 has no proportion to keep and follows the pointer freely.
  const Case cases[] = {
      {"corner 2", C, 2, 150, 80, 100, 50, false, false, {0, 0, 150, 80}},
      {"corner 2 kept in proportion", C, 2, 150, 80, 100, 50, true, false, {0, 0, 160, 80}},
      {"corner 2 from the centre", C, 2, 150, 80, 100, 50, false, true, {-50, -30, 150, 80}},
      {"corner 2 kept from the centre", C, 2, 150, 80, 100, 50, true, true, {-60, -30, 160, 80}},
      {"corner 0", C, 0, -10, -20, 100, 50, false, false, {-10, -20, 100, 50}},
      {"corner 1 kept", C, 1, 120, 10, 100, 50, true, false, {0, -10, 120, 50}},
      {"corner 3", C, 3, 10, 60, 100, 50, false, false, {10, 0, 100, 60}},
      {"left edge past the right side", E, 3, 130, 25, 100, 50, false, false, {130, 0, 100, 50}},
      {"top edge", E, 0, 40, -10, 100, 50, false, false, {0, -10, 100, 50}},
      {"bottom edge kept grows about its centre line", E, 2, 40, 100, 100, 50, true, false, {-50, 0, 150, 100}},
      {"right edge kept", E, 1, 150, 0, 100, 50, true, false, {0, -12.5, 150, 62.5}},
      {"right edge from the centre", E, 1, 150, 0, 100, 50, false, true, {-50, 0, 150, 50}},
      {"height 0 kept", C, 2, 150, 10, 100, 0, true, false, {0, 0, 150, 10}},
      {"rotation zone", 2, 0, 150, 10, 100, 50, true, false, {0, 0, 100, 50}},
  };
  for (const Case& c : cases) {
    const ResizedBox got = resize_axis(c.kind, c.index, c.px, c.py, c.w, c.h, c.keep, c.centre);
    EXPECT_NEAR(got.x0, c.want.x0, 1e-9) << c.what;
    EXPECT_NEAR(got.y0, c.want.y0, 1e-9) << c.what;
    EXPECT_NEAR(got.x1, c.want.x1, 1e-9) << c.what;
    EXPECT_NEAR(got.y1, c.want.y1, 1e-9) << c.what;
  }
}

TEST(TransformBox, FindHandle) {
  doc::testing::TestDoc t;
  const NodeId rect = t.add(NodeType::Rectangle, t.page, 0, 0, 100, 60);
  t.edit(rect).cold_mut().corners.radii = {12.34, 0, 0, 0};
  const auto hint = find_handle(t.doc, rect, 0, 0, 1);
  ASSERT_TRUE(hint);
  EXPECT_EQ(hint->handle, (ShapeHandle{ShapeHandle::Radius{0}}));
  // The value is rounded to one decimal, while the position checked below keeps the unrounded
  // 12.34.
  EXPECT_DOUBLE_EQ(hint->value, 12.3);
  EXPECT_NEAR(hint->at.x, 12.34, 1e-9);
  EXPECT_NEAR(hint->at.y, 12.34, 1e-9);
  EXPECT_EQ(find_handle(t.doc, rect, 1, 0, 1), std::nullopt);
  EXPECT_EQ(find_handle(t.doc, rect, 0, 0, 0.1), std::nullopt);  // too small on screen
  const NodeId polygon = t.add(NodeType::Polygon, t.page, 0, 0, 100, 100);
  // The polygon offers a radius handle for corner 0 but none for corner 2.
  EXPECT_TRUE(find_handle(t.doc, polygon, 0, 0, 1));
  EXPECT_EQ(find_handle(t.doc, polygon, 0, 2, 1), std::nullopt);
  const NodeId star = t.add(NodeType::Star, t.page, 0, 0, 100, 100);
  t.edit(star).as<doc::NodeKind::Star>()->inner_ratio = 0.382;
  // The corner number 7 is ignored for the ratio handle, and the stored 0.382 is reported as a
  // percentage.
  const auto ratio = find_handle(t.doc, star, 1, 7, 1);
  ASSERT_TRUE(ratio);
  EXPECT_DOUBLE_EQ(ratio->value, 38.2);
}

}  // namespace
}  // namespace sketvane::engine
