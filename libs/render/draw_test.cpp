#include <gtest/gtest.h>
#include <tbb/task_arena.h>

#include <cmath>
#include <numbers>

#include "doc/tree/document_test_fixture.hpp"
#include "doc/tree/geometry.hpp"
#include "geom/shapes.hpp"
#include "render/draw.hpp"
#include "render/geometry.hpp"
#include "render/geometry_cache.hpp"
#include "render/layer_test_support.hpp"
#include "render/raster.hpp"
#include "render/render.hpp"
#include "render/stroke.hpp"

namespace sketvane::render {
namespace {

using doc::NodeType;

struct Scene {
  doc::testing::TestDoc t;
  doc::NodeId add(NodeType type, doc::NodeId parent, double x, double y, double w, double h,
                  doc::Color fill) {
    const doc::NodeId id = t.add(type, parent, x, y, w, h);
    doc::Node& n = t.edit(id);
    n.fills = {doc::solid_paint(fill)};
    n.strokes = {};
    if (doc::is_frame_like(type)) n.clip = false;
    return id;
  }
  doc::Node& edit(doc::NodeId id) { return t.edit(id); }
  PixelBuffer draw(RenderContext context = {}, std::uint32_t size = 8) {
    PixelBuffer buffer = *PixelBuffer::make(size, size);
    context.document = &t.doc;
    draw_node(context, buffer, t.page, {}, 0);
    return buffer;
  }
};

std::array<std::uint8_t, 4> px(const PixelBuffer& b, std::uint32_t x, std::uint32_t y) {
  const std::uint8_t* p = b.at(x, y);
  return {p[0], p[1], p[2], p[3]};
}

using Px = std::array<std::uint8_t, 4>;
constexpr Px kClear{0, 0, 0, 0};
constexpr Px kRed{255, 0, 0, 255};
constexpr Px kBlue{0, 0, 255, 255};

TEST(NeedsLayer, OnlyWhenCompositingDemandsIt) {
  struct Case {
    const char* name;
    NodeType type;
    float opacity;
    doc::BlendMode blend;
    bool children;
    bool effect;
    bool layer;
  };
  const Case cases[] = {
      {"plain", NodeType::Rectangle, 1, doc::BlendMode::Normal, false, false, false},
      {"opacity 0.9995", NodeType::Rectangle, 0.9995f, doc::BlendMode::Normal, false, false, false},
      {"opacity 0.998", NodeType::Rectangle, 0.998f, doc::BlendMode::Normal, false, false, true},
      {"multiply", NodeType::Rectangle, 1, doc::BlendMode::Multiply, false, false, true},
      {"effect", NodeType::Rectangle, 1, doc::BlendMode::Normal, false, true, true},
      {"group normal with children", NodeType::Group, 1, doc::BlendMode::Normal, true, false, true},
      {"group pass-through", NodeType::Group, 1, doc::BlendMode::PassThrough, true, false, false},
      {"empty frame normal", NodeType::Frame, 1, doc::BlendMode::Normal, false, false, false},
      {"boolean with children", NodeType::BooleanOp, 1, doc::BlendMode::Normal, true, false, false},
  };
  for (const Case& c : cases) {
    doc::Node n = doc::Node::make(2, doc::NodeKind::of_type(c.type), "n", 10, 10);
    n.opacity = c.opacity;
    n.blend = c.blend;
    if (c.children) n.children = {3};
    if (c.effect) n.cold_mut().effects = {doc::Effect{doc::Noise{}, true}};
    EXPECT_EQ(needs_layer(n), c.layer) << c.name;
  }
}

TEST(DrawNode, VisibilityOutlinesAndSkips) {
  Scene s;
  const doc::NodeId zero = s.add(NodeType::Rectangle, s.t.page, 0, 0, 4, 4, {1, 0, 0, 1});
  s.edit(zero).opacity = 0;
  const doc::NodeId hidden = s.add(NodeType::Rectangle, s.t.page, 4, 4, 4, 4, {1, 0, 0, 1});
  s.edit(hidden).visible = false;
  const doc::NodeId skipped = s.add(NodeType::Rectangle, s.t.page, 4, 0, 4, 4, {0, 0, 1, 1});

  const doc::NodeId outlined[] = {zero, hidden};
  const doc::NodeId skip[] = {skipped};
  RenderContext outline;
  outline.outline_ids = outlined;
  outline.skip_ids = skip;
  PixelBuffer b = s.draw(outline);
  EXPECT_EQ(px(b, 1, 1), kClear);  // opacity 0: nothing, even outlined
  EXPECT_EQ(px(b, 4, 4), kClear);  // hidden without outline_hidden
  EXPECT_EQ(px(b, 5, 1), kClear);  // skipped

  outline.outline_hidden = true;
  b = s.draw(outline);
  // The hidden node's outline runs along its box edge at (4, 4).
  EXPECT_GT(b.at(4, 5)[3], 0);
  EXPECT_EQ(b.at(4, 5)[0], 0);  // opaque black lines, not its red fill
  EXPECT_EQ(px(b, 6, 6), kClear);

  b = s.draw();
  EXPECT_EQ(px(b, 5, 1), kBlue);
}

TEST(DrawNode, PixelAlignedFillsAreExact) {
  Scene s;
  s.add(NodeType::Rectangle, s.t.page, 2, 2, 4, 4, {1, 0, 0, 1});
  const doc::NodeId half = s.add(NodeType::Rectangle, s.t.page, 4, 4, 4, 4, {0, 0, 1, 1});
  s.edit(half).fills.mut()[0].opacity = 0.5f;
  const PixelBuffer b = s.draw();
  EXPECT_EQ(px(b, 1, 1), kClear);
  EXPECT_EQ(px(b, 2, 2), kRed);
  // Blue at alpha 128 over red: (255 × 127 + 127) / 255 = 127 red, 128 blue.
  EXPECT_EQ(px(b, 5, 5), (Px{127, 0, 128, 255}));
  EXPECT_EQ(px(b, 7, 7), (Px{0, 0, 128, 128}));
}

TEST(DrawNode, GroupOpacityCompositesOnce) {
  Scene s;
  const doc::NodeId group = s.add(NodeType::Group, s.t.page, 0, 0, 8, 8, {0, 0, 0, 0});
  s.edit(group).fills = {};
  s.edit(group).opacity = 0.5f;
  s.add(NodeType::Rectangle, group, 0, 0, 6, 6, {0, 0, 1, 1});
  s.add(NodeType::Rectangle, group, 2, 2, 6, 6, {0, 0, 1, 1});
  const PixelBuffer b = s.draw();
  EXPECT_EQ(px(b, 3, 3), (Px{0, 0, 128, 128}));  // the overlap is not darker
  EXPECT_EQ(px(b, 0, 0), (Px{0, 0, 128, 128}));

  // Pass-through lets each child blend on its own.
  s.edit(group).opacity = 1;
  s.edit(group).blend = doc::BlendMode::PassThrough;
  const doc::NodeId top = s.edit(group).children.back();
  s.edit(top).opacity = 0.5f;
  const PixelBuffer p = s.draw();
  EXPECT_EQ(px(p, 3, 3), kBlue);
  EXPECT_EQ(px(p, 7, 7), (Px{0, 0, 128, 128}));
}

TEST(DrawNode, ClippingFrameCutsAtItsPixelBox) {
  Scene s;
  const doc::NodeId frame = s.add(NodeType::Frame, s.t.page, 2, 2, 4, 4, {0, 0, 0, 0});
  s.edit(frame).fills = {};
  s.edit(frame).clip = true;
  s.add(NodeType::Rectangle, frame, -2, -2, 8, 8, {1, 0, 0, 1});
  PixelBuffer b = s.draw();
  EXPECT_EQ(px(b, 1, 1), kClear);
  EXPECT_EQ(px(b, 2, 2), kRed);
  EXPECT_EQ(px(b, 5, 5), kRed);
  EXPECT_EQ(px(b, 6, 6), kClear);

  // A frame stroke lies above its children.
  s.edit(frame).strokes = {doc::solid_paint({0, 0, 1, 1})};
  s.edit(frame).stroke.mut().weight = 1;
  s.edit(frame).stroke.mut().align = doc::StrokeAlign::Inside;
  b = s.draw();
  EXPECT_EQ(px(b, 2, 2), kBlue);
  EXPECT_EQ(px(b, 3, 3), kRed);
}

TEST(DrawNode, SectionsWithHiddenContentsAndBooleanChildren) {
  Scene s;
  const doc::NodeId section = s.add(NodeType::Section, s.t.page, 0, 0, 4, 4, {0, 0, 1, 1});
  s.edit(section).as<doc::NodeKind::Section>()->contents_hidden = true;
  s.add(NodeType::Rectangle, section, 1, 1, 2, 2, {1, 0, 0, 1});
  const doc::NodeId boolean = s.add(NodeType::BooleanOp, s.t.page, 4, 4, 4, 4, {0, 0, 1, 1});
  s.add(NodeType::Rectangle, boolean, 0, 0, 4, 4, {1, 0, 0, 1});
  const PixelBuffer b = s.draw();
  EXPECT_EQ(px(b, 1, 1), kBlue);  // the section's own fill, no child
  EXPECT_EQ(px(b, 5, 5), kBlue);  // the boolean's fill, never its child's
}

TEST(DrawChildren, MaskRuns) {
  struct Case {
    const char* name;
    // Child layout: 'M' visible mask (covers x < 4), 'h' hidden mask, 'R' a
    // red rectangle over the whole buffer.
    const char* children;
    Px left;
    Px right;
  };
  const Case cases[] = {
      {"mask reveals its siblings", "MR", kRed, kClear},
      {"hidden mask: siblings drawn normally", "hR", kRed, kRed},
      {"mask as last child masks nothing", "RM", kRed, kRed},
      {"two masks: the second one masks", "MMR", kRed, kClear},
  };
  for (const Case& c : cases) {
    Scene s;
    const doc::NodeId group = s.add(NodeType::Group, s.t.page, 0, 0, 8, 8, {0, 0, 0, 0});
    s.edit(group).fills = {};
    s.edit(group).blend = doc::BlendMode::PassThrough;
    for (const char* k = c.children; *k; ++k) {
      if (*k == 'R') {
        s.add(NodeType::Rectangle, group, 0, 0, 8, 8, {1, 0, 0, 1});
        continue;
      }
      const doc::NodeId m = s.add(NodeType::Rectangle, group, 0, 0, 4, 8, {0, 1, 0, 1});
      s.edit(m).is_mask = true;
      s.edit(m).visible = *k == 'M';
    }
    const PixelBuffer b = s.draw();
    EXPECT_EQ(px(b, 1, 4), c.left) << c.name;
    EXPECT_EQ(px(b, 6, 4), c.right) << c.name;
  }
}

TEST(DrawChildren, MaskGroupsCoverOnlyWhatTheMaskDraws) {
  // Masks inside the buffer, across its top-left corner and with a stroke
  // reaching past their box: the content shows exactly where they draw.
  struct Case {
    const char* name;
    geom::Bounds mask;
    double stroke;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> shown;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> hidden;
  };
  const Case cases[] = {
      {"inside", {2, 2, 5, 5}, 0, {{2, 2}, {4, 4}}, {{1, 1}, {5, 5}, {7, 0}}},
      {"across the corner", {-2, -2, 3, 3}, 0, {{0, 0}, {2, 2}}, {{3, 3}, {3, 0}}},
      {"stroke outside", {3, 3, 5, 5}, 2, {{1, 3}, {6, 6}}, {{0, 0}, {7, 7}}},
  };
  for (const Case& c : cases) {
    Scene s;
    const doc::NodeId group = s.add(NodeType::Group, s.t.page, 0, 0, 8, 8, {0, 0, 0, 0});
    s.edit(group).fills = {};
    s.edit(group).blend = doc::BlendMode::PassThrough;
    const doc::NodeId mask = s.add(NodeType::Rectangle, group, c.mask.x0, c.mask.y0, c.mask.width(),
                                   c.mask.height(), {0, 1, 0, 1});
    s.edit(mask).is_mask = true;
    if (c.stroke > 0) {
      s.edit(mask).strokes = {doc::solid_paint({0, 0, 0, 1})};
      s.edit(mask).stroke.mut().weight = c.stroke;
      s.edit(mask).stroke.mut().align = doc::StrokeAlign::Outside;
    }
    s.add(NodeType::Rectangle, group, 0, 0, 8, 8, {1, 0, 0, 1});
    const PixelBuffer b = s.draw();
    for (auto [x, y] : c.shown) EXPECT_EQ(px(b, x, y), kRed) << c.name << " " << x << "," << y;
    for (auto [x, y] : c.hidden) EXPECT_EQ(px(b, x, y), kClear) << c.name << " " << x << "," << y;
  }
}

TEST(DrawChildren, LuminanceAndVectorMasks) {
  Scene s;
  const doc::NodeId group = s.add(NodeType::Group, s.t.page, 0, 0, 8, 8, {0, 0, 0, 0});
  s.edit(group).fills = {};
  s.edit(group).blend = doc::BlendMode::PassThrough;
  const doc::NodeId mask = s.add(NodeType::Rectangle, group, 0, 0, 8, 8, {0, 0, 0, 1});  // black: hides
  s.edit(mask).is_mask = true;
  s.edit(mask).mask_type = doc::MaskType::Luminance;
  s.add(NodeType::Rectangle, group, 0, 0, 8, 8, {1, 0, 0, 1});
  EXPECT_EQ(px(s.draw(), 4, 4), kClear);
  // A vector mask ignores its paints: a transparent fill still reveals.
  s.edit(mask).mask_type = doc::MaskType::Vector;
  s.edit(mask).fills = {doc::solid_paint({0, 0, 0, 0})};
  EXPECT_EQ(px(s.draw(), 4, 4), kRed);
}

TEST(DrawChildren, ReverseZDrawsTheFirstChildOnTop) {
  Scene s;
  const doc::NodeId frame = s.add(NodeType::Frame, s.t.page, 0, 0, 8, 8, {0, 0, 0, 0});
  s.edit(frame).fills = {};
  s.add(NodeType::Rectangle, frame, 0, 0, 8, 8, {1, 0, 0, 1});
  s.add(NodeType::Rectangle, frame, 0, 0, 8, 8, {0, 0, 1, 1});
  EXPECT_EQ(px(s.draw(), 4, 4), kBlue);
  doc::AutoLayout layout;
  layout.reverse_z = true;
  s.edit(frame).layout = layout;
  EXPECT_EQ(px(s.draw(), 4, 4), kRed);
}

TEST(Compositing, PlusDarkerAndMaskedCopyFollowTheirRules) {
  struct Case {
    Px dest;
    Px src;
    float opacity;
    Px out;
  };
  const Case cases[] = {
      // Both opaque: max(D + S − 1, 0) per channel.
      {{153, 204, 153, 255}, {128, 51, 230, 255}, 1, {26, 0, 128, 255}},
      // Transparent destination takes the source.
      {{0, 0, 0, 0}, {100, 50, 25, 200}, 1, {100, 50, 25, 200}},
      // Fully transparent source leaves the pixel alone.
      {{10, 20, 30, 40}, {0, 0, 0, 0}, 1, {10, 20, 30, 40}},
      // Opacity 0 leaves it alone too.
      {{10, 20, 30, 40}, {255, 255, 255, 255}, 0, {10, 20, 30, 40}},
  };
  for (const Case& c : cases) {
    PixelBuffer dest = *PixelBuffer::make(1, 1);
    std::copy(c.dest.begin(), c.dest.end(), dest.pixels.begin());
    PixelBuffer src = *PixelBuffer::make(1, 1);
    std::copy(c.src.begin(), c.src.end(), src.pixels.begin());
    blend_plus_darker(dest, 0, 0, src, c.opacity);
    EXPECT_EQ(px(dest, 0, 0), c.out);
  }

  PixelBuffer buffer = *PixelBuffer::make(2, 1);
  std::fill(buffer.pixels.begin(), buffer.pixels.end(), 0);
  PixelBuffer region = *PixelBuffer::make(2, 1);
  std::fill(region.pixels.begin(), region.pixels.end(), 255);
  const CoverageMask mask{2, 1, {128, 0}};
  copy_pixels_masked(buffer, 0, 0, region, &mask);
  EXPECT_EQ(px(buffer, 0, 0), (Px{128, 128, 128, 128}));
  EXPECT_EQ(px(buffer, 1, 0), kClear);
}

TEST(DrawNode, LayersAreBoundedAndCulled) {
  // A 20000-pixel-wide node that needs a layer still draws its visible part.
  Scene s;
  const doc::NodeId wide = s.add(NodeType::Rectangle, s.t.page, -10000, 0, 20000, 4, {1, 0, 0, 1});
  s.edit(wide).opacity = 0.5f;
  const PixelBuffer b = s.draw();
  EXPECT_EQ(px(b, 3, 1), (Px{128, 0, 0, 128}));
  EXPECT_EQ(px(b, 3, 5), kClear);

  // Far outside with a reach beyond the cap: nothing is drawn, nothing fails.
  Scene far;
  const doc::NodeId node = far.add(NodeType::Rectangle, far.t.page, -3000, 0, 10, 10, {1, 0, 0, 1});
  doc::DropShadow shadow;
  shadow.radius = 1750;
  far.edit(node).cold_mut().effects = {doc::Effect{shadow, true}};
  EXPECT_EQ(far.draw().pixels, PixelBytes(8 * 8 * 4, 0));
}

TEST(FillWithPaints, BlendModesAndPlusDarkerPaint) {
  Scene s;
  s.add(NodeType::Rectangle, s.t.page, 0, 0, 8, 8, {0.6f, 0.8f, 0.6f, 1});
  const doc::NodeId top = s.add(NodeType::Rectangle, s.t.page, 2, 2, 4, 4, {0.5f, 0.2f, 0.9f, 1});
  s.edit(top).fills.mut()[0].blend = doc::BlendMode::PlusDarker;
  PixelBuffer b = s.draw();
  // 153 + 128 − 255 = 26; 204 + 51 − 255 = 0; 153 + 230 − 255 = 128.
  EXPECT_EQ(px(b, 3, 3), (Px{26, 0, 128, 255}));
  EXPECT_EQ(px(b, 1, 1), (Px{153, 204, 153, 255}));

  s.edit(top).fills.mut()[0].blend = doc::BlendMode::Multiply;
  b = s.draw();
  EXPECT_EQ(px(b, 3, 3), (Px{77, 41, 138, 255}));
}

TEST(DrawNode, LinesAndOpenVectorsDrawOnlyTheirStroke) {
  // An open path of two segments, which would enclose a triangle if it were
  // filled, and the same path closed.
  const geom::Point points[] = {{1, 1}, {15, 1}, {15, 15}};
  for (const bool closed : {false, true}) {
    Scene s;
    const doc::NodeId vector = s.add(NodeType::Vector, s.t.page, 0, 0, 16, 16, {1, 0, 0, 1});
    s.edit(vector).as<doc::NodeKind::Vector>()->network = doc::VectorNetwork::from_points(points, closed);
    s.edit(vector).strokes = {doc::solid_paint({0, 0, 1, 1})};
    s.edit(vector).stroke.mut().weight = 2;
    s.edit(vector).stroke.mut().align = doc::StrokeAlign::Center;
    const PixelBuffer b = s.draw({}, 16);
    EXPECT_EQ(px(b, 8, 1), kBlue) << closed;
    EXPECT_EQ(px(b, 11, 5), closed ? kRed : kClear) << closed;
  }
  Scene s;
  const doc::NodeId line = s.add(NodeType::Line, s.t.page, 0, 4, 8, 0, {1, 0, 0, 1});
  s.edit(line).strokes = {doc::solid_paint({0, 0, 1, 1})};
  s.edit(line).stroke.mut().weight = 2;
  s.edit(line).stroke.mut().align = doc::StrokeAlign::Center;
  const PixelBuffer b = s.draw();
  EXPECT_EQ(px(b, 4, 3), kBlue);
  EXPECT_EQ(px(b, 4, 4), kBlue);
  EXPECT_EQ(px(b, 4, 5), kClear);
}

TEST(DrawOutline, BoundsLinesAndWidth) {
  Scene s;
  s.add(NodeType::Star, s.t.page, 2, 2, 10, 10, {1, 0, 0, 1});
  const doc::NodeId group = s.add(NodeType::Group, s.t.page, 13, 1, 10, 14, {1, 0, 0, 1});
  s.add(NodeType::Rectangle, group, 2, 3, 6, 6, {1, 0, 0, 1});  // page 15..21 × 4..10
  RenderContext outline;
  outline.outline_all = true;
  PixelBuffer plain = s.draw(outline, 24);
  outline.outline_bounds = true;
  PixelBuffer boxed = s.draw(outline, 24);
  // The star's box (left edge x = 2, lying at 1.5..2.5) shows only with
  // the bounds; the group has no outline of its own but its box (bottom
  // edge at page y = 15) shows with them.
  EXPECT_EQ(plain.at(1, 10)[3], 0);
  EXPECT_GT(boxed.at(1, 10)[3], 0);
  EXPECT_EQ(plain.at(14, 15)[3], 0);
  EXPECT_GT(boxed.at(14, 15)[3], 0);
  // The group's child is outlined in opaque black; no fill anywhere.
  EXPECT_EQ(px(boxed, 18, 7), kClear);
  EXPECT_GT(boxed.at(18, 4)[3], 0);
  EXPECT_EQ(boxed.at(18, 4)[0], 0);
  outline.light_outlines = true;
  const PixelBuffer light = s.draw(outline, 24);
  EXPECT_GT(light.at(18, 4)[0], 0);
  EXPECT_EQ(light.at(18, 4)[0], light.at(18, 4)[3]);

  // A square-cornered rectangle is outlined once, bounds or not.
  Scene r;
  r.add(NodeType::Rectangle, r.t.page, 2.25, 2.25, 3, 3, {1, 0, 0, 1});
  RenderContext once;
  once.outline_all = true;
  const PixelBuffer single = r.draw(once);
  once.outline_bounds = true;
  EXPECT_EQ(r.draw(once).pixels, single.pixels);
}

TEST(DrawOutline, LinesAreOneDevicePixelAtAnyZoom) {
  Scene s;
  s.add(NodeType::Rectangle, s.t.page, 1, 1, 2, 2, {1, 0, 0, 1});
  RenderContext context;
  context.document = &s.t.doc;
  context.outline_all = true;
  context.zoom = 4;  // lines 0.25 units wide: the left edge lies at x 3.5..4.5
  PixelBuffer b = *PixelBuffer::make(16, 16);
  draw_node(context, b, s.t.page, {4, 0, 0, 4, 0, 0}, 0);
  EXPECT_EQ(b.at(2, 8)[3], 0);
  EXPECT_NEAR(b.at(3, 8)[3], 128, 2);
  EXPECT_NEAR(b.at(4, 8)[3], 128, 2);
  EXPECT_EQ(b.at(5, 8)[3], 0);
}

// A part of the view (a tile, a band) drawn into a buffer of its own whose
// left or right side crosses an outline's curve or a slanted side gives the
// whole picture's pixels there: the stroke's outline is scan converted
// beyond the buffer's sides, as far as it goes.
TEST(DrawOutline, BuffersCutAcrossAnOutlineGiveTheWholePicturesPixels) {
  Scene s;
  // The ellipse crosses the view's left side, so some parts start left of
  // it.
  s.add(NodeType::Ellipse, s.t.page, -12.3, 5.6, 61, 43, {1, 0, 0, 1});
  const doc::NodeId turned = s.add(NodeType::Rectangle, s.t.page, 0, 0, 48, 26, {0, 0, 1, 1});
  const double turn = std::numbers::pi / 7;
  s.edit(turned).transform = {std::cos(turn), std::sin(turn), -std::sin(turn), std::cos(turn), 40.4, 30.2};
  // Parts of the view in device pixels, most of them odd-sized, their
  // sides through the ellipse's curve and the rectangle's sides at both
  // zooms.
  const PixelRect parts[] = {{-9, 3, 20, 40},  {-17, 20, 7, 61}, {13, -5, 44, 27}, {51, 33, 77, 70},
                             {37, 41, 93, 58}, {-25, 1, 120, 9}, {29, 17, 30, 90}, {60, 0, 61, 140}};
  // The whole picture covers the view from (-30, -10) on.
  constexpr std::int64_t kLeft = -30, kTop = -10;
  for (const double zoom : {1.0, 1.7}) {
    RenderContext context;
    context.document = &s.t.doc;
    context.outline_all = true;
    context.zoom = zoom;
    PixelBuffer whole = *PixelBuffer::make(200, 160);
    draw_node(context, whole, s.t.page, {zoom, 0, 0, zoom, double(-kLeft), double(-kTop)}, 0);
    ASSERT_TRUE(std::any_of(whole.pixels.begin(), whole.pixels.end(), [](auto v) { return v != 0; }));
    for (const PixelRect& p : parts) {
      const auto w = static_cast<std::uint32_t>(p.x1 - p.x0);
      const auto h = static_cast<std::uint32_t>(p.y1 - p.y0);
      PixelBuffer buffer = *PixelBuffer::make(w, h);
      draw_node(context, buffer, s.t.page, {zoom, 0, 0, zoom, double(-p.x0), double(-p.y0)}, 0);
      EXPECT_EQ(testing::differences(buffer, *crop_pixels(whole, p.x0 - kLeft, p.y0 - kTop, w, h)), "")
          << "zoom " << zoom << ", part " << p.x0 << "," << p.y0 << " to " << p.x1 << "," << p.y1;
    }
  }
}

TEST(PatternShader, SampledPartMatchesTheWholeTile) {
  // A fill that reads only part of the tile draws only that part (across
  // tile edges too), and its picture is the one drawn from the whole tile,
  // byte for byte.
  Scene s;
  const doc::NodeId source = s.add(NodeType::Star, s.t.page, 200, 0, 40, 30, {0.9f, 0.5f, 0.1f, 1});
  s.edit(source).strokes = {doc::solid_paint({0, 0, 0.6f, 1})};
  s.edit(source).stroke.mut().weight = 3;
  s.edit(source).stroke.mut().align = doc::StrokeAlign::Center;
  doc::PatternPaint pattern;
  pattern.source = source;
  pattern.scale = 0.7;
  pattern.spacing = {3, 5};
  doc::Paint paint;
  paint.kind = pattern;
  const double turn = std::numbers::pi / 6;
  const geom::Transform transforms[] = {
      {1, 0, 0, 1, 3.3, 2.1},
      {2.5, 0, 0, 2.5, -4, 1},
      {1.5 * std::cos(turn), 1.5 * std::sin(turn), -1.5 * std::sin(turn), 1.5 * std::cos(turn), 30, 2},
  };
  const geom::Bounds boxes[] = {{0, 0, 10, 8}, {0, 0, 25, 20}, {0, 0, 70, 70}};
  int parts = 0;
  for (const geom::Transform& t : transforms) {
    for (const geom::Bounds& box : boxes) {
      const auto path = to_raster_path(rect_path(box));
      ASSERT_TRUE(path.has_value());
      PixelBuffer sampled = *PixelBuffer::make(64, 64);
      fill_with_paints(sampled, *path, std::span(&paint, 1), box.x1, box.y1, t, false, 0, s.t.doc);
      const double k = std::sqrt(std::abs(t.a * t.d - t.b * t.c));
      const auto whole = pattern_shader(s.t.doc, pattern, box.x1, box.y1, k, 0, 1);
      ASSERT_TRUE(whole.has_value());
      PixelBuffer reference = *PixelBuffer::make(64, 64);
      fill_path(reference, *path, *whole, RasterOp::SourceOver, FillRule::NonZero, t);
      EXPECT_EQ(testing::differences(sampled, reference), "") << box.x1 << " under " << t.a << "," << t.b;
      EXPECT_TRUE(
          std::any_of(reference.pixels.begin(), reference.pixels.end(), [](auto v) { return v != 0; }));

      const geom::Bounds device = geom::transformed_rect_bounds(t, box);
      const geom::Bounds reached{
          std::max(std::floor(device.x0), 0.0) - 1, std::max(std::floor(device.y0), 0.0) - 1,
          std::min(std::ceil(device.x1), 64.0) + 1, std::min(std::ceil(device.y1), 64.0) + 1};
      const auto part =
          sampled_pattern_shader(s.t.doc, pattern, box.x1, box.y1, k, 0, 1, nullptr,
                                 geom::transformed_rect_bounds(geom::affine_inverse(t), reached));
      ASSERT_TRUE(part.has_value());
      const PixelBuffer& drawn = *std::get<ImageShader>(*part).pixmap;
      const PixelBuffer& tile = *std::get<ImageShader>(*whole).pixmap;
      if (std::uint64_t{drawn.width} * drawn.height < std::uint64_t{tile.width} * tile.height) ++parts;
    }
  }
  EXPECT_GE(parts, 3) << "small fills should draw only part of the tile";
}

// The part of the tile a fill reads holds the whole tile's bytes at the
// same (wrapped) tile pixels, wherever the part lies: inside the tile, or
// in pieces across its right and bottom edges. The whole tile's layers
// reach as far as their effects may; a part's are cut to the part grown by
// how far the effects carry pixels.
TEST(PatternShader, SampledPartHasTheWholeTilesBytes) {
  Scene s;
  // A star without inner radius: its points are slivers, whose coverage
  // cairo changed with where a piece's buffer ended (a piece across the
  // tile's bottom edge lost a fully opaque pixel at a point's tip).
  const doc::NodeId star = s.add(NodeType::Star, s.t.page, 200, 0, 40, 30, {0.9f, 0.5f, 0.1f, 1});
  s.edit(star).strokes = {doc::solid_paint({0, 0, 0.6f, 1})};
  s.edit(star).stroke.mut().weight = 3;
  // Layers with effects that carry pixels across the pieces' sides: a
  // spread, offset shadow, a layer blur and an inner shadow.
  const doc::NodeId frame = s.add(NodeType::Frame, s.t.page, 400, 0, 44, 36, {0.95f, 0.95f, 0.9f, 1});
  const doc::NodeId shadowed = s.add(NodeType::Rectangle, frame, 4, 3, 18, 12, {0.2f, 0.4f, 0.8f, 1});
  doc::DropShadow drop;
  drop.offset = {3, 5};
  drop.radius = 6;
  drop.spread = 2;
  drop.color = {0, 0, 0, 0.6f};
  s.edit(shadowed).cold_mut().effects = {doc::Effect{drop, true}};
  const doc::NodeId blurred = s.add(NodeType::Ellipse, frame, 20, 14, 20, 18, {0.8f, 0.2f, 0.3f, 1});
  doc::LayerBlur blur;
  blur.radius = 3;
  s.edit(blurred).cold_mut().effects = {doc::Effect{blur, true}};
  const doc::NodeId inner = s.add(NodeType::Rectangle, frame, 26, 2, 14, 10, {0.3f, 0.8f, 0.4f, 1});
  doc::InnerShadow inner_shadow;
  inner_shadow.offset = {-2, 2};
  inner_shadow.radius = 3;
  s.edit(inner).cold_mut().effects = {doc::Effect{inner_shadow, true}};
  // Translucent layers that read what lies behind them, a background blur
  // and glass, over stripes that show what they read; the blur sits in a
  // group with a layer blur of its own, which spreads what it reads.
  const doc::NodeId behind = s.add(NodeType::Frame, s.t.page, 500, 0, 40, 34, {0.9f, 0.9f, 0.95f, 1});
  for (int i = 0; i < 5; ++i) {
    s.add(NodeType::Rectangle, behind, 2 + 8 * i, 0, 3, 34, {0.1f * i, 0.7f - 0.1f * i, 0.2f, 1});
  }
  const doc::NodeId frosted = s.add(NodeType::Group, behind, 0, 0, 40, 34, {0, 0, 0, 0});
  s.edit(frosted).opacity = 0.9f;
  doc::LayerBlur soft;
  soft.radius = 1;
  s.edit(frosted).cold_mut().effects = {doc::Effect{soft, true}};
  const doc::NodeId blur_behind = s.add(NodeType::Rectangle, frosted, 1, 20, 16, 12, {1, 1, 1, 0.3f});
  doc::BackgroundBlur background;
  background.radius = 8;
  s.edit(blur_behind).cold_mut().effects = {doc::Effect{background, true}};
  const doc::NodeId glass = s.add(NodeType::Rectangle, behind, 22, 1, 16, 14, {1, 1, 1, 0.2f});
  doc::Glass lens;
  lens.depth = 6;
  lens.frost = 3;
  s.edit(glass).cold_mut().effects = {doc::Effect{lens, true}};
  // A second blur over the first reads what that one made of what lies
  // further out: their reads add up.
  const doc::NodeId over = s.add(NodeType::Rectangle, behind, 6, 24, 10, 8, {1, 1, 1, 0.2f});
  s.edit(over).cold_mut().effects = {doc::Effect{background, true}};
  struct Source {
    const char* name;
    doc::NodeId id;
    double scale;
  };
  const Source sources[] = {{"sliver star", star, 0.7},
                            {"layers with effects", frame, 1.3},
                            {"layers reading behind themselves", behind, 1.1}};
  constexpr double kBox = 70;
  const auto wrapped = [](std::int64_t v, std::uint32_t side) {
    return static_cast<std::uint32_t>((v % std::int64_t{side} + side) % side);
  };
  for (const Source& source : sources) {
    doc::PatternPaint pattern;
    pattern.source = source.id;
    pattern.scale = source.scale;
    pattern.spacing = {3, 5};
    int pieces = 0;
    for (const double k : {1.0, 1.37, 2.5}) {
      const auto whole = pattern_shader(s.t.doc, pattern, kBox, kBox, k, 0, 1);
      ASSERT_TRUE(whole.has_value()) << source.name;
      const PixelBuffer& tile = *std::get<ImageShader>(*whole).pixmap;
      ASSERT_TRUE(std::any_of(tile.pixels.begin(), tile.pixels.end(), [](auto v) { return v != 0; }));
      // Regions 9.7 x 6.3 box units read from every 2.3 x 3.1 of the
      // first cells.
      for (double x = 0; x < 30; x += 2.3) {
        for (double y = 0; y < 30; y += 3.1) {
          const auto part = sampled_pattern_shader(s.t.doc, pattern, kBox, kBox, k, 0, 1, nullptr,
                                                   geom::Bounds{x, y, x + 9.7, y + 6.3});
          ASSERT_TRUE(part.has_value()) << source.name;
          const auto& shader = std::get<ImageShader>(*part);
          ASSERT_FALSE(shader.repeat) << source.name << ": the region is smaller than a tile";
          const PixelBuffer& drawn = *shader.pixmap;
          pieces += wrapped(shader.origin_x, tile.width) + drawn.width > tile.width ||
                    wrapped(shader.origin_y, tile.height) + drawn.height > tile.height;
          std::size_t differ = 0;
          for (std::uint32_t j = 0; j < drawn.height; ++j) {
            for (std::uint32_t i = 0; i < drawn.width; ++i) {
              const std::uint8_t* a = drawn.row(j) + std::size_t{i} * 4;
              const std::uint8_t* b = tile.row(wrapped(shader.origin_y + std::int64_t{j}, tile.height)) +
                                      std::size_t{wrapped(shader.origin_x + std::int64_t{i}, tile.width)} * 4;
              differ += !std::equal(a, a + 4, b);
            }
          }
          EXPECT_EQ(differ, 0u) << source.name << ", scale " << k << ", region at " << x << "," << y;
        }
      }
    }
    EXPECT_GE(pieces, 40) << source.name << ": regions should cross the tile's edges";
  }
}

TEST(PatternShader, NestsTwoLevelsDeepOnly) {
  // The drawn rectangle's pattern shows a source whose own pattern shows a
  // source whose pattern is not drawn any more: a third level.
  Scene s;
  const doc::NodeId third = s.add(NodeType::Rectangle, s.t.page, 300, 0, 4, 4, {1, 0, 0, 1});
  const doc::NodeId second = s.add(NodeType::Rectangle, s.t.page, 200, 0, 4, 4, {0, 1, 0, 1});
  const doc::NodeId first = s.add(NodeType::Rectangle, s.t.page, 100, 0, 4, 4, {0, 0, 0, 0});
  const doc::NodeId shown = s.add(NodeType::Rectangle, s.t.page, 0, 0, 8, 8, {0, 0, 0, 0});
  auto pattern = [](doc::NodeId source) {
    doc::PatternPaint p;
    p.source = source;
    doc::Paint paint;
    paint.kind = p;
    return paint;
  };
  s.edit(second).fills.mut().push_back(pattern(third));
  s.edit(first).fills = {pattern(second)};
  s.edit(shown).fills = {pattern(first)};
  const PixelBuffer b = s.draw();
  EXPECT_EQ(px(b, 2, 2), (Px{0, 255, 0, 255}));
  EXPECT_EQ(px(b, 6, 6), (Px{0, 255, 0, 255}));

  // A page is no source; a missing node neither.
  s.edit(shown).fills = {pattern(s.t.page)};
  EXPECT_EQ(px(s.draw(), 2, 2), kClear);
  s.edit(shown).fills = {pattern(9999)};
  EXPECT_EQ(px(s.draw(), 2, 2), kClear);
}

TEST(TilesAhead, FillsTakeTheTilesDrawnAheadForThem) {
  Scene s;
  // Stripes under a background blur and glass, which read them; and
  // stripes alone.
  const doc::NodeId reading = s.add(NodeType::Frame, s.t.page, 500, 0, 40, 34, {0.9f, 0.9f, 0.95f, 1});
  const doc::NodeId plain = s.add(NodeType::Frame, s.t.page, 600, 0, 30, 30, {0.9f, 0.95f, 0.9f, 1});
  for (int i = 0; i < 5; ++i) {
    s.add(NodeType::Rectangle, reading, 2 + 8 * i, 0, 3, 34, {0.1f * i, 0.7f - 0.1f * i, 0.2f, 1});
    s.add(NodeType::Rectangle, plain, 1 + 6 * i, 0, 2, 30, {0.7f - 0.1f * i, 0.1f * i, 0.3f, 1});
  }
  const doc::NodeId blur = s.add(NodeType::Rectangle, reading, 1, 18, 20, 12, {1, 1, 1, 0.3f});
  doc::BackgroundBlur background;
  background.radius = 6;
  s.edit(blur).cold_mut().effects = {doc::Effect{background, true}};
  const doc::NodeId glass = s.add(NodeType::Rectangle, reading, 22, 1, 16, 14, {1, 1, 1, 0.2f});
  doc::Glass lens;
  lens.depth = 6;
  lens.frost = 3;
  s.edit(glass).cold_mut().effects = {doc::Effect{lens, true}};
  auto patterned = [&](doc::NodeId parent, double x, double y, double w, double h, doc::NodeId source,
                       double scale) {
    const doc::NodeId id = s.add(NodeType::Rectangle, parent, x, y, w, h, {0, 0, 0, 0});
    doc::PatternPaint pattern;
    pattern.source = source;
    pattern.scale = scale;
    pattern.spacing = {3, 5};
    doc::Paint paint;
    paint.kind = pattern;
    s.edit(id).fills = {paint};
    return id;
  };
  const doc::NodeId clip = s.add(NodeType::Frame, s.t.page, 100, 20, 50, 50, {1, 1, 1, 1});
  s.edit(clip).clip = true;
  const doc::NodeId in_view = patterned(s.t.page, 20, 20, 60, 40, reading, 1.1);
  const doc::NodeId clipped = patterned(clip, -20, -10, 120, 90, reading, 1.3);
  const doc::NodeId wide = patterned(s.t.page, 10, 130, 180, 60, reading, 0.3);
  const doc::NodeId half_out = patterned(s.t.page, 150, 120, 100, 100, reading, 3);
  const doc::NodeId of_plain = patterned(s.t.page, 20, 80, 40, 30, plain, 1);
  const doc::NodeId cut = patterned(s.t.page, 60, 60, 80, 50, reading, 2.2);
  patterned(s.t.page, 5000, 0, 60, 40, reading, 1.1);
  const doc::NodeId page[] = {s.t.page};
  const PixelRect view{0, 0, 200, 200};
  tbb::task_arena eight(8);
  eight.execute([&] {
    TilesAhead tiles(s.t.doc, page, {}, view, 0);
    tiles.wait();
    // The six fills in the view, whether their source reads behind itself
    // or not.
    EXPECT_EQ(tiles.drawn(), 6u);
    // Each fill, into a buffer at (x, y) of the view as the drawing would
    // fill it, has the bytes of the fill that draws its own tile.
    struct Case {
      const char* name;
      doc::NodeId id;
      std::int32_t x;
      std::int32_t y;
      std::uint32_t width;
      std::uint32_t height;
      bool taken;
    };
    const Case cases[] = {
        {"in the view", in_view, 0, 0, 200, 200, true},
        {"in the part of the view its frame clips", clipped, 100, 20, 50, 50, true},
        {"reading every tile pixel: the whole tile", wide, 0, 0, 200, 200, true},
        {"into a buffer reaching past what was drawn", half_out, -60, -60, 400, 400, false},
        {"into a layer of its own, cut by the view", half_out, 150, 120, 50, 80, true},
        {"a source that reads nothing", of_plain, 0, 0, 200, 200, true},
        {"into a layer holding a part of it only", cut, 95, 75, 30, 20, true},
    };
    for (const Case& c : cases) {
      const doc::Node& node = s.t.get(c.id);
      const auto shape = render_path(s.t.doc, node, 0);
      ASSERT_TRUE(shape.has_value()) << c.name;
      const auto path = to_raster_path(shape->path);
      const geom::Transform place =
          affine_mul({1, 0, 0, 1, -double{1} * c.x, -double{1} * c.y}, doc::world_transform(s.t.doc, c.id));
      PixelBuffer own = *PixelBuffer::make(c.width, c.height);
      PixelBuffer taken = *PixelBuffer::make(c.width, c.height);
      fill_with_paints(own, *path, *node.fills, node.width, node.height, place, false, 0, s.t.doc);
      const std::uint64_t before = tiles.taken();
      fill_with_paints(taken, *path, *node.fills, node.width, node.height, place, false, 0, s.t.doc, nullptr,
                       &tiles);
      EXPECT_EQ(tiles.taken() - before, c.taken ? 1u : 0u) << c.name;
      EXPECT_TRUE(std::any_of(own.pixels.begin(), own.pixels.end(), [](auto v) { return v != 0; })) << c.name;
      EXPECT_EQ(testing::differences(own, taken), "") << c.name;
    }
  });
  // On one thread nothing is drawn ahead.
  tbb::task_arena one(1);
  one.execute([&] {
    TilesAhead tiles(s.t.doc, page, {}, view, 0);
    tiles.wait();
    EXPECT_EQ(tiles.drawn(), 0u);
  });
}

TEST(ShapesAhead, WorksOutTheStrokesAndBooleansThatMayReachTheView) {
  Scene s;
  // Outlines are cached by their shape: every layer gets a width of its
  // own.
  double width = 40;
  auto stroked = [&](doc::NodeId parent, double x, double y, auto edit) {
    const doc::NodeId id = s.add(NodeType::Rectangle, parent, x, y, ++width, 30, {0, 0, 1, 1});
    doc::Node& n = s.edit(id);
    n.strokes = {doc::solid_paint({0, 0, 0, 1})};
    n.stroke.mut().weight = 2;
    n.stroke.mut().align = doc::StrokeAlign::Center;
    n.stroke.mut().dashes = {4, 2};
    edit(n);
    return id;
  };
  auto as_is = [](doc::Node&) {};
  const doc::NodeId near_frame = s.add(NodeType::Frame, s.t.page, 100, 100, 80, 80, {1, 1, 1, 1});
  const doc::NodeId far_frame = s.add(NodeType::Frame, s.t.page, 150, 150, 200, 200, {1, 1, 1, 1});
  doc::Shadow shadow;
  shadow.offset = {-80, 0};
  shadow.radius = 4;
  shadow.color = {0, 0, 0, 1};
  // Two overlapping squares, of a size of their own so that no two
  // booleans share a cached shape.
  auto boolean = [&](doc::NodeId parent, double x, double y, auto edit) {
    const doc::NodeId id = s.add(NodeType::BooleanOp, parent, x, y, 30, 20, {1, 0, 0, 1});
    s.add(NodeType::Rectangle, id, 0, 0, 20, ++width / 4, {1, 0, 0, 1});
    s.add(NodeType::Rectangle, id, 10, 0, 20, 20, {1, 0, 0, 1});
    edit(s.edit(id));
    return id;
  };
  struct Case {
    const char* name;
    doc::NodeId id;
    bool ahead;
  };
  const Case strokes[] = {
      {"dashed, in the view", stroked(s.t.page, 20, 20, as_is), true},
      {"dashed, far outside", stroked(s.t.page, 5000, 5000, as_is), false},
      {"outside, its shadow reaching in",
       stroked(s.t.page, 230, 20,
               [&](doc::Node& n) { n.cold_mut().effects = {doc::Effect{doc::DropShadow{shadow}}}; }),
       true},
      {"hidden", stroked(s.t.page, 20, 80, [](doc::Node& n) { n.visible = false; }), false},
      {"in a frame in the view", stroked(near_frame, 10, 10, as_is), true},
      {"moved out of the view by its frame", stroked(far_frame, 100, 100, as_is), false},
  };
  const Case booleans[] = {
      {"boolean in the view", boolean(s.t.page, 20, 150, as_is), true},
      {"boolean far outside", boolean(s.t.page, 5000, 20, as_is), false},
      {"hidden boolean", boolean(s.t.page, 60, 150, [](doc::Node& n) { n.visible = false; }), false},
      {"boolean in a frame in the view", boolean(near_frame, 40, 40, as_is), true},
  };
  const doc::NodeId page[] = {s.t.page};
  auto stroke_ahead = [&](const Case& c) {
    const std::size_t before = stroke_cache().size();
    EXPECT_TRUE(node_stroke_path(s.t.doc, s.t.get(c.id)).has_value()) << c.name;
    return stroke_cache().size() == before;
  };
  auto boolean_ahead = [&](const Case& c) {
    const std::size_t before = boolean_cache().size();
    EXPECT_TRUE(render_path(s.t.doc, s.t.get(c.id), 0).has_value()) << c.name;
    return boolean_cache().size() == before;
  };
  // Several threads, whatever the machine has: on one nothing is worked
  // out ahead (below).
  stroke_cache().clear();
  boolean_cache().clear();
  tbb::task_arena eight(8);
  eight.execute([&] {
    ShapesAhead ahead(s.t.doc, page, {}, PixelRect{0, 0, 200, 200});
    ahead.wait();
  });
  for (const Case& c : strokes) EXPECT_EQ(stroke_ahead(c), c.ahead) << c.name;
  for (const Case& c : booleans) EXPECT_EQ(boolean_ahead(c), c.ahead) << c.name;

  // On one thread nothing is worked out ahead.
  stroke_cache().clear();
  boolean_cache().clear();
  tbb::task_arena one(1);
  one.execute([&] {
    ShapesAhead ahead(s.t.doc, page, {}, PixelRect{0, 0, 200, 200});
    ahead.wait();
  });
  EXPECT_EQ(stroke_cache().size(), 0u);
  EXPECT_EQ(boolean_cache().size(), 0u);
}


// A shape filled with several paints has its coverage worked out once for
// them all, and gets the bytes of each paint working its own out: paints of
// every kind over one another, a picture at an opacity (whose blend scales
// a copy of the coverage, which the paints after it must not read), hidden
// and clear paints, plus darker (blended apart), a pattern, both fill
// rules, a turned shape and one reaching past the buffer, over a buffer of
// premultiplied bytes of every alpha.
TEST(FillWithPaints, CoverageWorkedOutOnceHasEachPaintsBytes) {
  Scene s;
  const doc::NodeId source = s.add(NodeType::Frame, s.t.page, 500, 0, 12, 10, {0.9f, 0.2f, 0.3f, 1});
  s.add(NodeType::Ellipse, source, 2, 2, 7, 6, {0.1f, 0.6f, 0.9f, 0.8f});
  auto solid = [](float r, float g, float b, float a) { return doc::solid_paint({r, g, b, a}); };
  auto gradient = [](doc::GradientKind kind, float opacity) {
    doc::Gradient g;
    g.kind = kind;
    g.from = {0.1, 0.2};
    g.to = {0.9, 0.7};
    g.stops = {{0, {1, 0.2f, 0, 1}}, {0.6f, {0, 0.4f, 1, 0.7f}}, {1, {0.2f, 1, 0.3f, 1}}};
    doc::Paint p;
    p.kind = g;
    p.opacity = opacity;
    return p;
  };
  auto blended = [](doc::Paint p, doc::BlendMode mode) {
    p.blend = mode;
    return p;
  };
  auto hidden = [](doc::Paint p) {
    p.visible = false;
    return p;
  };
  doc::PatternPaint pattern;
  pattern.source = source;
  pattern.scale = 0.8;
  pattern.spacing = {2, 3};
  doc::Paint patterned;
  patterned.kind = pattern;
  patterned.opacity = 0.9f;
  geom::BezierPath star;
  for (int k = 0; k < 5; ++k) {
    const double a = k * 4 * std::numbers::pi / 5;
    const geom::Point at{30 + 26 * std::cos(a), 24 + 22 * std::sin(a)};
    if (k == 0)
      star.move_to(at);
    else
      star.line_to(at);
  }
  star.close_path();
  const RasterPath star_path = *to_raster_path(star);
  const RasterPath ring = *to_raster_path(geom::ellipse_path(58, 46, 0, 2 * std::numbers::pi, 0.45));
  struct Case {
    const char* name;
    std::vector<doc::Paint> paints;
    const RasterPath* path;
    bool even_odd;
    geom::Transform transform;
  };
  const geom::Transform at{1, 0, 0, 1, 3.25, 2.5};
  const geom::Transform turned{0.82, 0.57, -0.57, 0.82, 24, -9.5};
  const Case cases[] = {
      {"two solids", {solid(1, 0, 0, 1), solid(0, 0, 1, 0.5f)}, &star_path, false, at},
      {"solid under a gradient", {solid(0.2f, 0.8f, 0.1f, 1), gradient(doc::GradientKind::Linear, 1)}, &ring, false, at},
      {"a picture at an opacity, then solids",
       {gradient(doc::GradientKind::Diamond, 0.45f), solid(0, 0, 0, 0.6f), solid(1, 1, 0, 0.3f)}, &star_path, true, at},
      {"solid, a picture at an opacity, a gradient",
       {solid(0.5f, 0.1f, 0.9f, 0.8f), gradient(doc::GradientKind::Diamond, 0.3f),
        gradient(doc::GradientKind::Radial, 0.7f)},
       &ring, true, turned},
      {"hidden and clear paints among them",
       {hidden(solid(1, 0, 0, 1)), solid(0, 1, 0, 0.5f), solid(0, 0, 0, 0), gradient(doc::GradientKind::Angular, 0)},
       &star_path, false, turned},
      {"plus darker among them",
       {solid(0.9f, 0.9f, 0.2f, 1), blended(solid(0.4f, 0.1f, 0.3f, 0.8f), doc::BlendMode::PlusDarker),
        gradient(doc::GradientKind::Linear, 0.6f)},
       &ring, false, at},
      {"blend modes", {blended(solid(0.3f, 0.7f, 0.2f, 0.9f), doc::BlendMode::Multiply),
                       blended(gradient(doc::GradientKind::Radial, 0.8f), doc::BlendMode::Screen),
                       blended(solid(0.8f, 0.2f, 0.6f, 1), doc::BlendMode::Hue)},
       &star_path, true, at},
      {"a pattern over a solid", {solid(0.1f, 0.1f, 0.4f, 1), patterned}, &ring, false, turned},
      {"reaching past the buffer", {gradient(doc::GradientKind::Diamond, 0.55f), solid(0.9f, 0.3f, 0.1f, 0.7f)},
       &star_path, false, {1.6, 0, 0, 1.5, -19.5, -11.25}},
      {"one paint", {gradient(doc::GradientKind::Diamond, 0.5f)}, &ring, false, at},
  };
  PixelBuffer start = *PixelBuffer::make(64, 52);
  for (std::size_t i = 0; i < start.pixels.size(); i += 4) {
    const auto a = static_cast<std::uint8_t>((i * 37 / 4) % 256);
    for (int c = 0; c < 3; ++c) start.pixels[i + c] = static_cast<std::uint8_t>((i * (c + 5) / 4) % (a + 1u));
    start.pixels[i + 3] = a;
  }
  for (const Case& c : cases) {
    PixelBuffer once = start;
    PixelBuffer each = start;
    fill_with_paints(once, *c.path, c.paints, 58, 46, c.transform, c.even_odd, 0, s.t.doc);
    set_shared_paint_coverage(false);
    fill_with_paints(each, *c.path, c.paints, 58, 46, c.transform, c.even_odd, 0, s.t.doc);
    set_shared_paint_coverage(true);
    EXPECT_NE(testing::differences(each, start), "") << c.name;
    EXPECT_EQ(testing::differences(once, each), "") << c.name;
  }
}

}  // namespace
}  // namespace sketvane::render
