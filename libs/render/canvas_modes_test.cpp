/*
 * Checks the approximate drawing pixel by pixel, on buffers small enough for the expected bytes to
 * be worked out by hand. The lower tests call the fill and coverage functions directly, and the
 * fast fill is held against a slow reference that works out each pixel alone. The upper ones build
 * a small document and go through draw_node with `approximate` set, so the choice of path, the
 * average colour and the coverage are tested together. Expected bytes are premultiplied:
 * half-covered opaque red is 128, 0, 0, 128.
 */
#include <gtest/gtest.h>

#include <numbers>

#include "doc/tree/document_test_fixture.hpp"
#include "render/canvas_modes.hpp"
#include "render/draw.hpp"

namespace sketvane::render {
namespace {

using doc::NodeType;
using Px = std::array<std::uint8_t, 4>;

Px px(const PixelBuffer& b, std::uint32_t x, std::uint32_t y) {
  const std::uint8_t* p = b.at(x, y);
  return {p[0], p[1], p[2], p[3]};
}

TEST(FillRectAa, CoverageFromOverlap) {
  PixelBuffer b = *PixelBuffer::make(4, 1);
  fill_rect_aa(b, {0.5, 0, 2, 1}, 1, 0, 0, 1);
  EXPECT_EQ(px(b, 0, 0), (Px{128, 0, 0, 128}));  // half a pixel: 255 × 0.5 + 0.5
  EXPECT_EQ(px(b, 1, 0), (Px{255, 0, 0, 255}));
  EXPECT_EQ(px(b, 2, 0), (Px{0, 0, 0, 0}));
  // The bytes are cut off after 0.5 is added: red keeps 255 × 0.75 = 191.25 and ends as 191, blue
  // gets 63.75 and ends as 64. Alpha stays 255 because the quarter lost is put back by the new
  // colour.
  fill_rect_aa(b, {1, 0, 4, 1}, 0, 0, 1, 0.25f);  // a quarter of blue over red
  EXPECT_EQ(px(b, 1, 0), (Px{191, 0, 64, 255}));
  EXPECT_EQ(px(b, 3, 0), (Px{0, 0, 64, 64}));
  const PixelBuffer before = b;
  fill_rect_aa(b, {-5, -5, -1, -1}, 1, 1, 1, 1);  // outside
  fill_rect_aa(b, {0, 0, 4, 1}, 1, 1, 1, 0);      // alpha 0
  EXPECT_EQ(b.pixels, before.pixels);
}

// Each pixel's coverage worked out on its own, as the fill is defined.
void fill_rect_by_pixel(PixelBuffer& buffer, const geom::Bounds& rect, float r, float g, float b, float alpha) {
  // The rectangle is cut to the buffer before any cast, so no negative coordinate is turned into
  // an unsigned one. The negated comparisons below also return for NaN edges, which `x1 <= x0`
  // would let through.
  const double a = std::clamp(static_cast<double>(alpha), 0.0, 1.0);
  const double x0 = std::max(rect.x0, 0.0), y0 = std::max(rect.y0, 0.0);
  const double x1 = std::min(rect.x1, static_cast<double>(buffer.width));
  const double y1 = std::min(rect.y1, static_cast<double>(buffer.height));
  if (a == 0 || !(x1 > x0) || !(y1 > y0)) return;
  // The half is added here and kept as a fraction, so the cast at full coverage rounds to nearest:
  // 0.45 gives 114.75 + 0.5 = 115.25, stored as 115.
  auto channel = [](float v) { return std::clamp(std::clamp(static_cast<double>(v), 0.0, 1.0) * 255.0 + 0.5, 0.0, 255.0); };
  const double colour[4] = {channel(r), channel(g), channel(b), 255.0};
  // Starts at the pixel holding the upper edge and compares with the uncut lower edge, so part
  // rows at both ends count. From 0.25 to 4.75, rows 0 and 4 each get 0.75 and the rows between
  // get 1.
  for (auto y = static_cast<std::uint32_t>(y0); y < y1; ++y) {
    const double cover_y = std::min(y + 1.0, y1) - std::max(static_cast<double>(y), y0);
    for (auto x = static_cast<std::uint32_t>(x0); x < x1; ++x) {
      // Overlap in x times overlap in y, which also holds for a rectangle inside one pixel: 2.2 to
      // 2.7 by 1.1 to 1.6 gives 0.5 × 0.5 = 0.25.
      const double k = (std::min(x + 1.0, x1) - std::max(static_cast<double>(x), x0)) * cover_y * a;
      std::uint8_t* p = buffer.row(y) + std::size_t{x} * 4;
      for (int c = 0; c < 4; ++c) {
        p[c] = k >= 1 ? static_cast<std::uint8_t>(colour[c])
                      : static_cast<std::uint8_t>(std::clamp(p[c] * (1 - k) + colour[c] * k + 0.5, 0.0, 255.0));
      }
    }
  }
}

// Rectangles at whole and part pixels, narrower than a pixel, reaching
// past the buffer's sides, at full and part alpha, over a background of
// every kind of byte: the fill puts down what each pixel's own coverage
// gives.
TEST(FillRectAa, SameAsEachPixelOnItsOwn) {
  struct Case {
    geom::Bounds rect;
    float alpha;
  };
  // The rectangle of no width and the one outside must leave the background alone. At alpha 0.999
  // no pixel reaches full coverage, so even whole pixels take the blending branch.
  const Case cases[] = {
      {{1, 1, 7, 5}, 1},          {{0.5, 0.25, 6.5, 4.75}, 1},  {{0.3, 0.3, 0.9, 8}, 1},
      {{2.2, 1.1, 2.7, 1.6}, 1},  {{-3, -2, 4.4, 3.3}, 0.6f},  {{3.5, 2, 20, 30}, 0.35f},
      {{0, 0, 9, 6}, 0.999f},     {{1.75, 0, 3.25, 6}, 1},     {{4, 1.5, 4, 3}, 1},
      {{-10, -10, -1, -1}, 1},    {{0, 0, 9, 6}, 1},           {{5.01, 0.99, 8.99, 5.01}, 0.5f},
  };
  for (const Case& c : cases) {
    PixelBuffer fast = *PixelBuffer::make(9, 6);
    // The product wraps at 256, and as 37 is odd no value repeats within 256 bytes. Colour bytes
    // may exceed their alpha, so the fill cannot lean on a valid premultiplied background.
    for (std::size_t i = 0; i < fast.pixels.size(); ++i) fast.pixels[i] = static_cast<std::uint8_t>(i * 37 + 11);
    PixelBuffer plain = fast;
    fill_rect_aa(fast, c.rect, 0.2f, 0.9f, 0.45f, c.alpha);
    fill_rect_by_pixel(plain, c.rect, 0.2f, 0.9f, 0.45f, c.alpha);
    // Equality is exact, so a change to the order of the floating-point steps in fill_rect_aa that
    // moves one byte by one fails here.
    EXPECT_EQ(fast.pixels, plain.pixels) << c.rect.x0 << "," << c.rect.y0 << " " << c.rect.x1 << "," << c.rect.y1
                                         << " alpha " << c.alpha;
  }
}

TEST(CoverageFraction, ShareOfTheBoxByKind) {
  struct Case {
    const char* name;
    NodeType type;
    double width;
    double height;
    double radius;
    double expected;
  };
  // Four corners of radius r lose (4 − π) × r² together. Radius 5 on a 10 × 10 box leaves 0.785,
  // the same as the ellipse, and radius 50 is held to 5, half the side. An empty box gives 1
  // rather than a division by its zero area.
  const Case cases[] = {
      {"ellipse", NodeType::Ellipse, 10, 10, 0, std::numbers::pi / 4},
      {"polygon", NodeType::Polygon, 10, 10, 0, 0.6},
      {"star", NodeType::Star, 10, 10, 0, 0.5},
      {"square rectangle", NodeType::Rectangle, 10, 10, 0, 1},
      {"round rectangle", NodeType::Rectangle, 10, 10, 5, 1 - (4 - std::numbers::pi) * 25 / 100},
      {"radius beyond half", NodeType::Rectangle, 10, 10, 50, 1 - (4 - std::numbers::pi) * 25 / 100},
      {"empty box", NodeType::Rectangle, 0, 10, 5, 1},
  };
  for (const Case& c : cases) {
    doc::Node n = doc::Node::make(2, doc::NodeKind::of_type(c.type), "n", c.width, c.height);
    n.cold_mut().corners.radii = {c.radius, c.radius, c.radius, c.radius};
    EXPECT_NEAR(coverage_fraction(n), c.expected, 1e-9) << c.name;
  }
  doc::TextData text;
  // The space and the line break are not counted as glyphs, which leaves three of the five
  // characters.
  text.characters = "ab c\n";
  text.style.font_size = 10;
  // 3 glyphs × 0.5 × 1.2 × 100 / 1000, a quarter of it.
  EXPECT_FLOAT_EQ(text_coverage_fraction(text, 100, 10), 0.045f);
  EXPECT_EQ(text_coverage_fraction(text, 0, 10), 0);
}

TEST(Approximate, TinyLayersBecomeAverageRectangles) {
  doc::testing::TestDoc t;
  const doc::NodeId frame = t.add(NodeType::Frame, t.page, 0, 0, 100, 100);
  // With the frame's own paints gone, the colour read back can only come from the rectangle.
  t.edit(frame).fills = {};
  t.edit(frame).strokes = {};
  t.edit(frame).clip = false;
  const doc::NodeId rect = t.add(NodeType::Rectangle, frame, 0, 0, 10, 10);
  doc::Gradient g;
  g.stops = {{0, {1, 0, 0, 1}}, {1, {0, 0, 1, 1}}};
  doc::Paint paint;
  paint.kind = g;
  t.edit(rect).fills = {paint};
  t.edit(rect).strokes = {};
  PixelBuffer b = *PixelBuffer::make(2, 2);
  RenderContext context;
  context.document = &t.doc;
  context.zoom = 0.1;  // the rectangle covers one device pixel
  context.approximate = true;
  // The scale stands both in `zoom` and in the transform, and the two agree: 10 units × 0.1 = 1
  // pixel.
  draw_node(context, b, t.page, {0.1, 0, 0, 0.1, 0, 0}, 0);
  // The plain mean of the stops, over exactly its pixel.
  EXPECT_EQ(px(b, 0, 0), (Px{128, 0, 128, 255}));
  EXPECT_EQ(px(b, 1, 1), (Px{0, 0, 0, 0}));

  // An image paint rules the approximation out.
  doc::Paint image;
  image.kind = doc::ImagePaint{};
  t.edit(rect).fills = {image};
  EXPECT_FALSE(can_approximate(t.doc, t.get(frame), 0));
  // The gradient is put back first, so that the mask alone is what rules the approximation out.
  t.edit(rect).fills = {paint};
  t.edit(rect).is_mask = true;
  EXPECT_FALSE(can_approximate(t.doc, t.get(frame), 0));
  // The mask flag is still set; hiding the layer is enough for it to be passed over.
  t.edit(rect).visible = false;
  EXPECT_TRUE(can_approximate(t.doc, t.get(frame), 0));
}

TEST(FillSmallRectFast, OnlySmallSquareSolidBoxes) {
  struct Case {
    const char* name;
    NodeType type;
    double size;
    double radius;
    geom::Transform transform;
    bool gradient;
    bool applies;
  };
  // A quarter turn leaves the box axis-aligned, yet the fast fill still declines it. A radius of
  // 0.5 counts as square, one of 2 does not.
  const Case cases[] = {
      {"small rectangle", NodeType::Rectangle, 4, 0, {}, false, true},
      {"too large", NodeType::Rectangle, 40, 0, {}, false, false},
      {"rounded", NodeType::Rectangle, 4, 2, {}, false, false},
      {"tiny radius", NodeType::Rectangle, 4, 0.5, {}, false, true},
      {"rotated", NodeType::Rectangle, 4, 0, {0, 1, -1, 0, 4, 0}, false, false},
      {"gradient", NodeType::Rectangle, 4, 0, {}, true, false},
      {"ellipse", NodeType::Ellipse, 4, 0, {}, false, false},
  };
  for (const Case& c : cases) {
    doc::Node n = doc::Node::make(2, doc::NodeKind::of_type(c.type), "n", c.size, c.size);
    // One rounded corner is enough to disqualify the box.
    n.cold_mut().corners.radii = {c.radius, 0, 0, 0};
    if (c.gradient) {
      doc::Paint p;
      p.kind = doc::Gradient{};
      n.fills = {p};
    } else {
      n.fills = {doc::solid_paint({0, 1, 0, 1})};
    }
    PixelBuffer b = *PixelBuffer::make(8, 8);
    EXPECT_EQ(fill_small_rect_fast(b, n, c.transform), c.applies) << c.name;
    if (c.applies) {
      EXPECT_EQ(px(b, 1, 1), (Px{0, 255, 0, 255})) << c.name;
    }
  }
}

TEST(Approximate, TinyEllipseCoversAQuarterPiOfItsPixel) {
  doc::testing::TestDoc t;
  // Added before the ellipse so that it lies beneath it and gives the uncovered share a known
  // colour.
  const doc::NodeId white = t.add(NodeType::Rectangle, t.page, 0, 0, 2, 2);
  t.edit(white).fills = {doc::solid_paint({1, 1, 1, 1})};
  t.edit(white).strokes = {};
  const doc::NodeId dot = t.add(NodeType::Ellipse, t.page, 0, 0, 1, 1);
  t.edit(dot).fills = {doc::solid_paint({1, 0, 0, 1})};
  t.edit(dot).strokes = {};
  PixelBuffer b = *PixelBuffer::make(2, 2);
  RenderContext context;
  context.document = &t.doc;
  context.approximate = true;
  draw_node(context, b, t.page, {}, 0);
  // 78.5% red over white: green and blue keep 21.5% of 255.
  EXPECT_EQ(px(b, 0, 0), (Px{255, 55, 55, 255}));
  EXPECT_EQ(px(b, 1, 1), (Px{255, 255, 255, 255}));
}

}  // namespace
}  // namespace sketvane::render
