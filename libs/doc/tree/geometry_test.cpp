/*
 * Exercises transforms, boxes, paint extents and placement on small documents whose expected
 * numbers can be worked out by hand. Most tests build a tree through the fixture, edit a node and
 * ask again, so the checks within a test depend on the edits before them and must stay in order.
 * The outset tests use loose nodes, since those results need no document. Missing ids, singular
 * transforms and overflowing numbers are covered beside the ordinary cases.
 */
#include "doc/tree/geometry.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "doc/tree/document_test_fixture.hpp"

namespace sketvane::doc {
namespace {

using geom::Bounds;
using geom::Transform;
using testing::TestDoc;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

void expect_near(const std::optional<Bounds>& got, const Bounds& want) {
  // A fatal assertion returns from this helper only, so the calling test goes on after a missing
  // box.
  ASSERT_TRUE(got.has_value());
  EXPECT_NEAR(got->x0, want.x0, 1e-9);
  EXPECT_NEAR(got->y0, want.y0, 1e-9);
  EXPECT_NEAR(got->x1, want.x1, 1e-9);
  EXPECT_NEAR(got->y1, want.y1, 1e-9);
}

Paint visible_stroke() { return solid_paint({0, 0, 0, 1}); }

TEST(Transforms, WorldAndFrameRelative) {
  TestDoc t;
  const NodeId frame = t.add(NodeType::Frame, 1, 100, 0, 500, 500);
  const NodeId group = t.add(NodeType::Group, frame, 10, 0);
  const NodeId rect = t.add(NodeType::Rectangle, group, 1, 2);
  t.edit(1).transform = {2, 0, 0, 2, 1000, 1000};  // a page's own transform never counts
  // The offsets add up along the chain: 100 + 10 + 1 = 111 across and 0 + 0 + 2 = 2 down.
  EXPECT_EQ(world_transform(t.doc, rect), (Transform{1, 0, 0, 1, 111, 2}));
  // The group's offset counts but the frame's does not, giving 10 + 1 = 11 across.
  EXPECT_EQ(frame_relative_transform(t.doc, rect), (Transform{1, 0, 0, 1, 11, 2}));
  EXPECT_EQ(world_transform(t.doc, 1), Transform{});
  EXPECT_EQ(world_transform(t.doc, 999), Transform{});
  EXPECT_EQ(frame_relative_transform(t.doc, 999), Transform{});
  const NodeId g1 = t.add(NodeType::Group, 1, 5, 0);
  const NodeId g2 = t.add(NodeType::BooleanOp, g1, 0, 7);
  const NodeId r2 = t.add(NodeType::Rectangle, g2, 1, 1);
  // Both the group and the boolean group are passed through up to the page: 5 + 0 + 1 = 6 across
  // and 0 + 7 + 1 = 8 down.
  EXPECT_EQ(frame_relative_transform(t.doc, r2), (Transform{1, 0, 0, 1, 6, 8}));
}

TEST(Bounds, WorldBounds) {
  TestDoc t;
  EXPECT_EQ(world_bounds(t.doc, 1), std::nullopt);
  const NodeId a = t.add(NodeType::Rectangle, 1, 10, 20, 100, 50);
  expect_near(world_bounds(t.doc, a), {10, 20, 110, 70});
  // A quarter turn sends (x, y) to (10 - y, 20 + x), so the 100 by 50 box becomes 50 wide and 100
  // high, from (-40, 20) to (10, 120).
  t.edit(a).transform = {0, 1, -1, 0, 10, 20};
  expect_near(world_bounds(t.doc, a), {-40, 20, 10, 120});
  const NodeId line = t.add(NodeType::Line, 1, 0, 0, 100, 0);
  // A box of no height is still a box, not a missing one.
  expect_near(world_bounds(t.doc, line), {0, 0, 100, 0});
  expect_near(world_bounds(t.doc, 1), {-40, 0, 100, 120});
  // An unknown id is passed over and does not spoil the union of the others.
  expect_near(nodes_bounds(t.doc, std::vector<NodeId>{line, 999}), {0, 0, 100, 0});
  EXPECT_EQ(nodes_bounds(t.doc, {}), std::nullopt);
  EXPECT_EQ(children_bounds(t.doc, line), std::nullopt);
}

TEST(Bounds, StrokeOutset) {
  struct Case {
    const char* what;
    NodeType type;
    StrokeAlign align;
    double weight;
    bool stroke_visible;
    StrokeCap cap_end;
    double want;
  };
  // A centred stroke reaches half its weight past the box, so 4 gives 2, while an inside one
  // reaches nothing. Line ends and star points reach further than the plain half weight.
  const Case cases[] = {
      {"outside", NodeType::Rectangle, StrokeAlign::Outside, 4, true, StrokeCap::None, 4},
      {"center", NodeType::Rectangle, StrokeAlign::Center, 4, true, StrokeCap::None, 2},
      {"inside", NodeType::Rectangle, StrokeAlign::Inside, 4, true, StrokeCap::None, 0},
      {"hidden stroke", NodeType::Rectangle, StrokeAlign::Outside, 4, false, StrokeCap::None, 0},
      {"zero weight", NodeType::Rectangle, StrokeAlign::Outside, 0, true, StrokeCap::None, 0},
      {"arrow line", NodeType::Line, StrokeAlign::Center, 2, true, StrokeCap::TriangleArrow, 3 * 2 * 4},
      {"round cap line", NodeType::Line, StrokeAlign::Center, 2, true, StrokeCap::Round, 2 * 4},
      {"star miter", NodeType::Star, StrokeAlign::Center, 2, true, StrokeCap::None, 1 * 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Node n = Node::make(1, NodeKind::of_type(c.type), "n", 10, 10);
    Paint p = visible_stroke();
    p.visible = c.stroke_visible;
    n.strokes = {p};
    n.stroke.mut().align = c.align;
    n.stroke.mut().weight = c.weight;
    n.stroke.mut().cap_end = c.cap_end;
    EXPECT_DOUBLE_EQ(stroke_outset(n), c.want);
  }
  Node sides = Node::make(1, NodeKind::of_type(NodeType::Frame), "f", 10, 10);
  sides.strokes = {visible_stroke()};
  sides.stroke.mut().align = StrokeAlign::Outside;
  // The widest side decides the result, here 7, and the single weight is not used.
  sides.stroke.mut().sides = std::array<double, 4>{1, 7, 2, 3};
  sides.stroke.mut().brush = Brush{};
  sides.stroke.mut().brush->scatter = 1;
  EXPECT_DOUBLE_EQ(stroke_outset(sides), 7);  // a brush does not widen per-side strokes
  // Without per-side widths the brush counts again: a scatter of 1 makes the factor 1 + 2 * 1 = 3.
  sides.stroke.mut().sides.reset();
  sides.stroke.mut().weight = 2;
  EXPECT_DOUBLE_EQ(stroke_outset(sides), 2 * 3);
  sides.stroke.mut().brush.reset();
  sides.stroke.mut().width_profile = WidthProfile{};
  // The first point's wider side gives 1 * 1.5 and the second gives 2, so the larger factor, 2,
  // multiplies the weight of 2.
  sides.stroke.mut().width_profile->points = {{0, 1, 0.5}, {1, 2, 0}};
  EXPECT_DOUBLE_EQ(stroke_outset(sides), 2 * 2);
}

TEST(Bounds, TextAllowance) {
  Node n = Node::make(1, NodeKind::of_type(NodeType::Text), "t", 10, 10);
  auto& text = *n.as<NodeKind::Text>();
  // A text without characters paints nothing and needs no allowance.
  EXPECT_EQ(stroke_outset(n), 0);
  text.characters = "one line";
  text.style.font_size = 20;
  // One line allows 1.5 times the font size; trimming to the cap height then adds half a font size
  // more, from 30 to 40.
  EXPECT_DOUBLE_EQ(stroke_outset(n), 30);
  text.leading_trim = LeadingTrim::CapHeight;
  EXPECT_DOUBLE_EQ(stroke_outset(n), 40);
  text.leading_trim = LeadingTrim::None;
  text.characters = "a\nb\n";
  // Two line breaks double the allowance of a single line from 30 to 60.
  EXPECT_DOUBLE_EQ(stroke_outset(n), 60);
  text.style.font_size = 1e9;
  text.characters = "x";
  // The font size is limited before use: 7500 is 1.5 times 5000, not 1.5 times 1e9.
  EXPECT_DOUBLE_EQ(stroke_outset(n), 7500);
}

TEST(Bounds, EffectsAndOutsets) {
  TestDoc t;
  const NodeId r = t.add(NodeType::Rectangle, 1, 0, 0, 100, 100);
  DropShadow shadow;
  shadow.offset = {0, 10};
  shadow.radius = 4;
  shadow.spread = 0;
  t.edit(r).cold_mut().effects = {Effect{shadow}};
  // The blur of 4 reaches 6 on each side and the offset moves the shadow down by 10, so the bottom
  // lies at 100 + 6 + 10. The shadow's top would be at 4, so the layer's own top edge at 0 stays.
  expect_near(render_bounds(t.doc, r), {-6, 0, 106, 116});
  // One number serves all sides, so it must cover the furthest one: 6 + 10 = 16.
  EXPECT_DOUBLE_EQ(paint_outset(t.get(r)), 16);

  Node star = Node::make(2, NodeKind::of_type(NodeType::Star), "s", 10, 10);
  // Each side now gets 6 for the blur, 2 for the spread and 3 * 2 more for the star's shape, 14 in
  // all. The offset then shifts the vertical range to -4 and 34.
  shadow.spread = 2;
  star.cold_mut().effects = {Effect{shadow}};
  // Non-box shapes add three times the spread.
  expect_near(effect_bounds(star, {0, 0, 10, 10}), {-14, -4, 24, 34});
  Effect hidden{shadow};
  hidden.visible = false;
  star.cold_mut().effects = {hidden};
  expect_near(effect_bounds(star, {0, 0, 10, 10}), {0, 0, 10, 10});

  LayerBlur blur;
  // The radius is held to 10000 before it is multiplied by 1.5, which gives the 15000 below.
  blur.radius = 20000;
  Node blurred = Node::make(3, NodeKind::of_type(NodeType::Frame), "f", 10, 10);
  blurred.cold_mut().effects = {Effect{blur}};
  expect_near(effect_bounds(blurred, {0, 0, 10, 10}), {-15000, -15000, 15010, 15010});

  BackgroundBlur big, negative;
  big.radius = 20000;
  negative.radius = -5;
  // A background blur reads exactly its radius, held between 0 and 10000.
  EXPECT_EQ(effect_outset(Effect{big}), 10000);
  EXPECT_EQ(effect_outset(Effect{negative}), 0);
  Effect glass{Glass{}};
  EXPECT_NEAR(effect_outset(glass), 4 + 0.8 * 20 * 1.125 / 1.5, 1e-12);
  glass.visible = false;
  EXPECT_EQ(effect_outset(glass), 0);
  Glass odd;
  // Values that are not numbers must leave the reach at the same 16 as the default glass, since
  // one NaN would otherwise spoil every box built from it.
  odd.frost = kNaN;
  odd.dispersion = kNaN;
  EXPECT_NEAR(effect_outset(Effect{odd}), 4 + 0.8 * 20 * 1.125 / 1.5, 1e-12);
}

TEST(Bounds, RenderBoundsClipMasksAndGroups) {
  TestDoc t;
  const NodeId frame = t.add(NodeType::Frame, 1, 0, 0, 100, 100);
  const NodeId out = t.add(NodeType::Rectangle, frame, 150, 0, 10, 10);
  // The child at x = 150 is clipped away, so only the frame's own box is left.
  expect_near(render_bounds(t.doc, frame), {0, 0, 100, 100});
  t.edit(frame).clip = false;
  expect_near(render_bounds(t.doc, frame), {0, 0, 160, 100});
  t.edit(out).visible = false;
  expect_near(render_bounds(t.doc, frame), {0, 0, 100, 100});

  const NodeId section = t.add(NodeType::Section, 1, 0, 0, 10, 10);
  // A section's clip flag has no effect on the extent: the child reaching 60 still counts.
  t.edit(section).clip = true;
  t.add(NodeType::Rectangle, section, 50, 50, 10, 10);
  expect_near(render_bounds(t.doc, section), {0, 0, 60, 60});

  const NodeId group = t.add(NodeType::Group, 1, 0, 0, 500, 500);
  const NodeId mask = t.add(NodeType::Rectangle, group, 0, 0, 50, 50);
  t.add(NodeType::Rectangle, group, -75, -75, 200, 200);
  // The mask cuts the sibling, which runs from -75 to 125, down to 0 to 50. The group's own 500 by
  // 500 frame does not count while its children show something.
  t.edit(mask).is_mask = true;
  expect_near(render_bounds(t.doc, group), {0, 0, 50, 50});
  // At x = 1000 the mask no longer overlaps its sibling, which ends at 125.
  t.edit(mask).transform.e = 1000;
  // The run shows nothing, so only the group's own frame is left.
  expect_near(render_bounds(t.doc, group), {0, 0, 500, 500});
  // A hidden mask masks nothing and adds nothing, so the sibling shows in full.
  t.edit(mask).visible = false;
  expect_near(render_bounds(t.doc, group), {-75, -75, 125, 125});

  const NodeId boolean = t.add(NodeType::BooleanOp, 1, 0, 0, 10, 10);
  t.add(NodeType::Rectangle, boolean, 20, 0, 10, 10);
  // Unlike a group, a boolean group adds its own box to that of its children: 0 to 10 joined with
  // 20 to 30.
  expect_near(render_bounds(t.doc, boolean), {0, 0, 30, 10});
  EXPECT_EQ(render_bounds(t.doc, 999), std::nullopt);
}

TEST(Bounds, MaskGroups) {
  TestDoc t;
  const NodeId g = t.add(NodeType::Group, 1);
  const NodeId a = t.add(NodeType::Rectangle, g);
  const NodeId m = t.add(NodeType::Rectangle, g);
  t.add(NodeType::Rectangle, g);
  const NodeId m2 = t.add(NodeType::Rectangle, g);
  t.add(NodeType::Rectangle, g);
  (void)a;
  t.edit(m).is_mask = true;
  t.edit(m2).is_mask = true;
  t.edit(m2).visible = false;
  using Runs = std::vector<PaintRun>;
  // The visible mask at index 1 takes the sibling after it into its run. The hidden one at index 3
  // ends that run but starts none, so it and the last child stand alone.
  EXPECT_EQ(mask_groups(t.doc, t.get(g)), (Runs{{0, 1}, {1, 3}, {3, 4}, {4, 5}}));
  t.edit(g).layout = AutoLayout{};
  t.edit(g).layout.mut()->reverse_z = true;
  // Reversing turns the order of the runs around but leaves each run whole, so the mask stays with
  // what it masks.
  EXPECT_EQ(mask_groups(t.doc, t.get(g)), (Runs{{4, 5}, {3, 4}, {1, 3}, {0, 1}}));
}

TEST(Placement, FitToChildrenAndSetWorldTransform) {
  TestDoc t;
  const NodeId group = t.add(NodeType::Group, 1, 0, 0, 100, 100);
  const NodeId child = t.add(NodeType::Rectangle, group, 30, 40, 10, 10);
  ASSERT_TRUE(fit_to_children(t.doc, group));
  EXPECT_EQ(t.get(group).transform, (Transform{1, 0, 0, 1, 30, 40}));
  EXPECT_EQ(t.get(group).width, 10);
  EXPECT_EQ(t.get(group).height, 10);
  // The group took over the child's offset, so the child moves to the origin and its page position
  // stays (30, 40).
  EXPECT_EQ(t.get(child).transform, (Transform{1, 0, 0, 1, 0, 0}));
  const NodeId hidden = t.add(NodeType::Rectangle, group, 20, 0, 5, 5);
  t.edit(hidden).visible = false;
  ASSERT_TRUE(fit_to_children(t.doc, group));
  // Hidden children count in the fit: the visible one spans 0 to 10 and the hidden one 20 to 25.
  EXPECT_EQ(t.get(group).width, 25);
  EXPECT_EQ(fit_to_children(t.doc, 999).error().fmt(), "no such node 999");

  ASSERT_TRUE(set_world_transform(t.doc, child, {1, 0, 0, 1, 500, 600}));
  EXPECT_EQ(world_transform(t.doc, child), (Transform{1, 0, 0, 1, 500, 600}));
  EXPECT_EQ(set_world_transform(t.doc, 999, {}).error().fmt(), "no such node 999");
  // A transform of all zeros cannot be inverted, so no local transform can reach the wanted page
  // position. The call still succeeds and the child stays as it was.
  t.edit(group).transform = {0, 0, 0, 0, 0, 0};
  const Transform before = t.get(child).transform;
  ASSERT_TRUE(set_world_transform(t.doc, child, {1, 0, 0, 1, 1, 1}));
  EXPECT_EQ(t.get(child).transform, before);
}

// Children placed far apart with finite numbers can span more than a double
// holds; the group must not take an infinite size or lose its children's
// placement.
TEST(Placement, FitToChildrenKeepsNumbersFinite) {
  TestDoc t;
  const NodeId group = t.add(NodeType::Group, 1, 0, 0, 100, 100);
  // From -1.5e308 to 1.5e308 is 3e308, more than the largest double of about 1.8e308, so the width
  // would become infinite.
  const NodeId left = t.add(NodeType::Rectangle, group, -1.5e308, 0, 10, 10);
  const NodeId right = t.add(NodeType::Rectangle, group, 1.5e308, 0, 10, 10);
  // Drops the changes recorded while building the tree, so the last check sees only what the fit
  // itself changed.
  t.doc.take_changed();
  const Node group_before = t.get(group);
  ASSERT_TRUE(fit_to_children(t.doc, group));
  EXPECT_EQ(t.get(group), group_before);
  EXPECT_EQ(t.get(left).transform, (Transform{1, 0, 0, 1, -1.5e308, 0}));
  EXPECT_EQ(t.get(right).transform, (Transform{1, 0, 0, 1, 1.5e308, 0}));
  EXPECT_TRUE(t.doc.changed.empty());
}

TEST(Placement, SetWorldTransformKeepsNumbersFinite) {
  TestDoc t;
  const NodeId tiny = t.add(NodeType::Group, 1, 0, 0, 10, 10);
  t.edit(tiny).transform = {1e-150, 0, 0, 1e-150, 0, 0};
  const NodeId child = t.add(NodeType::Rectangle, tiny, 3, 4, 10, 10);
  // The local offset would be 1e200 / 1e-150 = 1e350, which overflows, so the child must keep its
  // old transform.
  ASSERT_TRUE(set_world_transform(t.doc, child, {1, 0, 0, 1, 1e200, 0}));
  EXPECT_EQ(t.get(child).transform, (Transform{1, 0, 0, 1, 3, 4}));
  // The same tiny parent works when the result is finite: 5e-150 / 1e-150 = 5.
  ASSERT_TRUE(set_world_transform(t.doc, child, {1e-150, 0, 0, 1e-150, 5e-150, 0}));
  EXPECT_EQ(t.get(child).transform.e, 5);
}

TEST(Placement, FramesInReadingOrder) {
  TestDoc t;
  const NodeId low = t.add(NodeType::Frame, 1, 0, 100);
  const NodeId right = t.add(NodeType::Frame, 1, 200, 0);
  const NodeId first = t.add(NodeType::Frame, 1, 0, 0);
  const NodeId section = t.add(NodeType::Section, 1, 0, 0, 1000, 1000);
  const NodeId inside = t.add(NodeType::Component, section, 50, 50);
  const NodeId group = t.add(NodeType::Group, 1);
  t.add(NodeType::Frame, group, 1, 1);
  // Rows come first, so the component at y = 50 precedes the frame at y = 100. The section is
  // replaced by what it holds, and the frame inside the group is not listed.
  EXPECT_EQ(frames_in_order(t.doc, 1), (std::vector<NodeId>{first, right, inside, low}));
  EXPECT_TRUE(frames_in_order(t.doc, 999).empty());
}

}  // namespace
}  // namespace sketvane::doc
