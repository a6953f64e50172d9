/*
 * Checks how one layer's size and position are written, then how a size change travels down a
 * layer tree. The single-layer cases also look at sharing: whether a layer that should stay
 * untouched still has the same record, or the same kind data, as a copy of the document taken
 * before the call. The tree cases keep one order: build the layers, write the new size straight
 * into the top one, then hand the walk the old size, because it takes the change as current size
 * minus old.
 */
#include "pathops/resize.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "pathops/auto_layout_test_fixture.hpp"

namespace sketvane::pathops {
namespace {

using doc::HConstraint;
using doc::VConstraint;
using testing::LayoutDoc;
using testing::NodeId;
using testing::NodeType;

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

TEST(SetNodeSize, KeepsSizesFiniteAndNonNegative) {
  struct Case {
    double w, h, want_w, want_h;
  };
  // The two axes are judged apart when a value is unusable: {inf, 30} keeps the width 10 and still
  // takes the height 30, while {nan, -inf} keeps both. The width 10 + 1e-12 is within kSizeEpsilon
  // of the old one and the height is equal, so nothing is written and the width stays exactly 10.
  for (const Case& c : std::vector<Case>{
           {-5, 30, 0, 30}, {inf, 30, 10, 30}, {nan, -inf, 10, 20}, {10 + 1e-12, 20, 10, 20}, {0, 0, 0, 0}}) {
    LayoutDoc t;
    const NodeId r = t.rect(t.page, 10, 20);
    // The check on `changed` below relies on the set no longer holding the layer from when it was
    // made.
    t.doc.take_changed();
    set_node_size(t.doc, r, c.w, c.h);
    EXPECT_EQ(t.w(r), c.want_w) << c.w;
    EXPECT_EQ(t.h(r), c.want_h) << c.h;
    // Recorded exactly when the size changed: a layer that keeps its size
    // keeps sharing its record.
    const bool resized = c.want_w != 10 || c.want_h != 20;
    EXPECT_EQ(t.doc.changed.contains(r), resized) << c.w << " " << c.h;
  }
  LayoutDoc t;
  set_node_size(t.doc, 999, 1, 1);  // no such layer: nothing happens
  EXPECT_FALSE(t.doc.changed.contains(999));
}

TEST(SetNodeSize, ScalesTheGeometryInTheBox) {
  struct Case {
    double w0, w, want_x, want_ta_x;
  };
  // Going from 10 to 20 gives the factor 2, so x 10 becomes 20 and the tangent 2 becomes 4. An old
  // width of 0 has no ratio to take; the factor is then 1 and the points keep their x, although
  // the width still becomes 10.
  for (const Case& c : std::vector<Case>{{10, 20, 20, 4}, {0, 10, 10, 2}}) {
    LayoutDoc t;
    const NodeId v = t.add(NodeType::Vector, t.page, 0, 0, c.w0, 20);
    auto& net = t.edit(v).as<doc::NodeKind::Vector>()->network;
    net.vertices.assign(2, doc::Vertex{});
    net.vertices[0].x = 10;
    net.vertices[0].y = 20;
    // The radius is a length without an axis, and the write leaves it alone even when both factors
    // differ from 1.
    net.vertices[0].radius = 3;
    net.segments = {doc::Segment{0, 1, {2, 4}, {-2, -4}}};
    set_node_size(t.doc, v, c.w, 40);
    const auto& out = t.get(v).as<doc::NodeKind::Vector>()->network;
    EXPECT_EQ(out.vertices[0].x, c.want_x);
    EXPECT_EQ(out.vertices[0].y, 40);
    EXPECT_EQ(out.vertices[0].radius, 3);
    EXPECT_EQ(out.segments[0].ta.x, c.want_ta_x);
    EXPECT_EQ(out.segments[0].ta.y, 8);
    EXPECT_EQ(out.segments[0].tb.x, -c.want_ta_x);
  }

  LayoutDoc t;
  const NodeId text = t.text(t.page, "on a path", doc::TextAutoResize::None);
  t.edit(text).width = 50;
  t.edit(text).height = 50;
  doc::TextPath path{"M0 0 L50 25", 0, false};
  t.edit(text).as<doc::NodeKind::Text>()->path = path;
  set_node_size(t.doc, text, 100, 25);
  // The local copy is scaled by the expected factors, 100 / 50 = 2 and 25 / 50 = 0.5, to give the
  // path to compare with.
  path.scale(2, 0.5);
  EXPECT_EQ(t.get(text).as<doc::NodeKind::Text>()->path, path);
}

// A size writes the kind data only where it holds geometry to scale: a
// text without a path and a vector without a network keep sharing theirs
// with the document before, which a copy of a text's style would not.
TEST(SetNodeSize, KindDataIsTakenOnlyWhenItHoldsGeometry) {
  enum class Layer { Text, TextOnPath, EmptyVector, Vector, Rectangle };
  struct Case {
    Layer layer;
    bool shares;
  };
  for (const Case& c : std::vector<Case>{{Layer::Text, true},
                                         {Layer::TextOnPath, false},
                                         {Layer::EmptyVector, true},
                                         {Layer::Vector, false},
                                         {Layer::Rectangle, true}}) {
    LayoutDoc t;
    NodeId id = 0;
    switch (c.layer) {
      case Layer::Text:
      case Layer::TextOnPath:
        id = t.text(t.page, "Label", doc::TextAutoResize::None);
        t.edit(id).width = 50;
        t.edit(id).height = 20;
        if (c.layer == Layer::TextOnPath) t.edit(id).as<doc::NodeKind::Text>()->path = doc::TextPath{"M0 0 L50 20", 0, false};
        break;
      case Layer::EmptyVector:
      case Layer::Vector:
        id = t.add(NodeType::Vector, t.page, 0, 0, 50, 20);
        t.edit(id).as<doc::NodeKind::Vector>()->network.segments.clear();
        if (c.layer == Layer::Vector) {
          const std::vector<geom::Point> points{{0, 0}, {50, 20}};
          t.edit(id).as<doc::NodeKind::Vector>()->network = doc::VectorNetwork::from_points(points, false);
        }
        break;
      case Layer::Rectangle: id = t.rect(t.page, 50, 20); break;
    }
    // The copy shares its records with t.doc until one side writes, which is what makes
    // same_record below tell a taken block from an untouched one.
    const doc::Document before = t.doc;
    // Both axes change, from 50 by 20 to 100 by 10, so the layer's record is written in each case
    // and only the kind data may still be shared.
    ASSERT_NE(set_node_size(t.doc, id, 100, 10), nullptr);
    const int layer = static_cast<int>(c.layer);
    EXPECT_EQ(t.w(id), 100) << layer;
    EXPECT_EQ(t.get(id).kind.same_record(before.node(id)->kind), c.shares) << layer;
    EXPECT_EQ(t.get(id).kind.type(), before.node(id)->kind.type()) << layer;
  }
}

TEST(SetNodePosition, PutsTheRotatedBoxCornerOnThePoint) {
  LayoutDoc t;
  const NodeId r = t.rect(t.page, 30, 10);
  // This linear part sends (x, y) to (-y, x), so the 30 by 10 box covers x from -10 to 0 and y
  // from 0 to 30. Landing its corner on (5, 7) therefore takes the translation (15, 7), not (5,
  // 7).
  t.edit(r).transform = {0, 1, -1, 0, 100, 100};  // a quarter turn
  set_node_position(t.doc, r, 5, 7);
  const geom::Bounds box = full_box(t.get(r));
  EXPECT_EQ(box.x0, 5);
  EXPECT_EQ(box.y0, 7);
  EXPECT_EQ(box.width(), 10);
  EXPECT_EQ(box.height(), 30);
}

TEST(SetNodePosition, WritesOnlyALayerThatMoves) {
  struct Case {
    double e0, x, y;
    bool moves;
  };
  for (const Case& c : std::vector<Case>{{4, 4, 6, false},
                                         {4, 4, 6.5, true},
                                         {0.0, -0.0, 6, true},  // a sign is a change
                                         {-0.0, -0.0, 6, false},
                                         // a place that is not a number keeps the old one
                                         {4, nan, 6, false}}) {
    LayoutDoc t;
    const NodeId r = t.rect(t.page, 30, 10);
    t.edit(r).transform.e = c.e0;
    t.edit(r).transform.f = 6;
    t.doc.take_changed();
    const doc::Document before = t.doc;
    set_node_position(t.doc, r, c.x, c.y);
    EXPECT_EQ(t.doc.changed.contains(r), c.moves) << c.e0 << " to " << c.x << ", " << c.y;
    EXPECT_EQ(t.doc.node_ref(r)->same_record(*before.node_ref(r)), !c.moves) << c.e0 << " to " << c.x;
    // EXPECT_EQ on the values would accept 0 for -0, so the sign bit is compared by itself.
    EXPECT_EQ(std::signbit(t.x(r)), std::signbit(c.x)) << c.e0 << " to " << c.x;
  }
}

TEST(BoxScaleFactors, FollowTheAxesOfTheBox) {
  struct Case {
    double a, b, c, d, sx, sy, want_w, want_h;
  };
  const double r = std::sqrt(0.5);
  // Each factor is the stretch along one of the box's own axes. After a quarter turn the width
  // runs along the parent's y and takes 3, the height takes 2. On the diagonal both get sqrt(0.5 *
  // 4 + 0.5 * 1) = sqrt(2.5).
  for (const Case& k : std::vector<Case>{
           {1, 0, 0, 1, 2, 3, 2, 3},
           {0, 1, -1, 0, 2, 3, 3, 2},
           {-1, 0, 0, 1, 2, 3, 2, 3},            // flipped
           {0, 0, 0, 0, 2, 3, 2, 3},             // degenerate axes: the given factors
           {r, r, -r, r, 2, 1, std::sqrt(2.5), std::sqrt(2.5)},
       }) {
    const BoxFactors f = box_scale_factors(k.a, k.b, k.c, k.d, k.sx, k.sy);
    EXPECT_NEAR(f.width, k.want_w, 1e-12);
    EXPECT_NEAR(f.height, k.want_h, 1e-12);
  }
}

TEST(ResizeNodeTree, ChildrenFollowTheirConstraints) {
  struct Case {
    std::string name;
    double new_w, new_h;
    HConstraint h;
    VConstraint v;
    bool turned;
    geom::Bounds want;
  };
  // The child starts at 10 to 30 on both axes. At 150 by 140 the frame has grown by 50 and 40:
  // right moves x to 60 to 80, stretch moves only the far edge to 80, and centre shifts by half,
  // 25 and 20. At 200 by 50 the factors are 2 and 0.5.
  const std::vector<Case> cases = {
      {"left, top", 150, 140, HConstraint::Left, VConstraint::Top, false, {10, 10, 30, 30}},
      {"right, bottom", 150, 140, HConstraint::Right, VConstraint::Bottom, false, {60, 50, 80, 70}},
      {"stretch", 150, 140, HConstraint::LeftRight, VConstraint::TopBottom, false, {10, 10, 80, 70}},
      {"centre", 150, 140, HConstraint::Center, VConstraint::Center, false, {35, 30, 55, 50}},
      {"scale", 200, 50, HConstraint::Scale, VConstraint::Scale, false, {20, 5, 60, 15}},
      // A quarter-turned child stretched across the screen grows its height.
      {"turned stretch", 150, 100, HConstraint::LeftRight, VConstraint::Top, true, {10, 10, 80, 30}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LayoutDoc t;
    const NodeId f = t.add(NodeType::Frame, t.page, 0, 0, 100, 100);
    const NodeId r = t.add(NodeType::Rectangle, f, 10, 10, 20, 20);
    if (c.turned) t.edit(r).transform = {0, 1, -1, 0, 30, 10};
    t.edit(r).constraints = {c.h, c.v};
    t.edit(f).width = c.new_w;
    t.edit(f).height = c.new_h;
    ASSERT_TRUE(resize_node_tree(t.doc, f, 100, 100).has_value());
    EXPECT_EQ(full_box(t.get(r)), c.want);
    if (c.turned) {
      // The box on screen widens from 20 to 70, a factor of 3.5, which lands on the child's height
      // because that side lies along the parent's x.
      EXPECT_EQ(t.w(r), 20);
      EXPECT_EQ(t.h(r), 70);
    }
  }
}

TEST(ResizeNodeTree, AutoLayoutFramesMoveOnlyAbsoluteChildren) {
  LayoutDoc t;
  const NodeId f = t.frame(t.page, doc::LayoutMode::Horizontal, 100, 100);
  const NodeId flow = t.add(NodeType::Rectangle, f, 10, 10, 20, 20);
  const NodeId pinned = t.add(NodeType::Rectangle, f, 10, 10, 20, 20);
  t.child(pinned).absolute = true;
  for (NodeId id : {flow, pinned}) t.edit(id).constraints.horizontal = HConstraint::Right;
  // Both children ask for Right and would move by 50; only the absolute one does, from 10 to 60,
  // since the flow places the other.
  t.edit(f).width = 150;
  ASSERT_TRUE(resize_node_tree(t.doc, f, 100, 100).has_value());
  EXPECT_EQ(t.x(flow), 10);
  EXPECT_EQ(t.x(pinned), 60);
}

TEST(ResizeNodeTree, GroupsScaleOnlyInsideAResizedFrame) {
  LayoutDoc t;
  const NodeId f = t.add(NodeType::Frame, t.page, 0, 0, 100, 100);
  const NodeId g = t.add(NodeType::Group, f, 0, 0, 50, 50);
  t.edit(g).constraints.horizontal = HConstraint::Scale;
  const NodeId r = t.add(NodeType::Rectangle, g, 10, 10, 20, 20);

  // Resizing the group itself passes nothing on.
  t.edit(g).width = 80;
  // The walk turns back at a group given as its starting layer, even though its width did change.
  ASSERT_TRUE(resize_node_tree(t.doc, g, 50, 50).has_value());
  EXPECT_EQ(t.w(r), 20);
  // Put back so that the group enters the next walk at its old width and is scaled from 50 to 100.
  t.edit(g).width = 50;

  t.edit(f).width = 200;
  ASSERT_TRUE(resize_node_tree(t.doc, f, 100, 100).has_value());
  EXPECT_EQ(t.w(g), 100);
  EXPECT_EQ(t.w(r), 40);
  EXPECT_EQ(t.x(r), 20);  // its centre 20 scaled about the group's origin
  EXPECT_EQ(t.h(r), 20);
}

TEST(ResizeNodeTree, NestedFramesApplyTheirOwnConstraints) {
  LayoutDoc t;
  const NodeId outer = t.add(NodeType::Frame, t.page, 0, 0, 100, 100);
  const NodeId inner = t.add(NodeType::Frame, outer, 0, 0, 100, 100);
  t.edit(inner).constraints.horizontal = HConstraint::LeftRight;
  const NodeId r = t.add(NodeType::Rectangle, inner, 80, 0, 20, 20);
  t.edit(r).constraints.horizontal = HConstraint::Right;
  t.edit(outer).width = 200;
  // The inner frame grows by 100 and is then walked with its own old size, so its child moves by
  // that same 100, from 80 to 180.
  ASSERT_TRUE(resize_node_tree(t.doc, outer, 100, 100).has_value());
  EXPECT_EQ(t.w(inner), 200);
  EXPECT_EQ(t.x(r), 180);
}

TEST(ResizeNodeTree, VeryDeepNestingResizesEveryLevel) {
  LayoutDoc t;
  const NodeId top = t.add(NodeType::Frame, t.page, 0, 0, 100, 100);
  NodeId parent = top;
  // A level is opened only when its parent's walk resized it, so the innermost width of 130 shows
  // that the change got through the whole chain. The walk keeps its levels in a vector, not on the
  // call stack.
  for (int i = 0; i < 5000; ++i) {
    parent = t.add(NodeType::Frame, parent, 0, 0, 100, 100);
    t.edit(parent).constraints.horizontal = HConstraint::LeftRight;
  }
  t.edit(top).width = 130;
  ASSERT_TRUE(resize_node_tree(t.doc, top, 100, 100).has_value());
  EXPECT_EQ(t.w(parent), 130);
}

TEST(ResizeNodeTree, ChildListThatLeadsBackIsAnErrorNotAHang) {
  LayoutDoc t;
  const NodeId a = t.add(NodeType::Frame, t.page, 0, 0, 100, 100);
  const NodeId b = t.add(NodeType::Frame, a, 0, 0, 100, 100);
  t.edit(b).constraints.horizontal = HConstraint::LeftRight;
  // Needed for the loop to be noticed: a child whose size stays is not entered, so `a` must be
  // stretched again, as a child of `b`, for the walk to meet it while it is still on the path.
  t.edit(a).constraints.horizontal = HConstraint::LeftRight;
  t.edit(b).children.push_back(a);
  t.edit(a).width = 150;
  auto r = resize_node_tree(t.doc, a, 100, 100);
  ASSERT_FALSE(r.has_value());
  EXPECT_NE(r.error().message.find(std::to_string(a)), std::string::npos) << r.error().message;
  // `b` was resized before the walk met `a` again, and an error does not undo it.
  EXPECT_EQ(t.w(b), 150);
}

}  // namespace
}  // namespace sketvane::pathops
