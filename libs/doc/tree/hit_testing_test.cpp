#include "doc/tree/hit_testing.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <limits>
#include <optional>
#include <string>

#include "doc/tree/geometry_outline.hpp"
#include "geom/segment.hpp"

#include "doc/tree/document_test_fixture.hpp"

namespace sketvane::doc {
namespace {

using testing::TestDoc;
using Ids = std::vector<NodeId>;
using Hit = std::optional<NodeId>;

Paint black() { return solid_paint({0, 0, 0, 1}); }

// The reach of a rectangle, whose box is found without making its outline
// when its corners are square, is the one its outline's box gives: sizes
// of every sign, of no area, not finite, square and rounded corners, with
// and without a stroke.
TEST(HitReach, RectangleBoxIsItsOutlinesBox) {
  constexpr double nan = std::numeric_limits<double>::quiet_NaN();
  constexpr double inf = std::numeric_limits<double>::infinity();
  struct Case {
    double w, h;
    std::array<double, 4> radii;
    double weight;
  };
  const Case cases[] = {
      {100, 50, {0, 0, 0, 0}, 0},    {100, 50, {0, 0, 0, 0}, 6},  {100, 0, {0, 0, 0, 0}, 2},
      {0, 50, {0, 0, 0, 0}, 0},      {0, 0, {0, 0, 0, 0}, 4},     {-10, 30, {0, 0, 0, 0}, 0},
      {-10, -30, {0, 0, 0, 0}, 0},   {nan, 30, {0, 0, 0, 0}, 0},  {40, inf, {0, 0, 0, 0}, 0},
      {100, 50, {-0.0, 0, 0, 0}, 1}, {100, 50, {8, 0, 0, 0}, 1},  {100, 50, {-3, 0, 0, 0}, 0},
      {100, 50, {nan, 0, 0, 0}, 0},  {30, 30, {99, 99, 99, 99}, 2},
  };
  for (const Case& c : cases) {
    Node n = Node::make(1, NodeKind::of_type(NodeType::Rectangle), "R", 1, 1);
    n.width = c.w;
    n.height = c.h;
    n.cold_mut().corners.radii = c.radii;
    n.stroke.mut().weight = c.weight;
    // The reference: the box of the outline itself, grown by half the
    // stroke.
    HitReach want;
    if (const std::optional<geom::BezierPath> outline = shape_path(n)) {
      if (const std::optional<geom::Bounds> b = geom::path_bounding_box(*outline)) {
        const double by = std::max(c.weight / 2, 0.0);
        want = {HitReach::Kind::Box, {b->x0 - by, b->y0 - by, b->x1 + by, b->y1 + by}, true};
      }
    }
    const HitReach got = hit_reach(n);
    const std::string what = std::to_string(c.w) + " x " + std::to_string(c.h) + ", radius " +
                             std::to_string(c.radii[0]) + ", stroke " + std::to_string(c.weight);
    EXPECT_EQ(got.kind, want.kind) << what;
    EXPECT_EQ(got.grows, want.grows) << what;
    if (got.kind == HitReach::Kind::Box && want.kind == HitReach::Kind::Box) {
      EXPECT_EQ(got.box, want.box) << what;
    }
  }
}

TEST(HitNode, VisibilityLockAndModes) {
  TestDoc t;
  const NodeId r = t.add(NodeType::Rectangle, 1, 0, 0, 100, 100);
  t.edit(r).visible = false;
  struct Case {
    HitMode mode;
    geom::Point p;
    Hit want;
  };
  const Case cases[] = {
      {HitMode::Normal, {50, 50}, {}},
      {HitMode::Outline, {0.5, 50}, {}},
      {HitMode::OutlineHidden, {0.5, 50}, r},
      {HitMode::OutlineHidden, {50, 50}, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(hit_node(t.doc, r, c.p, 1, 0, {}, c.mode, false), c.want) << static_cast<int>(c.mode);
  }
  t.edit(r).visible = true;
  const NodeId locked = t.add(NodeType::Frame, 1, 200, 0, 100, 100);
  const NodeId inner = t.add(NodeType::Rectangle, locked, 0, 0, 100, 100);
  t.edit(locked).locked = true;
  EXPECT_EQ(hit_pick(t.doc, 1, {250, 50}, 0), std::nullopt);
  (void)inner;
  EXPECT_EQ(hit_node(t.doc, r, {50, 50}, 0, 513, {}, HitMode::Normal, false), std::nullopt);
  EXPECT_EQ(hit_node(t.doc, r, {50, 50}, 0, 512, {}, HitMode::Normal, false), r);
  EXPECT_FALSE(point_in_subtree(t.doc, t.get(r), {50, 50}, 512));
  EXPECT_TRUE(point_in_subtree(t.doc, t.get(r), {50, 50}, 511));
}

TEST(HitNode, FillsStrokesAndOutlines) {
  struct Case {
    const char* what;
    bool fill;
    bool stroke;
    double weight;
    geom::Point p;
    double tol;
    bool want;
  };
  const Case cases[] = {
      {"stroke only, middle", false, true, 1, {50, 50}, 0, false},
      {"stroke only, edge", false, true, 1, {0.2, 50}, 0, true},
      {"filled, middle", true, true, 1, {50, 50}, 0, true},
      {"nothing, middle", false, false, 1, {50, 50}, 0, true},
      {"no stroke, just outside", true, false, 1, {-0.4, 50}, 0, true},
      {"no stroke, outside the reach", true, false, 1, {-0.6, 50}, 0, false},
      {"tolerance reach", true, false, 1, {-2.5, 50}, 3, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestDoc t;
    const NodeId r = t.add(NodeType::Rectangle, 1, 0, 0, 100, 100);
    t.edit(r).fills = c.fill ? std::vector<Paint>{black()} : std::vector<Paint>{};
    t.edit(r).strokes = c.stroke ? std::vector<Paint>{black()} : std::vector<Paint>{};
    t.edit(r).stroke.mut().weight = c.weight;
    EXPECT_EQ(hit_pick(t.doc, 1, c.p, c.tol).has_value(), c.want);
  }
}

TEST(HitNode, KindsByTheirShape) {
  TestDoc t;
  const NodeId line = t.add(NodeType::Line, 1, 0, 0, 100, 0);
  t.edit(line).stroke.mut().weight = 10;
  const NodeId text = t.add(NodeType::Text, 1, 200, 0, 50, 20);
  t.edit(text).fills.mut().clear();
  const NodeId group = t.add(NodeType::Group, 1, 300, 0, 50, 50);
  struct Case {
    geom::Point p;
    Hit want;
  };
  for (const Case& c : {Case{{50, 4}, line}, Case{{50, 6}, {}}, Case{{210, 10}, text}, Case{{320, 20}, {}}}) {
    EXPECT_EQ(hit_pick(t.doc, 1, c.p, 0), c.want) << c.p.x << "," << c.p.y;
  }
  (void)group;
}

TEST(HitNode, StackingClippingAndMasks) {
  TestDoc t;
  const NodeId frame = t.add(NodeType::Frame, 1, 0, 0, 100, 100);
  const NodeId lower = t.add(NodeType::Rectangle, frame, 0, 0, 50, 50);
  const NodeId upper = t.add(NodeType::Rectangle, frame, 0, 0, 50, 50);
  EXPECT_EQ(hit_pick(t.doc, 1, {10, 10}, 0), upper);
  t.edit(frame).layout = AutoLayout{};
  t.edit(frame).layout.mut()->reverse_z = true;
  EXPECT_EQ(hit_pick(t.doc, 1, {10, 10}, 0), lower);
  t.edit(frame).layout.reset();

  const NodeId outside = t.add(NodeType::Rectangle, frame, 150, 0, 20, 20);
  EXPECT_EQ(hit_pick(t.doc, 1, {160, 10}, 0), std::nullopt);
  t.edit(frame).clip = false;
  EXPECT_EQ(hit_pick(t.doc, 1, {160, 10}, 0), outside);

  TestDoc m;
  const NodeId g = m.add(NodeType::Group, 1, 0, 0, 100, 100);
  const NodeId below = m.add(NodeType::Rectangle, g, 0, 0, 100, 100);
  const NodeId mask = m.add(NodeType::Rectangle, g, 0, 0, 20, 20);
  const NodeId shape = m.add(NodeType::Rectangle, g, 0, 0, 100, 100);
  m.edit(mask).is_mask = true;
  EXPECT_EQ(hit_pick(m.doc, 1, {50, 50}, 0), below);
  EXPECT_EQ(hit_pick(m.doc, 1, {10, 10}, 0), shape);
  m.edit(mask).visible = false;
  EXPECT_EQ(hit_pick(m.doc, 1, {50, 50}, 0), shape);
}

TEST(HitNode, BooleanOutlineAndHiddenSections) {
  TestDoc t;
  const NodeId boolean = t.add(NodeType::BooleanOp, 1, 0, 0, 100, 100);
  const NodeId operand = t.add(NodeType::Rectangle, boolean, 0, 0, 100, 100);
  t.edit(boolean).fills = {black()};
  BooleanOutline small = [](const Node&) {
    geom::BezierPath p;
    p.move_to({0, 0});
    p.line_to({10, 0});
    p.line_to({10, 10});
    p.line_to({0, 10});
    p.close_path();
    return std::optional<geom::BezierPath>(p);
  };
  EXPECT_EQ(hit_pick(t.doc, 1, {50, 50}, 0), operand);
  EXPECT_EQ(hit_pick(t.doc, 1, {50, 50}, 0, small), std::nullopt);
  EXPECT_EQ(hit_pick(t.doc, 1, {5, 5}, 0, small), operand);

  const NodeId section = t.add(NodeType::Section, 1, 200, 0, 100, 100);
  t.add(NodeType::Rectangle, section, 0, 0, 10, 10);
  t.edit(section).as<NodeKind::Section>()->contents_hidden = true;
  EXPECT_EQ(hit_pick(t.doc, 1, {205, 5}, 0), section);
  EXPECT_EQ(nodes_at_point(t.doc, 1, {205, 5}, 0), (std::vector<std::pair<NodeId, std::size_t>>{{section, 0}}));
}

TEST(HitNode, NodesAtPointAndBorders) {
  TestDoc t;
  const NodeId frame = t.add(NodeType::Frame, 1, 0, 0, 100, 100);
  const NodeId lower = t.add(NodeType::Rectangle, frame, 0, 0, 50, 50);
  const NodeId upper = t.add(NodeType::Rectangle, frame, 10, 10, 50, 50);
  EXPECT_EQ(nodes_at_point(t.doc, 1, {20, 20}, 0),
            (std::vector<std::pair<NodeId, std::size_t>>{{frame, 0}, {upper, 1}, {lower, 1}}));
  EXPECT_TRUE(near_box_border(t.doc, frame, 100, 100, {1, 50}, 2));
  EXPECT_FALSE(near_box_border(t.doc, frame, 100, 100, {50, 50}, 2));
  EXPECT_TRUE(near_box_border(t.doc, frame, 3, 100, {1.5, 50}, 2));
  const NodeId group = t.add(NodeType::Group, 1, 200, 0, 100, 100);
  t.add(NodeType::Rectangle, group, 0, 0, 1, 1);
  EXPECT_EQ(hit_node(t.doc, group, {201, 50}, 2, 0, {}, HitMode::Outline, true), group);
  EXPECT_EQ(hit_node(t.doc, group, {201, 50}, 2, 0, {}, HitMode::Outline, false), std::nullopt);
}

TEST(ClickSelection, Rules) {
  TestDoc t;
  const NodeId frame = t.add(NodeType::Frame, 1, 0, 0, 500, 500);
  const NodeId group = t.add(NodeType::Group, frame);
  const NodeId rect = t.add(NodeType::Rectangle, group);
  const NodeId sibling = t.add(NodeType::Rectangle, group);
  const NodeId direct = t.add(NodeType::Rectangle, frame);
  const NodeId section = t.add(NodeType::Section, 1);
  const NodeId in_section = t.add(NodeType::Frame, section);
  const NodeId deep_rect = t.add(NodeType::Rectangle, in_section);
  const NodeId loose = t.add(NodeType::Rectangle, 1);
  struct Case {
    NodeId hit;
    Ids selection;
    bool deep;
    NodeId want;
  };
  const Case cases[] = {
      {rect, {}, false, group},          {rect, {}, true, rect},
      {direct, {}, false, direct},       {deep_rect, {}, false, deep_rect},
      {frame, {}, false, frame},         {rect, {sibling}, false, rect},
      {in_section, {}, false, in_section}, {loose, {}, false, loose},
      {1, {}, false, 1},
  };
  for (const Case& c : cases) EXPECT_EQ(selectable_ancestor(t.doc, c.hit, c.selection, c.deep), c.want) << c.hit;
  EXPECT_EQ(click_step_into(t.doc, rect, Ids{group}), rect);
  EXPECT_EQ(click_step_into(t.doc, rect, Ids{frame}), group);
  EXPECT_EQ(click_step_into(t.doc, rect, Ids{rect}), rect);
  EXPECT_EQ(click_step_into(t.doc, rect, Ids{}), group);
}

TEST(Marquee, TouchingVisibleUnlockedLayers) {
  TestDoc t;
  const NodeId a = t.add(NodeType::Rectangle, 1, 0, 0, 10, 10);
  const NodeId hidden = t.add(NodeType::Rectangle, 1, 0, 0, 10, 10);
  const NodeId locked = t.add(NodeType::Rectangle, 1, 0, 0, 10, 10);
  const NodeId far = t.add(NodeType::Rectangle, 1, 100, 100, 10, 10);
  const NodeId group = t.add(NodeType::Group, 1, 0, 0, 50, 50);
  const NodeId g1 = t.add(NodeType::Rectangle, group, 5, 5, 5, 5);
  const NodeId g2 = t.add(NodeType::Rectangle, group, 40, 40, 5, 5);
  t.edit(hidden).visible = false;
  t.edit(locked).locked = true;
  (void)far;
  (void)g2;
  const geom::Bounds touch{10, 10, 20, 20};
  EXPECT_EQ(marquee_children(t.doc, 1, std::nullopt, touch), (Ids{a, group}));
  EXPECT_EQ(marquee_children(t.doc, 1, group, touch), (Ids{g1}));
  EXPECT_TRUE(marquee_children(t.doc, 1, NodeId{999}, touch).empty());
  Ids deep;
  marquee_deep(t.doc, 1, touch, 0, deep);
  EXPECT_EQ(deep, (Ids{a, g1}));
}

}  // namespace
}  // namespace sketvane::doc
