/*
 * Checks the player math against values worked out by hand, on plain numbers and on small
 * documents built with Proto. Document tests change one property at a time and measure again, so
 * the order of the statements within a test matters. Exact comparison is used where the code
 * returns a bound or a simple sum, and a tolerance where exponentials, divisions or float
 * fractions are involved.
 */
#include "ui/present/player_math.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "ui/present/present_test_support.hpp"

namespace sketvane::ui {
namespace {

using testing::Proto;
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(PlayerMath, FlingStepsSettleAtTheEnds) {
  // dt 0 is one substep of length 0: nothing moves.
  EXPECT_EQ(fling_step(50, 100, 200, 0, 4, true).position, 50);
  // dt 2 counts as 1 second: with decay 4 a velocity of 1000 travels
  // (1 - e^-4) * 250 and keeps e^-4 of its speed.
  const FlingStep one = fling_step(0, 1000, 1000, 2, 4, true);
  // The second is split into 64 substeps, whose factors multiply to e^-4 apart from rounding,
  // hence the tolerance. The position is about 245.4.
  EXPECT_NEAR(one.position, (1 - std::exp(-4.0)) * 250, 1e-9);
  EXPECT_NEAR(one.velocity, 1000 * std::exp(-4.0), 1e-9);
  // About 18.3 units per second remain, above the resting limit of 6.
  EXPECT_FALSE(one.settled);
  // Ten beyond the end with no speed: the spring brings it back and it
  // settles on the end.
  FlingStep s{110, 0, false};
  // The frame limit turns a spring that does not settle into a failed check instead of an endless
  // loop.
  int frames = 0;
  while (!s.settled && frames++ < 1000) s = fling_step(s.position, s.velocity, 100, 1.0 / 60, 4, true);
  EXPECT_TRUE(s.settled);
  EXPECT_EQ(s.position, 100);
  // Exactly 0, because snapping to the end discards the small speed that is left.
  EXPECT_EQ(s.velocity, 0);
  // Without bounce a fast fling stops exactly on the end.
  const FlingStep stop = fling_step(90, 5000, 100, 0.1, 4, false);
  // The first of 24 substeps would already travel about 20.7 units, past the 10 that remain; the
  // later ones start on the end with no speed.
  EXPECT_EQ(stop.position, 100);
  EXPECT_EQ(stop.velocity, 0);
  // Bad input settles within the range.
  EXPECT_EQ(fling_step(kNaN, 1, 100, 0.1, 4, true), (FlingStep{0, 0, true}));
  // An empty range and, on the next line, a decay of 0 both take the early return, which limits
  // the position to the range: 0 here, 100 there.
  EXPECT_EQ(fling_step(150, 1, 0, 0.1, 4, true), (FlingStep{0, 0, true}));
  EXPECT_EQ(fling_step(150, 1, 100, 0.1, 0, true), (FlingStep{100, 0, true}));
}

TEST(PlayerMath, RubberBandAndClamp) {
  EXPECT_EQ(rubber_band(-50, 0, 100), 0) << "no range: no overscroll";
  EXPECT_EQ(rubber_band(40, 100, 100), 40);
  // The overshoot equals the visible length, so the divisor is 0.55 + 1 and about 35.5 units show.
  EXPECT_NEAR(rubber_band(-100, 100, 100), -(1 - 1 / 1.55) * 100, 1e-12);
  EXPECT_NEAR(rubber_band(200, 100, 100), 100 + (1 - 1 / 1.55) * 100, 1e-12);
  EXPECT_LT(rubber_band(1e9, 100, 100), 200) << "never more than one visible length";
  // An infinite offset is treated as invalid and gives 0, not the far limit.
  EXPECT_EQ(rubber_band(kInf, 100, 100), 0);
  EXPECT_EQ(clamp_offset({500, -3}, {200, 10}), (ScrollPair{200, 0}));
  // Each axis is judged alone: x fails on its offset, y on its range.
  EXPECT_EQ(clamp_offset({kNaN, 5}, {200, kInf}), (ScrollPair{0, 0}));
  EXPECT_EQ(clamp_offset({5, 5}, {-1, 10}), (ScrollPair{0, 5}));
}

TEST(PlayerMath, ScrollRangeCountsVisibleScrollingChildren) {
  Proto p;
  const NodeId f = p.frame("List", 0, 0, 100, 200);
  p.rect(f, "Inside", 0, 0, 50, 50);
  EXPECT_EQ(scroll_range(p.d, f, std::nullopt), (ScrollPair{0, 0})) << "overflow none";
  p.scrolls(f, doc::Overflow::Both);
  EXPECT_EQ(scroll_range(p.d, f, std::nullopt), (ScrollPair{0, 0})) << "everything inside";
  const NodeId tall = p.rect(f, "Tall", 0, 100, 150, 700);
  // Tall ends at x = 150 and y = 800; less the frame's 100 by 200, that leaves 50 and 600.
  EXPECT_EQ(scroll_range(p.d, f, std::nullopt), (ScrollPair{50, 600}));
  // Placed far below on purpose: if it were counted, the vertical range would be 5010 - 200 =
  // 4810.
  const NodeId fixed = p.rect(f, "Fixed", 0, 5000, 10, 10);
  p.node(fixed).rare_mut().scroll_position = doc::ScrollPosition::Fixed;
  EXPECT_EQ(scroll_range(p.d, f, std::nullopt), (ScrollPair{50, 600})) << "a fixed child adds nothing";
  p.node(tall).visible = false;
  EXPECT_EQ(scroll_range(p.d, f, std::nullopt), (ScrollPair{0, 0})) << "a hidden child adds nothing";
  p.node(tall).visible = true;
  p.scrolls(f, doc::Overflow::Vertical);
  // The content still ends at 800, but the visible height is now 100 instead of 200. The 50 units
  // of horizontal excess drop out, because only vertical overflow is allowed.
  EXPECT_EQ(scroll_range(p.d, f, ScrollPair{100, 100}), (ScrollPair{0, 700})) << "measured with a viewport";
  EXPECT_EQ(scroll_range(p.d, 9999, std::nullopt), (ScrollPair{0, 0}));
}

TEST(PlayerMath, ScrollOffsetsMoveScrollingFixedAndStickyChildren) {
  Proto p;
  const NodeId f = p.frame("List", 0, 0, 100, 200);
  const NodeId row = p.rect(f, "Row", 0, 300, 100, 20);
  const NodeId bar = p.rect(f, "Bar", 0, 0, 100, 20);
  const NodeId header = p.rect(f, "Header", 0, 100, 100, 20);
  p.node(bar).rare_mut().scroll_position = doc::ScrollPosition::Fixed;
  p.node(header).rare_mut().scroll_position = doc::ScrollPosition::Sticky;
  // At 150 the offset is beyond the header's starting 100, so the header may move by only 100
  // while the row moves by the full offset.
  const doc::Document far = apply_scroll_offsets(p.d, {{f, {0, 150}}});
  EXPECT_EQ(far.node(row)->transform.f, 150);
  EXPECT_EQ(far.node(bar)->transform.f, 0);
  EXPECT_EQ(far.node(header)->transform.f, 0) << "stops at the top edge";
  const doc::Document near = apply_scroll_offsets(p.d, {{f, {0, 50}}});
  // With an offset of 50 the header has not reached the edge yet and moves like any other child.
  EXPECT_EQ(near.node(header)->transform.f, 50);
  EXPECT_EQ(p.d.node(row)->transform.f, 300) << "the given document is untouched";
}

TEST(PlayerMath, FitAndRaiseFixedChildren) {
  Proto p;
  const NodeId f = p.frame("Screen", 0, 0, 400, 1000);
  const NodeId content = p.rect(f, "Content", 0, 0, 400, 900);
  const NodeId tab = p.rect(f, "Tabs", 0, 950, 400, 50);
  // Added after the fixed child, so that raising has an order to change.
  const NodeId later = p.rect(f, "Later", 0, 10, 10, 10);
  p.node(tab).rare_mut().scroll_position = doc::ScrollPosition::Fixed;
  p.node(tab).constraints.vertical = doc::VConstraint::Bottom;
  doc::Document d = p.d;
  fit_frame_to_viewport(d, f, 400, 800);
  EXPECT_EQ(d.node(f)->height, 800);
  // The frame loses 200 units of height and the bottom constraint passes all of them on: 950 -
  // 200.
  EXPECT_EQ(d.node(tab)->transform.f, 750) << "keeps its place at the bottom edge";
  EXPECT_EQ(d.node(content)->transform.f, 0);
  raise_fixed_children(d);
  EXPECT_EQ(std::vector<NodeId>(d.node(f)->children.begin(), d.node(f)->children.end()),
            (std::vector<NodeId>{content, later, tab}));
  // Holding the record from before lets the check tell an untouched node from one rewritten with
  // the same order.
  const doc::NodeRef before = *d.node_ref(f);
  raise_fixed_children(d);
  EXPECT_TRUE(d.node_ref(f)->same_record(before)) << "already last: untouched";
}

TEST(PlayerMath, TransitionPlacementsFollowTheTable) {
  struct Row {
    std::uint8_t kind, direction;
    double p;
    TransitionPlacement want;
  };
  // Expected values are listed as out x, out y, out opacity, in x, in y, in opacity, departing on
  // top. The progress of 1.5 in the second row checks that a fade is limited to 1.
  const Row rows[] = {
      {0, 0, 0.5, {0, 0, 0, 0, 0, 1, false}},
      {1, 0, 1.5, {0, 0, 1, 0, 0, 1, false}},
      {2, 0, 0.25, {0, 0, 1, 0, 0, 0.25f, false}},
      {3, 1, 0.25, {0, 0, 1, -0.75f, 0, 1, false}},
      {4, 3, 0.25, {0, 0.25f, 1, 0, 0, 1, true}},
      {5, 0, 0.5, {-0.5f, 0, 1, 0.5f, 0, 1, false}},
      {6, 2, 0.5, {0, -0.15f, 1, 0, 0.5f, 1, false}},
      {7, 1, 0.5, {0.5f, 0, 1, -0.15f, 0, 1, true}},
  };
  for (const Row& r : rows) {
    const TransitionPlacement got = transition_offsets(r.kind, r.direction, r.p);
    // The kind is converted to int because an 8-bit value would print as a character.
    EXPECT_FLOAT_EQ(got.out_x, r.want.out_x) << int(r.kind);
    EXPECT_FLOAT_EQ(got.out_y, r.want.out_y) << int(r.kind);
    EXPECT_FLOAT_EQ(got.out_opacity, r.want.out_opacity) << int(r.kind);
    EXPECT_FLOAT_EQ(got.in_x, r.want.in_x) << int(r.kind);
    EXPECT_FLOAT_EQ(got.in_y, r.want.in_y) << int(r.kind);
    EXPECT_FLOAT_EQ(got.in_opacity, r.want.in_opacity) << int(r.kind);
    EXPECT_EQ(got.outgoing_on_top, r.want.outgoing_on_top) << int(r.kind);
  }
}

TEST(PlayerMath, SettingsViewportAndNamePaths) {
  Proto p;
  const NodeId f = p.frame("Home", 0, 0, 393, 2000);
  const NodeId card = p.frame("Card", 0, 0, 100, 100, f);
  const NodeId label = p.rect(card, "Label", 0, 0, 10, 10);
  EXPECT_EQ(page_prototype_settings(p.d, label).device, "None");
  EXPECT_EQ(frame_viewport_size(p.d, f), std::nullopt) << "no device";
  p.device("iPhone 16");
  EXPECT_EQ(page_prototype_settings(p.d, label).device, "iPhone 16");
  EXPECT_EQ(frame_viewport_size(p.d, f), (ScrollPair{393, 852}));
  p.device("iPhone 16", "", true);
  // The width is limited by the frame's own 393, the height by the turned screen's 393.
  EXPECT_EQ(frame_viewport_size(p.d, f), (ScrollPair{393, 393})) << "turned: the screen is 852 x 393";
  p.device("Desktop", "", true);
  EXPECT_EQ(frame_viewport_size(p.d, f), (ScrollPair{393, 1024})) << "a desktop does not turn";
  Proto lone;
  doc::Node orphan = doc::Node::make(500, doc::NodeKind::Frame{}, "Orphan", 1, 1);
  // The node has no parent, so the walk up ends without meeting a page.
  lone.d.put_node(doc::NodeRef(orphan), false);
  EXPECT_EQ(page_prototype_settings(lone.d, 500), doc::PrototypeSettings{}) << "on no page: the defaults";

  EXPECT_EQ(layer_name_path(p.d, f, label), std::string("Card\x1fLabel"));
  EXPECT_EQ(layer_name_path(p.d, f, card), std::string("Card"));
  // The layer itself gives an empty path, which is a found result and differs from none.
  EXPECT_EQ(layer_name_path(p.d, f, f), std::string());
  // Walking up from the frame never meets the card, so the walk runs out of parents.
  EXPECT_EQ(layer_name_path(p.d, card, f), std::nullopt) << "not below the ancestor";
}

}  // namespace
}  // namespace sketvane::ui
