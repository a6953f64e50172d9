/*
 * Checks how two frames blend into one document at a progress t, and the pairing, transform and
 * paint helpers on their own. The tests build layers with a Proto fixture, call one function, and
 * look nodes up in the result by the ids of the destination frame, which the blended document
 * keeps. Expected numbers come from plain interpolation between the two ends, with t also taken
 * outside 0 to 1 to show which values may overshoot and which stop.
 */
#include "ui/present/smart_animate.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

#include "doc/tree/geometry.hpp"
#include "doc/tree/tree.hpp"
#include "ui/present/present_test_support.hpp"

namespace sketvane::ui {
namespace {

using namespace testing;

doc::Paint solid(float r, float g, float b) { return doc::solid_paint(doc::Color{r, g, b, 1}); }

// Fills the matrix directly, so x and y are the final translation and are not turned by the angle.
geom::Transform rotation(double degrees, double x, double y) {
  const double r = degrees * std::numbers::pi / 180;
  return {std::cos(r), std::sin(r), -std::sin(r), std::cos(r), x, y};
}

// Reads the turn back from the image of the x axis. The answer lies between -180 and 180, so a
// half turn may come out with either sign.
double angle_of(const geom::Transform& t) { return std::atan2(t.b, t.a) * 180 / std::numbers::pi; }

// Two frames on one page: A's layers "Box" (twice) and "Gone", B's "Box"
// (once, moved, resized, recoloured) and "New".
struct Pair : Proto {
  NodeId a = frame("A", 0, 0, 400, 400);
  NodeId b = frame("B", 1000, 0, 400, 400);
  NodeId box_a = rect(a, "Box", 10, 10, 100, 100);
  NodeId box_a2 = rect(a, "Box", 10, 200, 50, 50);
  NodeId gone = rect(a, "Gone", 300, 300, 20, 20);
  NodeId box_b = rect(b, "Box", 110, 210, 200, 100);
  NodeId fresh = rect(b, "New", 0, 0, 30, 30);
  // The two boxes differ in every blended property, so each has its own check value: a radius
  // going from 0 to 20 must read 10 halfway.
  Pair() {
    node(box_a).fills = {solid(1, 0, 0)};
    node(box_b).fills = {solid(0, 0, 1)};
    node(box_a).cold_mut().corners.radii = {0, 0, 0, 0};
    node(box_b).cold_mut().corners.radii = {20, 20, 20, 20};
  }
};

TEST(SmartAnimate, LayersPairByNamePathInDocumentOrder) {
  Pair p;
  const auto pairs = match_layers(p.d, p.a, p.d, p.b);
  ASSERT_EQ(pairs.size(), 2u);
  // The frames themselves make the first pair although their names differ; names matter only for
  // the layers below them.
  EXPECT_EQ(pairs[0], (std::pair{p.a, p.b}));
  EXPECT_EQ(pairs[1], (std::pair{p.box_a, p.box_b})) << "the first Box of A pairs; the second fades out";
}

TEST(SmartAnimate, TheEndsAndTheMiddle) {
  Pair p;
  const doc::Document& d = p.d;
  // An equal node count means no departing layer of A is left in the result once the animation has
  // ended.
  EXPECT_EQ(smart_animate_document(d, p.a, d, p.b, 1).nodes().size(), d.nodes().size());
  // A progress that is not a number leaves the box at its end place in B, instead of spreading
  // into the coordinates.
  const doc::Document nan = smart_animate_document(d, p.a, d, p.b, std::numeric_limits<double>::quiet_NaN());
  EXPECT_EQ(nan.node(p.box_b)->transform, d.node(p.box_b)->transform);

  const doc::Document start = smart_animate_document(d, p.a, d, p.b, 0);
  EXPECT_EQ(start.node(p.box_b)->transform.e, 10) << "where it was in A, relative to the frame";
  EXPECT_EQ(start.node(p.box_b)->width, 100);
  EXPECT_EQ(std::get<doc::SolidPaint>(start.node(p.box_b)->fills[0].kind).color, (doc::Color{1, 0, 0, 1}));
  EXPECT_EQ(start.node(p.fresh)->opacity, 0) << "B's unpaired layer is transparent";
  // A's unpaired layers are copied in under B at full opacity.
  std::size_t copied = 0;
  for (NodeId id : start.node(p.b)->children) {
    const doc::Node* n = start.node(id);
    // The copies are found by name. The paired box is called "Box" too, so its id has to be
    // excluded or the count would be 3.
    if (n->name == "Gone" || (n->name == "Box" && id != p.box_b)) {
      ++copied;
      EXPECT_EQ(n->opacity, 1);
    }
  }
  EXPECT_EQ(copied, 2u);

  const doc::Document mid = smart_animate_document(d, p.a, d, p.b, 0.5);
  // 100 + (200 - 100) * 0.5 = 150.
  EXPECT_DOUBLE_EQ(mid.node(p.box_b)->width, 150);
  EXPECT_DOUBLE_EQ(mid.node(p.box_b)->cold().corners.radii[0], 10);
  EXPECT_NEAR(std::get<doc::SolidPaint>(mid.node(p.box_b)->fills[0].kind).color.r, 0.5, 1e-6);
  // Overshoot: sizes go past, opacity and colours stop at the end.
  const doc::Document over = smart_animate_document(d, p.a, d, p.b, 1.1);
  // 100 + (200 - 100) * 1.1 = 210, past the end width of 200.
  EXPECT_DOUBLE_EQ(over.node(p.box_b)->width, 210);
  EXPECT_EQ(over.node(p.fresh)->opacity, 1);
  EXPECT_EQ(std::get<doc::SolidPaint>(over.node(p.box_b)->fills[0].kind).color, (doc::Color{0, 0, 1, 1}));
  const doc::Document under = smart_animate_document(d, p.a, d, p.b, -3);
  EXPECT_DOUBLE_EQ(under.node(p.box_b)->width, 0) << "t below -1 acts as -1, sizes never below 0";
  EXPECT_EQ(p.d.node(p.box_b)->width, 200) << "the inputs are not changed";
}

TEST(SmartAnimate, TurnsTheShortWayAndJumpsWhenMirrored) {
  // Plain subtraction gives -340 degrees; the short way is +20. Halfway is therefore 170 + 10 =
  // 180, and a quarter of the way is 170 + 5 = 175.
  const geom::Transform from = rotation(170, 0, 0), to = rotation(-170, 0, 0);
  const geom::Transform half = blend_transform(from, 10, 10, to, 10, 10, 10, 10, 0.5);
  EXPECT_NEAR(std::abs(angle_of(half)), 180, 1e-9) << "through 180, 20 degrees in all";
  const geom::Transform quarter = blend_transform(from, 10, 10, to, 10, 10, 10, 10, 0.25);
  EXPECT_NEAR(angle_of(quarter), 175, 1e-9);
  // The determinant is -1 while the rotation's is +1, so no turn leads from one to the other. The
  // start holds for any t below 0.5 and the target takes over at exactly 0.5.
  const geom::Transform mirrored{-1, 0, 0, 1, 50, 0};
  EXPECT_EQ(blend_transform(from, 10, 10, mirrored, 10, 10, 10, 10, 0.49), from);
  EXPECT_EQ(blend_transform(from, 10, 10, mirrored, 10, 10, 10, 10, 0.5), mirrored);
}

TEST(SmartAnimate, OnlySolidPaintsAtTheSameIndexBlend) {
  doc::Paint gradient = solid(0, 0, 0);
  gradient.kind = doc::Gradient{};
  std::vector<doc::Paint> to = {gradient, solid(1, 1, 1), solid(0, 1, 0)};
  const std::vector<doc::Paint> from = {solid(1, 0, 0), solid(0, 0, 0)};
  // The result is written into the second list, which keeps its length and its paint kinds. Index
  // 0 has a solid facing a gradient and stays a gradient; index 1 goes from 0 to 1 and lands on
  // 0.5.
  blend_solid_paints(from, to, 0.5);
  EXPECT_TRUE(std::holds_alternative<doc::Gradient>(to[0].kind));
  EXPECT_EQ(std::get<doc::SolidPaint>(to[1].kind).color, (doc::Color{0.5f, 0.5f, 0.5f, 1}));
  EXPECT_EQ(std::get<doc::SolidPaint>(to[2].kind).color, (doc::Color{0, 1, 0, 1})) << "surplus paint untouched";
}

TEST(SmartAnimate, UnpairedGroupsFadeOnceAndDepartingLayersFindAParent) {
  Proto p;
  const NodeId a = p.frame("A", 0, 0, 400, 400);
  const NodeId b = p.frame("B", 1000, 0, 400, 400);
  // B's group has no partner in A, so it fades in. Its opacity already covers its child; fading
  // the child as well would show it at 0.5 * 0.5 = 0.25.
  const NodeId group_b = p.add(b, doc::NodeKind::Group{}, "Fresh", 0, 0, 50, 50);
  const NodeId child_b = p.rect(group_b, "Child", 0, 0, 10, 10);
  const NodeId holder_a = p.add(a, doc::NodeKind::Group{}, "Holder", 50, 50, 100, 100);
  const NodeId leaving_a = p.rect(holder_a, "Leaving", 60, 70, 10, 10);
  // Shares its name with A's group but is a text, which cannot take the departing layer as a
  // child.
  p.add(b, doc::NodeKind::Text{}, "Holder", 0, 0, 100, 100);
  const doc::Document mid = smart_animate_document(p.d, a, p.d, b, 0.5);
  EXPECT_FLOAT_EQ(mid.node(group_b)->opacity, 0.5f);
  EXPECT_FLOAT_EQ(mid.node(child_b)->opacity, 1.0f) << "not faded a second time";
  // The leaving layer's paired parent became a text in B: it goes under B
  // at its place relative to the frame, fading out.
  const doc::Node* leaving = nullptr;
  for (NodeId id : mid.node(b)->children) {
    if (mid.node(id)->name == "Leaving") leaving = mid.node(id);
  }
  ASSERT_NE(leaving, nullptr);
  // Undoing frame A's world transform leaves the layer's place inside the frame, whatever groups
  // lie between them.
  const geom::Transform in_a =
      geom::affine_mul(geom::affine_inverse(doc::world_transform(p.d, a)), doc::world_transform(p.d, leaving_a));
  EXPECT_EQ(leaving->transform, in_a);
  EXPECT_FLOAT_EQ(leaving->opacity, 0.5f);
}

}  // namespace
}  // namespace sketvane::ui
