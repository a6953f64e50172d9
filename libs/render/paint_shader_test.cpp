/*
 * Checks paint conversion at three levels: whole paints through paint_shader, the gradient and
 * image matrices on their own, and the choice of padding in image_shader. Tables of cases pair an
 * input with the exact colour or the points it must give, mostly with numbers that floating point
 * holds exactly, so plain equality works. The image tests read the picture's size or the repeat
 * flag instead of drawing anything.
 */
#include <gtest/gtest.h>

#include "render/paint_shader.hpp"

namespace sketvane::render {
namespace {

doc::Paint solid(doc::Color c, float opacity) {
  doc::Paint p = doc::solid_paint(c);
  p.opacity = opacity;
  return p;
}

TEST(PaintShader, SolidAlphaAndRefusals) {
  const doc::Document document;
  // An empty color means the paint must give no shader at all.
  struct Case {
    doc::Paint paint;
    std::optional<ShaderColor> color;
  };
  // Opaque red at full opacity, so the visible flag alone can cause the refusal.
  doc::Paint hidden = solid({1, 0, 0, 1}, 1);
  hidden.visible = false;
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const Case cases[] = {
      {solid({1, 0, 0, 0.5f}, 0.5f), ShaderColor{1, 0, 0, 0.25f}},
      {solid({0, 1, 0, 1}, 2), ShaderColor{0, 1, 0, 1}},
      {solid({2, 0, 0, 1}, 1), ShaderColor{0, 0, 0, 1}},  // out of range: opaque black
      {solid({nan, 0, 0, 0.5f}, 1), ShaderColor{0, 0, 0, 1}},
      {solid({1, 0, 0, 0}, 1), std::nullopt},
      {solid({1, 0, 0, 1}, 0), std::nullopt},
      {solid({1, 0, 0, nan}, 1), std::nullopt},
      {hidden, std::nullopt},
  };
  for (const Case& c : cases) {
    auto shader = paint_shader(c.paint, 10, 10, 1, document, 0);
    // Must stop the test on a mismatch, since the shader is dereferenced below whenever a colour
    // is expected.
    ASSERT_EQ(shader.has_value(), c.color.has_value());
    if (c.color) {
      EXPECT_EQ(std::get<SolidShader>(*shader).color, *c.color);
    }
  }
}

TEST(PaintShader, GradientsMapTheirHandlesToTheBox) {
  doc::Gradient g;
  g.from = {0, 0.5};
  g.to = {1, 0.5};
  g.width = {0, 1};
  // Listed out of order, with one red component above 1, so that both sorting and range handling
  // show in the result.
  g.stops = {{1, {0, 0, 1, 1}}, {0, {1, 0, 0, 0.5f}}, {0.5f, {3, 0, 0, 1}}};
  // A wide and a tall box, so that a mix-up of width and height cannot pass.
  for (auto [w, h] : {std::pair{100.0, 20.0}, std::pair{7.0, 300.0}}) {
    const geom::Transform t = gradient_transform(g, w, h);
    EXPECT_EQ(t.apply({0, 0}), (geom::Point{0, h / 2}));
    EXPECT_EQ(t.apply({1, 0}), (geom::Point{w, h / 2}));
  }
  const std::vector<ShaderStop> stops = prepared_stops(g, 0.5f);
  ASSERT_EQ(stops.size(), 3u);
  // Alpha 0.5 times opacity 0.5 gives 0.25; the colour itself is not multiplied.
  EXPECT_EQ(stops[0], (ShaderStop{0, {1, 0, 0, 0.25f}}));
  // The sorted stops clamp each component first, as the diamond picture
  // and the average colour of the zoomed-out canvas do.
  EXPECT_EQ(stops[1], (ShaderStop{0.5f, {1, 0, 0, 0.5f}}));
  EXPECT_EQ(stops[2], (ShaderStop{1, {0, 0, 1, 0.5f}}));

  doc::Paint paint;
  // Set before g is copied into the paint, which would otherwise keep the earlier kind.
  g.kind = doc::GradientKind::Diamond;
  paint.kind = g;
  auto diamond = paint_shader(paint, 10, 10, 1, doc::Document{}, 0);
  ASSERT_TRUE(diamond.has_value());
  const auto& image = std::get<ImageShader>(*diamond);
  // Corners of gradient space lie beyond |x| + |y| = 1: the last stop.
  const std::uint8_t* corner = image.pixmap->at(0, 0);
  // Pixel (0, 0) has key (255 + 255) / 2 = 255, so t is about 1.99. Bytes 2 and 3 are blue and
  // alpha, both full for the last stop.
  EXPECT_EQ(corner[2], 255);
  EXPECT_EQ(corner[3], 255);
}

TEST(ImagePaintTransform, ScaleModes) {
  struct Case {
    const char* name;
    doc::ScaleMode mode;
    double scale;
    geom::Point origin;  // where image (0, 0) lands
    // Together with origin this fixes scale and offset on both axes, as no case here is turned.
    geom::Point far;     // where image (200, 100) lands
  };
  const Case cases[] = {
      {"fill shows the middle half", doc::ScaleMode::Fill, 1, {-50, 0}, {150, 100}},
      {"fit leaves bands", doc::ScaleMode::Fit, 1, {0, 25}, {100, 75}},
      {"tile from the corner", doc::ScaleMode::Tile, 0.5, {0, 0}, {100, 50}},
      {"tile scale not usable", doc::ScaleMode::Tile, -1, {0, 0}, {200, 100}},
  };
  for (const Case& c : cases) {
    doc::ImagePaint paint;
    paint.scale_mode = c.mode;
    paint.scale = c.scale;
    // A 200 × 100 picture in a 100 × 100 box: the width ratio is 0.5 and the height ratio 1, so
    // Fill and Fit must differ.
    const geom::Transform t = image_paint_transform(paint, 200, 100, 100, 100);
    EXPECT_EQ(t.apply({0, 0}), c.origin) << c.name;
    EXPECT_EQ(t.apply({200, 100}), c.far) << c.name;
  }
  doc::ImagePaint once;
  once.rotation = 1;
  doc::ImagePaint five = once;
  five.rotation = 5;
  // Five quarter turns are one full turn and one more, so both matrices must be identical.
  EXPECT_EQ(image_paint_transform(once, 200, 100, 100, 100), image_paint_transform(five, 200, 100, 100, 100));
  // A quarter turn clockwise: the image's top-left corner goes top-right.
  doc::ImagePaint turned;
  turned.scale_mode = doc::ScaleMode::Fit;
  turned.rotation = 1;
  // Picture and box are the same square, so scale is 1 and offset 0, and only the turn moves the
  // corner.
  const geom::Transform t = image_paint_transform(turned, 100, 100, 100, 100);
  EXPECT_NEAR(t.apply({0, 0}).x, 100, 1e-9);
  EXPECT_NEAR(t.apply({0, 0}).y, 0, 1e-9);
}

TEST(ImageShader, CropCoverDecidesPadding) {
  auto pixmap = std::make_shared<const PixelBuffer>(*PixelBuffer::make(4, 2));
  doc::ImagePaint left_half;
  left_half.scale_mode = doc::ScaleMode::Crop;
  // The box shows half the picture's width, so the picture reaches from 0 to 2 box widths and
  // leaves nothing bare.
  left_half.crop = geom::Transform{0.5, 0, 0, 1, 0, 0};
  auto covering = image_shader(left_half, pixmap, 10, 10, 1);
  ASSERT_TRUE(covering.has_value());
  EXPECT_EQ(std::get<ImageShader>(*covering).pixmap->width, 4u);  // pads with edge pixels

  doc::ImagePaint inside = left_half;
  // The picture's edges fall at 0 and 0.5 of the box, so a frame is due and the width grows from 4
  // to 6.
  inside.crop = geom::Transform{2, 0, 0, 2, 0, 0};  // the image ends mid-box
  auto bordered = image_shader(inside, pixmap, 10, 10, 1);
  ASSERT_TRUE(bordered.has_value());
  EXPECT_EQ(std::get<ImageShader>(*bordered).pixmap->width, 6u);  // transparent frame

  doc::ImagePaint tile;
  tile.scale_mode = doc::ScaleMode::Tile;
  // Tile neither needs a crop nor gets a frame; the flag alone makes the picture repeat.
  EXPECT_TRUE(std::get<ImageShader>(*image_shader(tile, pixmap, 10, 10, 1)).repeat);
}

}  // namespace
}  // namespace sketvane::render
