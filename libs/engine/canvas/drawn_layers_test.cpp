/*
 * Checks the defaults of new layers, the choice of white text on dark pages, and which siblings a
 * new frame or section takes in. The default tests look at bare records without a document, while
 * the other two build a page in the test fixture. In the adoption test the order of creation
 * matters, because it sets the order of the page's children and so the expected order inside the
 * frame.
 */
#include "engine/canvas/drawn_layers.hpp"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "doc/tree/document_test_fixture.hpp"

namespace sketvane::engine {
namespace {
using doc::NodeType;

// std::get throws when the paint is not solid, so a default of another paint kind fails the test
// instead of being misread.
doc::Color colour_of(const doc::Paint& p) { return std::get<doc::SolidPaint>(p.kind).color; }

// One row per layer kind; a change to a kind's defaults has to be made in its row as well. Values
// common to all the kinds, such as stroke weight 1 and miter limit 4, are checked in the loop
// instead.
TEST(DrawnLayers, KindDefaults) {
  // The channels are divided as floats, so that they can equal the stored colours exactly; no
  // tolerance is used below.
  const doc::Color grey{217 / 255.0f, 217 / 255.0f, 217 / 255.0f, 1}, white{1, 1, 1, 1}, black{0, 0, 0, 1};
  const doc::Color purple{151 / 255.0f, 71 / 255.0f, 1, 1};
  struct Case {
    NodeType type;
    std::vector<doc::Color> fills, strokes;
    doc::StrokeAlign align;
    std::vector<double> dashes;
    double radius;
    bool clip;
    doc::BlendMode blend;
  };
  using A = doc::StrokeAlign;
  using B = doc::BlendMode;
  const Case cases[] = {
      {NodeType::Frame, {white}, {}, A::Inside, {}, 0, true, B::PassThrough},
      {NodeType::Group, {}, {}, A::Inside, {}, 0, false, B::PassThrough},
      {NodeType::Section, {white}, {}, A::Inside, {}, 0, false, B::PassThrough},
      {NodeType::Rectangle, {grey}, {}, A::Inside, {}, 0, false, B::Normal},
      {NodeType::Ellipse, {grey}, {}, A::Inside, {}, 0, false, B::Normal},
      {NodeType::Star, {grey}, {}, A::Inside, {}, 0, false, B::Normal},
      {NodeType::Line, {}, {black}, A::Center, {}, 0, false, B::Normal},
      {NodeType::Vector, {grey}, {}, A::Center, {}, 0, false, B::Normal},
      {NodeType::Text, {black}, {}, A::Inside, {}, 0, false, B::Normal},
      {NodeType::BooleanOp, {}, {}, A::Inside, {}, 0, false, B::PassThrough},
      {NodeType::Component, {white}, {}, A::Inside, {}, 0, true, B::PassThrough},
      {NodeType::ComponentSet, {}, {purple}, A::Inside, {10, 5}, 5, true, B::PassThrough},
      {NodeType::Instance, {}, {}, A::Inside, {}, 0, true, B::PassThrough},
      {NodeType::Slice, {}, {}, A::Inside, {}, 0, false, B::Normal},
  };
  for (const Case& c : cases) {
    const doc::Node n = new_named_node(7, doc::NodeKind::of_type(c.type), "Layer", 30, 40);
    // The kind is cast to a number so that it can be streamed into the failure messages and tell
    // which row failed.
    const auto what = static_cast<int>(c.type);
    // The sizes are asserted before the loops, which index the layer's paints by the length of the
    // expected list.
    ASSERT_EQ(n.fills->size(), c.fills.size()) << what;
    for (std::size_t i = 0; i < c.fills.size(); ++i) EXPECT_EQ(colour_of((*n.fills)[i]), c.fills[i]) << what;
    ASSERT_EQ(n.strokes->size(), c.strokes.size()) << what;
    for (std::size_t i = 0; i < c.strokes.size(); ++i) EXPECT_EQ(colour_of((*n.strokes)[i]), c.strokes[i]) << what;
    EXPECT_EQ(n.stroke->align, c.align) << what;
    EXPECT_EQ(n.stroke->dashes, c.dashes) << what;
    EXPECT_EQ(n.stroke->weight, 1) << what;
    EXPECT_EQ(n.stroke->miter_limit, 4) << what;
    EXPECT_EQ(n.cold().corners.radii, (std::array<double, 4>{c.radius, c.radius, c.radius, c.radius}))
        << what;
    EXPECT_EQ(n.clip, c.clip) << what;
    EXPECT_EQ(n.blend, c.blend) << what;
    EXPECT_EQ(n.id, 7u);
    EXPECT_EQ(n.name, "Layer");
    EXPECT_EQ(n.width, 30);
    EXPECT_TRUE(n.visible && !n.locked && !n.parent && n.children.empty() && n.opacity == 1);
    EXPECT_EQ(n.transform, geom::Transform{});
  }
  // A negative width and a height that is not a number both end up as 0.
  const doc::Node flat = new_named_node(1, doc::NodeKind::of_type(NodeType::Rectangle), "R", -10,
                                        std::numeric_limits<double>::quiet_NaN());
  EXPECT_EQ(flat.width, 0);
  EXPECT_EQ(flat.height, 0);
}

// The section maker differs from the plain defaults for the same kind above, which give a white
// fill and radius 0.
TEST(DrawnLayers, Section) {
  const doc::Node s = new_section_node(3, "Section 1", 400, 300);
  EXPECT_TRUE(s.is(NodeType::Section));
  ASSERT_EQ(s.fills->size(), 1u);
  EXPECT_EQ(colour_of((*s.fills)[0]), (doc::Color{230 / 255.0f, 230 / 255.0f, 230 / 255.0f, 1}));
  EXPECT_EQ(s.cold().corners.radii, (std::array<double, 4>{2, 2, 2, 2}));
  EXPECT_FALSE(s.clip);
  EXPECT_EQ(s.name, "Section 1");
  EXPECT_EQ(s.height, 300);
}

TEST(DrawnLayers, TextFillFollowsThePageBackground) {
  doc::testing::TestDoc t;
  const NodeId frame = t.add(NodeType::Frame, t.page);
  struct Case {
    const char* what;
    doc::Color background;
    bool white;
  };
  // On black, white has contrast 21 against 1. The grey #777777 sits near the switching point,
  // where black wins narrowly, so it would expose a small error in the luminance formula.
  const Case cases[] = {
      {"#1E1E1E", {0x1E / 255.0f, 0x1E / 255.0f, 0x1E / 255.0f, 1}, true},
      {"#FFFFFF", {1, 1, 1, 1}, false},
      {"#777777, contrast 4.48 against 4.68", {0x77 / 255.0f, 0x77 / 255.0f, 0x77 / 255.0f, 1}, false},
      {"black", {0, 0, 0, 1}, true},
  };
  for (const Case& c : cases) {
    // The same page is recoloured for each case, so the fill must follow the current background.
    t.edit(t.page).as<doc::NodeKind::Page>()->background = c.background;
    const auto fill = page_text_fill(t.doc, t.page);
    EXPECT_EQ(fill.has_value(), c.white) << c.what;
    if (fill) {
      ASSERT_EQ(fill->size(), 1u);
      EXPECT_EQ(colour_of((*fill)[0]), (doc::Color{1, 1, 1, 1})) << c.what;
    }
  }
  // A layer that is not a page and an id that does not exist both give no fill.
  EXPECT_EQ(page_text_fill(t.doc, frame), std::nullopt);
  EXPECT_EQ(page_text_fill(t.doc, 999), std::nullopt);
}

TEST(DrawnLayers, AdoptEnclosedSiblings) {
  doc::testing::TestDoc t;
  const NodeId a = t.add(NodeType::Rectangle, t.page, 10, 10, 20, 20);
  // Spans 90 to 110 across, so it crosses the frame's right edge at 100 and has to stay on the
  // page.
  const NodeId half = t.add(NodeType::Rectangle, t.page, 90, 10, 20, 20);
  const NodeId hidden = t.add(NodeType::Rectangle, t.page, 40, 40, 10, 10);
  t.edit(hidden).visible = false;
  const NodeId locked = t.add(NodeType::Rectangle, t.page, 40, 60, 10, 10);
  t.edit(locked).locked = true;
  // Lies wholly within the frame, so only its kind keeps it out; the larger section drawn later
  // takes it.
  const NodeId section = t.add(NodeType::Section, t.page, 20, 70, 10, 10);
  const NodeId b = t.add(NodeType::Ellipse, t.page, 50, 10, 20, 20);
  // Bounds are taken half-open: the frame's own box does not enclose a
  // sibling of the same size, while a sibling on its left and top edges is.
  const NodeId same = t.add(NodeType::Rectangle, t.page, 0, 0, 100, 100);
  const NodeId corner = t.add(NodeType::Rectangle, t.page, 0, 0, 5, 5);
  // Added after its siblings, as when a user draws a frame over existing layers.
  const NodeId frame = t.add(NodeType::Frame, t.page, 0, 0, 100, 100);
  ASSERT_TRUE(adopt_enclosed_layers(t.doc, frame));
  // The adopted layers keep the order they had on the page, with the refused ones left out.
  EXPECT_EQ(t.get(frame).children, (std::vector<NodeId>{a, b, corner}));
  EXPECT_EQ(t.get(same).parent, t.page);
  EXPECT_EQ(t.get(a).transform.e, 10);  // kept in place: the frame sits at the origin
  EXPECT_EQ(t.get(half).parent, t.page);
  EXPECT_EQ(t.get(hidden).parent, t.page);
  EXPECT_EQ(t.get(locked).parent, t.page);
  EXPECT_EQ(t.get(section).parent, t.page);

  // A section takes in a section.
  const NodeId outer = t.add(NodeType::Section, t.page, 0, 50, 60, 50);
  ASSERT_TRUE(adopt_enclosed_layers(t.doc, outer));
  EXPECT_EQ(t.get(section).parent, outer);

  // Inside an auto-layout parent nothing moves.
  const NodeId row = t.add(NodeType::Frame, t.page, 500, 0, 300, 300);
  t.edit(row).layout = doc::AutoLayout{};
  // Spans 10 to 20 on both axes, well within the frame drawn next, so only the parent's layout can
  // keep it from moving.
  const NodeId inside = t.add(NodeType::Rectangle, row, 10, 10, 10, 10);
  const NodeId drawn = t.add(NodeType::Frame, row, 0, 0, 100, 100);
  ASSERT_TRUE(adopt_enclosed_layers(t.doc, drawn));
  EXPECT_EQ(t.get(inside).parent, row);
  // An unknown id succeeds without doing anything.
  EXPECT_TRUE(adopt_enclosed_layers(t.doc, 999));
}

}  // namespace
}  // namespace sketvane::engine
