/*
 * Checks render_pixmap from the outside, through the buffers it returns, and PixelBuffer::to_srgb
 * on hand-written pixels. The size and refusal tests pass no nodes, so region and scale alone
 * decide their results. The drawing tests build a small document with one rectangle and probe
 * pixels inside and outside it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "doc/tree/document_test_fixture.hpp"
#include "render/render.hpp"

namespace sketvane::render {
namespace {

using doc::NodeType;

TEST(RenderPixmap, SizeFollowsScaleAndRegion) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    geom::Bounds region;
    double scale;
    std::uint32_t width;
    std::uint32_t height;
  };
  // Each row is region, scale, then the expected width and height. In the capped row 10 × 64 is
  // 640 and 20 × 64 is 1280.
  const Case cases[] = {
      {{0, 0, 10, 20}, 0, 10, 20},          // scale 0 draws at 1
      {{0, 0, 10, 20}, -3, 10, 20},         // negative
      {{0, 0, 10, 20}, inf, 10, 20},        // infinite
      {{0, 0, 10, 20}, nan, 10, 20},        // not a number
      {{0, 0, 10, 20}, 100, 640, 1280},     // capped at 64
      {{0, 0, 100, 4}, 2.5, 250, 10},       // 250, not 251
      {{0, 0, 100.0000001, 1}, 1, 100, 1},  // within the allowance
      {{5, 0, 3, 10}, 1, 1, 10},            // inverted gives one pixel
      {{0, 0, 0, 0}, 1, 1, 1},              // empty
      {{0, 0, 16384, 1}, 1, 16384, 1},      // the largest side allowed
  };
  doc::Document document;
  for (const Case& c : cases) {
    auto picture = render_pixmap(document, {}, c.region, c.scale, 0);
    // Stops the test here on failure, because the lines below dereference the optional.
    ASSERT_TRUE(picture.has_value()) << c.region.x1 << " at " << c.scale;
    EXPECT_EQ(picture->width, c.width) << c.region.x1 << " at " << c.scale;
    EXPECT_EQ(picture->height, c.height) << c.region.x1 << " at " << c.scale;
    // Four bytes per pixel with no padding between rows.
    EXPECT_EQ(picture->pixels.size(), std::size_t{c.width} * c.height * 4);
  }
}

TEST(RenderPixmap, RefusesWhatCannotBeAnImage) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // 16384.5 passes the limit only once it is rounded up to 16385. The last two rows have a corner
  // that is not finite, one on each axis.
  const geom::Bounds refused[] = {
      {0, 0, 16384.5, 1},
      {0, 0, 1, 16385},
      {nan, 0, 10, 10},
      {0, -inf, 10, 10},
  };
  doc::Document document;
  for (const geom::Bounds& r : refused) {
    EXPECT_FALSE(render_pixmap(document, {}, r, 1, 0).has_value()) << r.x0 << " " << r.y0 << " " << r.x1;
  }
}

TEST(RenderPixmap, PageDrawsChildrenWithoutBackgroundAndSkipsMissingIds) {
  doc::testing::TestDoc t;
  const doc::NodeId rect = t.add(NodeType::Rectangle, t.page, 2, 2, 2, 2);
  t.edit(rect).fills = {doc::solid_paint({0, 0, 1, 1})};
  // The missing id stands first, so the page draws only if the loop carries on after it.
  const doc::NodeId ids[] = {999, t.page};
  auto picture = render_pixmap(t.doc, ids, {0, 0, 6, 6}, 1, 0);
  ASSERT_TRUE(picture.has_value());
  for (std::uint32_t y = 0; y < 6; ++y) {
    for (std::uint32_t x = 0; x < 6; ++x) {
      // The rectangle starts at 2 and is 2 wide, so at scale 1 it covers pixels 2 and 3 on each
      // axis; the upper bound is exclusive.
      const bool inside = x >= 2 && x < 4 && y >= 2 && y < 4;
      const std::uint8_t* p = picture->at(x, y);
      EXPECT_EQ(p[2], inside ? 255 : 0) << x << "," << y;
      // Zero alpha outside the rectangle shows that the page itself painted nothing.
      EXPECT_EQ(p[3], inside ? 255 : 0) << x << "," << y;
    }
  }
}

TEST(RenderPixmap, RegionAndScalePlaceTheNode) {
  doc::testing::TestDoc t;
  const doc::NodeId rect = t.add(NodeType::Rectangle, t.page, 10, 10, 2, 2);
  t.edit(rect).fills = {doc::solid_paint({1, 0, 0, 1})};
  const doc::NodeId ids[] = {rect};
  // The region is 4 units wide, giving 8 pixels at scale 2. The rectangle runs from 10 to 12, so
  // it lands on (10 - 9) × 2 = 2 up to (12 - 9) × 2 = 6, and pixels 2 to 5 are filled.
  auto picture = render_pixmap(t.doc, ids, {9, 9, 13, 13}, 2, 0);
  ASSERT_TRUE(picture.has_value());
  // Must hold before the probes below, which read as far as column 6.
  ASSERT_EQ(picture->width, 8u);
  EXPECT_EQ(picture->at(1, 1)[3], 0);
  EXPECT_EQ(picture->at(2, 2)[0], 255);
  EXPECT_EQ(picture->at(5, 5)[0], 255);
  EXPECT_EQ(picture->at(6, 6)[3], 0);
}

TEST(PixelBuffer, ToSrgbConvertsColourAndKeepsAlpha) {
  PixelBuffer b = *PixelBuffer::make(2, 1);
  // Two pixels: opaque red, then a grey whose 64 stays below its alpha of 128, as premultiplied
  // colour must.
  b.pixels = {255, 0, 0, 255, 64, 64, 64, 128};
  PixelBuffer same = b;
  // Converting from sRGB to sRGB has to leave every byte as it was.
  same.to_srgb(doc::ColorProfile::Srgb);
  EXPECT_EQ(same.pixels, b.pixels);
  b.to_srgb(doc::ColorProfile::DisplayP3);
  // Display P3 red lies outside sRGB: red saturates, green and blue clamp.
  EXPECT_EQ(b.pixels[0], 255);
  EXPECT_EQ(b.pixels[1], 0);
  EXPECT_EQ(b.pixels[3], 255);
  // A grey stays grey (both profiles share the white), alpha untouched.
  EXPECT_NEAR(b.pixels[4], 64, 1);
  EXPECT_EQ(b.pixels[4], b.pixels[5]);
  EXPECT_EQ(b.pixels[7], 128);
}

}  // namespace
}  // namespace sketvane::render
