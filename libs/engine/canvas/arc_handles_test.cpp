/*
 * Checks handle placement, dragging and the written arguments against points worked out by hand.
 * Most cases use a 100 by 100 ellipse at the page origin, with centre (50, 50) and radius 50, so
 * angle θ lies at (50 + 50·cos θ, 50 + 50·sin θ) and 270° is the point (50, 0). Drags pass the
 * pressed arc separately from the stored one, as the functions under test require.
 */
#include "engine/canvas/arc_handles.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "base/json/writer.hpp"
#include "doc/tree/tree.hpp"

namespace sketvane::engine {
namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kDeg = kPi / 180;

// One ellipse on a page at (0, 0) with the given size and arc.
struct OneEllipse {
  doc::Document document{"Arcs"};
  NodeId id = 0;
  // Angles are in radians, so the tests multiply by kDeg; the defaults give a whole ellipse
  // without a hole.
  OneEllipse(double width, double height, double start = 0, double sweep = 2 * kPi, double inner = 0) {
    id = doc::insert_new_node(document, 1, doc::NodeKind{doc::NodeKind::Ellipse{start, sweep, inner}}, "E", 0, 0,
                              width, height)
             .value();
  }
  std::vector<NodeId> ids() const { return {id}; }
};

void expect_near(geom::Point got, geom::Point want) {
  // A tolerance is needed because the cosine of 270° in floating point is not exactly 0.
  EXPECT_NEAR(got.x, want.x, 1e-9);
  EXPECT_NEAR(got.y, want.y, 1e-9);
}

TEST(ArcHandles, ShownFromFortyScreenPointsUp) {
  // The shorter side decides: 39 page units at zoom 1 is below 40, although the width is 100.
  EXPECT_FALSE(arc_handles(OneEllipse(100, 39).document, OneEllipse(100, 39).ids(), 1).has_value());
  const OneEllipse tall(100, 40);
  EXPECT_TRUE(arc_handles(tall.document, tall.ids(), 1).has_value());
  EXPECT_FALSE(arc_handles(tall.document, tall.ids(), 0.99).has_value()) << "39.6 points on the screen";
  EXPECT_FALSE(arc_handles(tall.document, tall.ids(), 0).has_value());
  // The ids are counted, not compared, so the same ellipse given twice is refused.
  EXPECT_FALSE(arc_handles(tall.document, std::vector<NodeId>{tall.id, tall.id}, 1).has_value());
  OneEllipse hidden(100, 100);
  hidden.document.get_node_mut(hidden.id)->visible = false;
  EXPECT_FALSE(arc_handles(hidden.document, hidden.ids(), 1).has_value());
  OneEllipse locked(100, 100);
  locked.document.get_node_mut(locked.id)->locked = true;
  EXPECT_FALSE(arc_handles(locked.document, locked.ids(), 1).has_value());
}

// Which handles a full ellipse, a ring and an arc show, and where: on the
// outline 10 screen points inside, the ratio handle on the hole's outline.
TEST(ArcHandles, WhichHandlesAndWhere) {
  const OneEllipse full(100, 100);
  const auto plain = arc_handles(full.document, full.ids(), 1);
  ASSERT_TRUE(plain);
  // A full sweep from 0° ends at (100, 50) again, and the pull of 10 brings the handle to x = 90.
  expect_near(plain->sweep, {90, 50});
  EXPECT_FALSE(plain->start.has_value());
  EXPECT_FALSE(plain->ratio.has_value());
  const auto zoomed_out = arc_handles(full.document, full.ids(), 0.5);
  ASSERT_TRUE(zoomed_out);
  // At zoom 0.5, 10 screen points are 20 page units, still under the half-way limit of 25.
  expect_near(zoomed_out->sweep, {80, 50});
  const auto zoomed_in = arc_handles(full.document, full.ids(), 8);
  ASSERT_TRUE(zoomed_in);
  // 10 / 8 = 1.25 page units inside the outline.
  expect_near(zoomed_in->sweep, {98.75, 50});

  const OneEllipse ring(100, 100, 0, 2 * kPi, 0.5);
  const auto with_ratio = arc_handles(ring.document, ring.ids(), 1);
  ASSERT_TRUE(with_ratio && with_ratio->ratio);
  EXPECT_FALSE(with_ratio->start.has_value());
  // Half of the full sweep is 180°, and the hole's radius is 0.5 · 50 = 25, so x = 50 − 25.
  expect_near(*with_ratio->ratio, {25, 50});

  const OneEllipse arc(100, 100, 0, 270 * kDeg);
  const auto all = arc_handles(arc.document, arc.ids(), 1);
  ASSERT_TRUE(all && all->start && all->ratio);
  // The end at 270° is (50, 0), moved 10 down towards the centre.
  expect_near(all->sweep, {50, 10});
  expect_near(*all->start, {90, 50});
  expect_near(*all->ratio, {50, 50});  // no hole: the centre
  // The passed arc replaces the stored 270° one: its middle is 90° and the hole's radius 25, which
  // gives (50, 75). The zoom of -1 must not make the call fail.
  const auto position = arc_handle_position(arc.document, arc.id, ArcHandle::Ratio, {0, kPi, 0.5}, -1);
  ASSERT_TRUE(position);
  expect_near(*position, {50, 75});
}

TEST(ArcHandles, DraggingTheSweepClosesTheEllipseNearTheStart) {
  const OneEllipse arc(100, 100, 0, 270 * kDeg);
  const ArcValues pressed{0, 270 * kDeg, 0};
  const double a = -0.02;  // one page unit before the start
  // The pointer reads as about 358.9°, more than half a turn, and the gap to the start is about 1
  // screen point, within the limit of 6.
  const auto closed =
      arc_handle_drag(arc.document, arc.id, ArcHandle::Sweep, pressed, 50 + 50 * std::cos(a), 50 + 50 * std::sin(a),
                      false, 1);
  ASSERT_TRUE(closed);
  EXPECT_DOUBLE_EQ(closed->sweep, 2 * kPi);
  // Further away it stays an arc, the sweep nearer to the one at the press.
  const auto open = arc_handle_drag(arc.document, arc.id, ArcHandle::Sweep, pressed, 50, 0, false, 1);
  ASSERT_TRUE(open);
  // The pointer at (50, 0) could mean 270° or -90°; the pressed sweep selects 270°. The gap to the
  // start is about 70.7, too wide to close.
  EXPECT_NEAR(open->sweep, 270 * kDeg, 1e-9);
  // 100° is 170° from the pressed sweep and the other candidate, -260°, is 190° away on the 4π
  // circle, so 100° is kept. 100 / 15 rounds to 7 steps, or 105°.
  const auto snapped = arc_handle_drag(arc.document, arc.id, ArcHandle::Sweep, pressed, 50 + 50 * std::cos(100 * kDeg),
                                       50 + 50 * std::sin(100 * kDeg), true, 1);
  ASSERT_TRUE(snapped);
  EXPECT_NEAR(snapped->sweep, 105 * kDeg, 1e-9);
  EXPECT_EQ(snapped->start, 0);
}

TEST(ArcHandles, DraggingTheRatioAndTheStart) {
  const OneEllipse full(100, 100);
  const ArcValues whole{0, 2 * kPi, 0};
  const auto outer = arc_handle_drag(full.document, full.id, ArcHandle::Ratio, whole, 100, 50, false, 1);
  ASSERT_TRUE(outer);
  // The pointer is on the outline, where the plain ratio would be 1.
  EXPECT_DOUBLE_EQ(outer->ratio, 0.99);
  const auto snapped = arc_handle_drag(full.document, full.id, ArcHandle::Ratio, whole, 71.5, 50, true, 1);
  ASSERT_TRUE(snapped);
  // 71.5 / 50 − 1 = 0.43, which is 8.6 steps of 0.05 and rounds to 9.
  EXPECT_NEAR(snapped->ratio, 0.45, 1e-12);
  EXPECT_EQ(snapped->sweep, 2 * kPi) << "a full ellipse stays whole";

  // A 90° arc with the ratio dragged to the opposite side turns inside out.
  const OneEllipse quarter(100, 100, 0, 90 * kDeg);
  const ArcValues q{0, 90 * kDeg, 0};
  // The pointer is at 180°, beyond the 90° sweep, and 25 points from the centre, so the flip
  // applies and the ratio is 25 / 50.
  const auto flipped = arc_handle_drag(quarter.document, quarter.id, ArcHandle::Ratio, q, 25, 50, false, 1);
  ASSERT_TRUE(flipped);
  EXPECT_NEAR(flipped->start, 90 * kDeg, 1e-12);
  EXPECT_NEAR(flipped->sweep, 270 * kDeg, 1e-12);
  EXPECT_NEAR(flipped->ratio, 0.5, 1e-12);
  // Within 7 screen points of the centre the arc stays as it is.
  const auto still = arc_handle_drag(quarter.document, quarter.id, ArcHandle::Ratio, q, 47, 50, false, 1);
  ASSERT_TRUE(still);
  // Only the flip is held back 3 points from the centre; the ratio still follows the pointer.
  EXPECT_EQ(still->sweep, 90 * kDeg);

  const auto start = arc_handle_drag(quarter.document, quarter.id, ArcHandle::Start, q,
                                     50 + 50 * std::cos(-16 * kDeg), 50 + 50 * std::sin(-16 * kDeg), true, 1);
  ASSERT_TRUE(start);
  // -16° rounds to -15°, and a full turn is added.
  EXPECT_NEAR(start->start, 345 * kDeg, 1e-12) << "snapped to 15° and brought into [0, 2π)";
  // An id without an ellipse yields no frame, and so no drag.
  EXPECT_FALSE(arc_handle_drag(quarter.document, 999, ArcHandle::Start, q, 0, 0, false, 1).has_value());
}

TEST(ArcHandles, FrameAndNodeSetArguments) {
  // Each stored value is out of bounds in its own way: a start that is not a number, a sweep of 10
  // radians, above 2π, and a ratio above 1.
  OneEllipse odd(100, 100, std::nan(""), 10, 3);
  const auto f = ellipse_arc_frame(odd.document, odd.id);
  ASSERT_TRUE(f);
  EXPECT_EQ(f->start, 0);
  EXPECT_EQ(f->sweep, 2 * kPi);
  EXPECT_EQ(f->ratio, 1);
  EXPECT_FALSE(ellipse_arc_frame(OneEllipse(0, 10).document, 2).has_value());
  // The determinant is 0, so there is no inverse to map a pointer back with.
  odd.document.get_node_mut(odd.id)->transform = geom::Transform{0, 0, 0, 0, 0, 0};
  EXPECT_FALSE(ellipse_arc_frame(odd.document, odd.id).has_value());
  const base::json::Value args = arc_node_set_args({kPi / 2, 1.5 * kPi, 0.5});
  EXPECT_EQ(args.find("arcInner")->as_f64(), 0.5);
  EXPECT_NEAR(args.find("arcStart")->as_f64(), 90, 1e-12);
  EXPECT_NEAR(args.find("arcSweep")->as_f64(), 270, 1e-12);
  // One value that is not finite becomes null by itself, while the others are still written as
  // numbers.
  EXPECT_EQ(base::json::to_string(arc_node_set_args({std::nan(""), 0, 0})),
            R"({"arcInner":0.0,"arcStart":null,"arcSweep":0.0})");
}

}  // namespace
}  // namespace sketvane::engine
