/*
 * Tests the export helpers on small documents whose boxes and pixels can be worked out by hand.
 * One test checks outline boxes. The others share BackdropScene, a frame with a red layer under a
 * node and a blue one over it, and follow the backdrop from the hidden layers through the rendered
 * picture to the padded input and the finished blur.
 */
#include "render/vector_services.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "doc/tree/document_test_fixture.hpp"

namespace sketvane::render {
namespace {

using doc::NodeType;

doc::Paint solid(float r, float g, float b) { return doc::solid_paint(doc::Color{r, g, b, 1}); }

// A missing box ends this helper alone and not the calling test; the assertion keeps the lines
// below from reading an empty optional.
void expect_box(const std::optional<geom::Bounds>& box, geom::Bounds expected) {
  ASSERT_TRUE(box.has_value());
  EXPECT_NEAR(box->x0, expected.x0, 1e-6);
  EXPECT_NEAR(box->y0, expected.y0, 1e-6);
  EXPECT_NEAR(box->x1, expected.x1, 1e-6);
  EXPECT_NEAR(box->y1, expected.y1, 1e-6);
}

TEST(ExportBounds, OutlinesUnderTheWorldTransform) {
  doc::testing::TestDoc t;
  const auto frame = t.add(NodeType::Frame, t.page, 100, 50, 200, 200);
  const auto square = t.add(NodeType::Rectangle, frame, 0, 0, 10, 10);
  const double c = std::cos(std::numbers::pi / 4);
  // A turn by 45 degrees, where cosine equals sine, then a move by 20. The corners land at (20,
  // 0), (20 + d, d), (20, 2d) and (20 - d, d) in the frame, with d about 7.07.
  t.edit(square).transform = {c, c, -c, c, 20, 0};
  const auto circle = t.add(NodeType::Ellipse, t.page, 5, 5, 10, 10);
  const auto group = t.add(NodeType::Group, t.page, 0, 0, 40, 40);
  t.add(NodeType::Rectangle, group, 0, 0, 10, 10);
  t.add(NodeType::Rectangle, group, 20, 30, 10, 10);
  const auto empty_group = t.add(NodeType::Group, t.page, 0, 0, 1, 1);

  // The rotated square's corners, inside the frame at (100, 50).
  const double d = 10 * c;
  expect_box(export_bounds(t.doc, square), {120 - d, 50, 120 + d, 50 + 2 * d});
  expect_box(export_bounds(t.doc, circle), {5, 5, 15, 15});
  // The union of the two children, 0 to 10 and 20 to 30 across, 0 to 10 and 30 to 40 down; the
  // group's own 40 by 40 size plays no part.
  expect_box(export_bounds(t.doc, group), {0, 0, 30, 40});
  EXPECT_FALSE(export_bounds(t.doc, empty_group).has_value());
  EXPECT_FALSE(export_bounds(t.doc, 999999).has_value());
}

// Layers are added bottom first. The frame has no fill, so places that no visible layer covers
// stay transparent, and its black stroke lets a test see whether container strokes are removed.
struct BackdropScene {
  doc::testing::TestDoc t;
  doc::NodeId frame = 0, below = 0, node = 0, above = 0, top = 0;
  BackdropScene() {
    frame = t.add(NodeType::Frame, t.page, 0, 0, 20, 20);
    t.edit(frame).fills = {};
    t.edit(frame).strokes = {solid(0, 0, 0)};
    below = t.add(NodeType::Rectangle, frame, 0, 0, 10, 20);
    t.edit(below).fills = {solid(1, 0, 0)};
    node = t.add(NodeType::Rectangle, frame, 5, 5, 10, 10);
    above = t.add(NodeType::Rectangle, frame, 10, 0, 10, 20);
    t.edit(above).fills = {solid(0, 0, 1)};
    top = t.add(NodeType::Rectangle, t.page, 0, 0, 5, 5);
  }
  bool visible(const doc::Document& d, doc::NodeId id) const { return d.node(id)->visible; }
};

TEST(BackdropDocument, HidesTheNodeAndWhatIsPaintedAboveIt) {
  BackdropScene s;
  doc::Document copy = s.t.doc;
  // With the page listed, the walk climbs from the node past the frame and hides `above` and then
  // `top` as siblings.
  const doc::NodeId ids[] = {s.t.page};
  backdrop_document(copy, s.node, ids);
  EXPECT_TRUE(s.visible(copy, s.below));
  EXPECT_FALSE(s.visible(copy, s.node));
  EXPECT_FALSE(s.visible(copy, s.above));
  EXPECT_FALSE(s.visible(copy, s.top));
  EXPECT_TRUE(copy.node(s.frame)->strokes->empty());
  // The document it was copied from is untouched.
  EXPECT_TRUE(s.visible(s.t.doc, s.above));
  EXPECT_FALSE(s.t.doc.node(s.frame)->strokes->empty());

  // Exporting the frame and then `top`: the walk stops at the frame and
  // hides the listed layers after it.
  doc::Document second = s.t.doc;
  const doc::NodeId listed[] = {s.frame, s.top};
  backdrop_document(second, s.node, listed);
  EXPECT_FALSE(s.visible(second, s.above));
  EXPECT_FALSE(s.visible(second, s.top));
  EXPECT_TRUE(s.visible(second, s.below));
}

TEST(RenderBackdrop, ShowsOnlyWhatLiesBehind) {
  BackdropScene s;
  const doc::NodeId ids[] = {s.frame};
  // One pixel per page unit, so pixel (2, 10) lies in the red layer and (15, 10) where the blue
  // one would be.
  const PixelBuffer picture = render_backdrop(s.t.doc, ids, s.node, {0, 0, 1, 20, 20});
  ASSERT_EQ(picture.width, 20u);
  EXPECT_EQ(picture.at(2, 10)[0], 255);   // red below
  EXPECT_EQ(picture.at(15, 10)[3], 0);    // blue above is hidden
  EXPECT_EQ(picture.at(0, 0)[3], 255);    // no frame stroke, red to the edge
  EXPECT_EQ(picture.at(0, 0)[0], 255);
  const PixelBuffer tiny = render_backdrop(s.t.doc, ids, s.node, {0, 0, 1, 0, 0});
  EXPECT_EQ(tiny.width, 1u);
}

TEST(ExportEffects, PaddedBackdropClippedBeforeTheEffects) {
  BackdropScene s;
  doc::Effect blur;
  doc::BackgroundBlur b;
  b.radius = 10;
  blur.kind = b;
  s.t.edit(s.node).cold_mut().effects = {blur};
  const doc::NodeId ids[] = {s.frame};
  const CanvasViewport viewport{0, 0, 2, 40, 40};
  // Pad: 10 × 1.5 × 2 + 3 = 33 pixels on each side.
  auto input = export_effects_input(s.t.doc, ids, s.node, viewport, geom::Bounds{0, 0, 5, 20});
  ASSERT_TRUE(input.has_value());
  EXPECT_EQ(input->pad, 33u);
  // Both margins count: 40 + 2 × 33 = 106.
  EXPECT_EQ(input->backdrop.width, 106u);
  // Page x 2 is padded pixel 33 + 4; page x 7 lies outside the clip.
  EXPECT_EQ(input->backdrop.at(37, 40)[0], 255);
  EXPECT_EQ(input->backdrop.at(47, 40)[3], 0);
  // Local (0, 0) of the node at page (5, 5) is viewport pixel (10, 10).
  EXPECT_DOUBLE_EQ(input->effect_transform.e, 10);
  EXPECT_DOUBLE_EQ(input->effect_transform.a, 2);

  // The pixel that was empty above is red without a clip, so it was the clip that cleared it and
  // not the hiding of layers.
  auto unclipped = export_effects_input(s.t.doc, ids, s.node, viewport, std::nullopt);
  ASSERT_TRUE(unclipped.has_value());
  EXPECT_EQ(unclipped->backdrop.at(47, 40)[0], 255);
  EXPECT_FALSE(export_effects_input(s.t.doc, ids, 424242, viewport, std::nullopt).has_value());
}

TEST(ExportEffects, BackgroundBlurOfWhatLiesBehindInsideTheShape) {
  BackdropScene s;
  const doc::NodeId ids[] = {s.frame};
  const CanvasViewport viewport{0, 0, 2, 40, 40};
  EXPECT_FALSE(export_effects(s.t.doc, ids, s.node, viewport, std::nullopt).has_value());  // no such effect
  doc::BackgroundBlur b;
  b.radius = 10;
  s.t.edit(s.node).cold_mut().effects = {doc::Effect{b}};
  auto image = export_effects(s.t.doc, ids, s.node, viewport, std::nullopt);
  ASSERT_TRUE(image.has_value());
  ASSERT_EQ(image->width, 40u);
  // Outside the node (page 5..15) nothing; inside, the red below (page x
  // under 10) blurred across the edge into what the hidden blue left empty.
  EXPECT_EQ(image->at(5, 20)[3], 0);
  EXPECT_EQ(image->at(35, 20)[3], 0);
  // Pixel 20 is at page x 10, where red meets nothing, so about half of the full 255 is expected.
  const std::uint8_t* edge = image->at(20, 20);
  EXPECT_GT(edge[3], 80);
  EXPECT_LT(edge[3], 180);
  // Colour is stored multiplied by alpha, so a pure red fading out has equal red and alpha.
  EXPECT_EQ(edge[0], edge[3]);
  EXPECT_EQ(edge[2], 0);
  EXPECT_GT(image->at(11, 20)[3], edge[3]);
  EXPECT_LT(image->at(28, 20)[3], edge[3]);
  EXPECT_FALSE(export_effects(s.t.doc, ids, 424242, viewport, std::nullopt).has_value());
}

}  // namespace
}  // namespace sketvane::render
