// Colours, gradients, patterns and the image store.

#include <gtest/gtest.h>

#include <cmath>

#include "doc/values/image_key.hpp"
#include "render/image/decode.hpp"
#include "svg/import/import_test_support.hpp"
#include "svg/import/svg_import_p.hpp"

namespace sketvane::svg {
namespace {

using testing::import_text;
using testing::svg_doc;

const std::string kPng =
    "data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR4nGP4z8DwHwAFAAH/iZk9HQAAAABJRU5ErkJggg==";

TEST(SvgPaints, SolidColoursCarryOpacityOnThePaint) {
  const auto r = import_text(svg_doc("<rect width='5' height='5' fill='rgba(255,0,0,0.5)' fill-opacity='1.5'/>"
                                     "<rect width='5' height='5' fill='#00f' fill-opacity='0.25'/>"));
  ASSERT_EQ(r.count(), 2u);
  const doc::Paint& a = r.child(0).fills[0];
  EXPECT_FLOAT_EQ(a.opacity, 0.5f);  // 1.5 clamps to 1, times the colour's alpha
  EXPECT_EQ(std::get<doc::SolidPaint>(a.kind).color, (doc::Color{1, 0, 0, 1}));
  EXPECT_FLOAT_EQ(r.child(1).fills[0].opacity, 0.25f);
}

std::vector<SvgStop> two_stops() {
  return {{0, {255, 0, 0}, 1}, {1, {0, 0, 255}, 0.5f}};
}

TEST(SvgGradient, RepetitionsAndFallbacks) {
  // Reflect from 0 to half the width: two passes, the second reversed.
  auto reflect = svg_gradient(false, {0, 0}, {50, 0}, {0, -50}, two_stops(), SpreadMethod::Reflect, 100, 100);
  ASSERT_TRUE(reflect.has_value());
  ASSERT_EQ(reflect->stops.size(), 4u);
  EXPECT_FLOAT_EQ(reflect->stops[1].position, 0.5f);
  EXPECT_FLOAT_EQ(reflect->stops[2].position, 0.5f);
  EXPECT_EQ(reflect->stops[2].color, (doc::Color{0, 0, 1, 0.5f}));
  EXPECT_EQ(reflect->stops[3].color, (doc::Color{1, 0, 0, 1}));
  EXPECT_EQ(reflect->from, (geom::Point{0, 0}));
  EXPECT_EQ(reflect->to, (geom::Point{1, 0}));

  // 40 periods across the layer: one pass only.
  auto repeat = svg_gradient(false, {0, 0}, {2.5, 0}, {0, -2.5}, two_stops(), SpreadMethod::Repeat, 100, 100);
  ASSERT_TRUE(repeat.has_value());
  EXPECT_EQ(repeat->stops.size(), 2u);
  EXPECT_EQ(repeat->to, (geom::Point{0.025, 0}));

  EXPECT_FALSE(svg_gradient(false, {0, 0}, {1, 0}, {0, 1}, {}, SpreadMethod::Pad, 10, 10).has_value());
  EXPECT_FALSE(svg_gradient(false, {0, 0}, {NAN, 0}, {0, 1}, two_stops(), SpreadMethod::Pad, 10, 10).has_value());
}

TEST(SvgPaints, GradientHandlesInTheLayerBox) {
  const auto r = import_text(svg_doc(
      "<radialGradient id='g' cx='0.25' cy='0.5' r='0.5'>"
      "<stop offset='0' stop-color='white'/><stop offset='1' stop-color='black'/></radialGradient>"
      "<linearGradient id='l'><stop offset='0.2' stop-color='red'/><stop offset='1' stop-color='blue' "
      "stop-opacity='0.5'/></linearGradient>"
      "<rect x='10' y='10' width='40' height='20' fill='url(#g)'/>"
      "<rect x='10' y='10' width='40' height='20' fill='url(#l)'/>"));
  ASSERT_EQ(r.count(), 2u);
  const auto& radial = std::get<doc::Gradient>(r.child(0).fills[0].kind);
  EXPECT_EQ(radial.kind, doc::GradientKind::Radial);
  EXPECT_NEAR(radial.from.x, 0.25, 1e-6);
  EXPECT_NEAR(radial.from.y, 0.5, 1e-6);
  EXPECT_NEAR(radial.to.x, 0.75, 1e-6);
  EXPECT_NEAR(radial.width.y, 1.0, 1e-6);
  const auto& linear = std::get<doc::Gradient>(r.child(1).fills[0].kind);
  EXPECT_EQ(linear.kind, doc::GradientKind::Linear);
  EXPECT_NEAR(linear.to.x, 1, 1e-9);
  EXPECT_FLOAT_EQ(linear.stops[0].position, 0.2f);
  EXPECT_FLOAT_EQ(linear.stops[1].color.a, 0.5f);
}

// The stored picture of an image paint, straight RGBA.
render::StraightImage picture_of(const testing::Imported& r, const doc::Paint& paint) {
  const auto& image = std::get<doc::ImagePaint>(paint.kind);
  const doc::ImageValue& stored = r.document.images.at(image.image);
  auto decoded = render::decode_straight_rgba(*stored.bytes, 4096, 1u << 26);
  EXPECT_TRUE(decoded.has_value());
  return decoded.value_or(render::StraightImage{});
}

// A radial gradient "g" from white at offset 0 to black at 1.
std::string white_to_black(const std::string& attrs) {
  return "<radialGradient id='g' " + attrs +
         "><stop offset='0' stop-color='white'/><stop offset='1' stop-color='black'/></radialGradient>";
}

TEST(SvgPaints, OffCentreFocalPointBecomesAPictureOfTheCone) {
  // White at offset 0, black at 1, in a 40 × 21 box whose gradient circle
  // is centred in the box; probes on the middle row, where the offset grows
  // in proportion to the distance from the focal point along each ray.
  struct Probe {
    int x, y;  // the pixel, counted from the box's corner
    int grey;  // the expected channel value, ±3
  };
  struct Case {
    const char* gradient;
    const char* shape;
    int reach;  // how far the picture reaches past the box
    std::vector<Probe> probes;
  };
  const char* box = "<rect x='10' y='10' width='40' height='21' fill='url(#g)'/>";
  const Case cases[] = {
      // Offset 0 at the focal point (8.5, 10.5), 1 on the ellipse, padded.
      {"fx='0.2125'", box, 0, {{8, 10, 255}, {24, 10, 125}, {0, 10, 15}, {39, 10, 4}}},
      // Reflect: past the circle the stops come back.
      {"fx='0.3125' r='0.25' spreadMethod='reflect'", box, 0, {{12, 10, 255}, {29, 10, 7}, {38, 10, 124}}},
      // A focal circle: everything inside it is at offset 0.
      {"fx='0.3125' fr='0.1'", box, 0, {{12, 10, 255}, {14, 10, 255}, {30, 10, 103}, {39, 10, 5}}},
      // A stroke's picture covers the band outside the box too: half the
      // width times the miter limit.
      {"fx='0.2125'", "<rect x='10' y='10' width='40' height='21' fill='none' stroke='url(#g)' stroke-width='4'/>",
       8, {{8, 10, 255}, {-2, 10, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.gradient);
    const auto r = import_text(svg_doc(white_to_black(c.gradient) + c.shape));
    ASSERT_EQ(r.count(), 1u) << r.error;
    const doc::Node& n = r.child(0);
    const auto& paints = n.fills.empty() ? n.strokes : n.fills;
    ASSERT_EQ(paints.size(), 1u);
    const auto* image = std::get_if<doc::ImagePaint>(&paints[0].kind);
    ASSERT_NE(image, nullptr);
    ASSERT_EQ(image->scale_mode, doc::ScaleMode::Crop);
    const render::StraightImage pic = picture_of(r, paints[0]);
    // One pixel per unit over the box and the reach on each side.
    ASSERT_EQ(pic.width, static_cast<std::uint32_t>(n.width) + 2 * c.reach);
    ASSERT_EQ(pic.height, static_cast<std::uint32_t>(n.height) + 2 * c.reach);
    // The crop puts the box inside the picture, the reach around it.
    EXPECT_NEAR(image->crop->a, n.width / pic.width, 1e-9);
    EXPECT_NEAR(image->crop->e, static_cast<double>(c.reach) / pic.width, 1e-9);
    for (const Probe& p : c.probes) {
      SCOPED_TRACE(p.x);
      const auto px = static_cast<std::size_t>(p.x + c.reach), py = static_cast<std::size_t>(p.y + c.reach);
      const std::uint8_t* at = &pic.rgba[(py * pic.width + px) * 4];
      EXPECT_NEAR(at[0], p.grey, 3);
      EXPECT_EQ(at[3], 255);
    }
  }
}

TEST(SvgPaints, FocalConeAndLinesWithoutArea) {
  // A focal circle reaching out of the end circle draws only the cone that
  // grows from its apex at (44, 50) through both circles; outside it the
  // picture is transparent.
  const auto cone = import_text(svg_doc(
      white_to_black("gradientUnits='userSpaceOnUse' cx='60' cy='50' r='10' fx='52' fy='50' fr='5'") +
      "<rect width='100' height='100' fill='url(#g)'/>"));
  ASSERT_EQ(cone.count(), 1u);
  ASSERT_EQ(cone.child(0).fills.size(), 1u);
  const render::StraightImage pic = picture_of(cone, cone.child(0).fills[0]);
  ASSERT_EQ(pic.width, 100u);
  auto alpha = [&](std::size_t x, std::size_t y) { return pic.rgba[(y * pic.width + x) * 4 + 3]; };
  EXPECT_EQ(alpha(20, 50), 0);    // behind the apex
  EXPECT_EQ(alpha(90, 50), 255);  // past the end circle, padded
  EXPECT_EQ(alpha(45, 20), 0);    // beside the cone
  // A horizontal line's box has no height: its stroke keeps a gradient
  // around the focal point.
  const auto line = import_text(svg_doc(
      white_to_black("gradientUnits='userSpaceOnUse' cx='50' cy='50' r='40' fx='30' fy='50'") +
      "<line x1='10' y1='50' x2='90' y2='50' stroke='url(#g)' stroke-width='4'/>"));
  ASSERT_EQ(line.count(), 1u);
  ASSERT_EQ(line.child(0).strokes.size(), 1u);
  const auto* g = std::get_if<doc::Gradient>(&line.child(0).strokes[0].kind);
  ASSERT_NE(g, nullptr);
  EXPECT_NEAR(g->from.x, 20.0 / 80, 1e-6);
}

TEST(SvgStoreImage, SameBytesSameKeyTheDocumentFileAccepts) {
  doc::Document d("T");
  const std::uint8_t bytes[] = {1, 2, 3};
  const std::string k1 = store_svg_image(d, bytes, 10.4, 0).value();
  const std::string k2 = store_svg_image(d, bytes, 10.4, 0).value();
  EXPECT_EQ(k1, k2);
  EXPECT_EQ(k1, doc::image_key(bytes).value());
  EXPECT_TRUE(doc::is_image_key(k1)) << k1;
  EXPECT_EQ(d.images.size(), 1u);
  EXPECT_EQ(d.images.at(k1).width, 10u);
  EXPECT_EQ(d.images.at(k1).height, 1u);
  // The SHA-256 of the empty input.
  EXPECT_EQ(store_svg_image(d, {}, 1, 1).value(), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
}

TEST(SvgPatterns, SingleImageTiles) {
  // One image exactly as large as a tile that covers the layer.
  const auto one = import_text(svg_doc(
      "<pattern id='p' width='40' height='40' patternUnits='userSpaceOnUse'><image width='40' height='40' href='" +
      kPng + "'/></pattern><rect width='40' height='40' fill='url(#p)'/>"));
  ASSERT_EQ(one.count(), 1u);
  ASSERT_EQ(one.child(0).fills.size(), 1u);
  const auto& single = std::get<doc::ImagePaint>(one.child(0).fills[0].kind);
  EXPECT_TRUE(single.scale_mode == doc::ScaleMode::Fill || single.scale_mode == doc::ScaleMode::Fit);

  // Tiled under a scale of 2.
  const auto tiled = import_text(svg_doc(
      "<pattern id='p' width='10' height='10' patternUnits='userSpaceOnUse' patternTransform='scale(2)'>"
      "<image width='10' height='10' href='" + kPng + "'/></pattern><rect width='100' height='100' fill='url(#p)'/>"));
  const auto& tile = std::get<doc::ImagePaint>(tiled.child(0).fills[0].kind);
  EXPECT_EQ(tile.scale_mode, doc::ScaleMode::Tile);
  EXPECT_DOUBLE_EQ(tile.scale, 2);
  EXPECT_TRUE(tiled.result.warnings.empty());

  const auto rotated = import_text(svg_doc(
      "<pattern id='p' width='10' height='10' patternUnits='userSpaceOnUse' patternTransform='rotate(30)'>"
      "<image width='10' height='10' href='" + kPng + "'/></pattern><rect width='100' height='100' fill='url(#p)'/>"));
  EXPECT_TRUE(rotated.child(0).fills.empty());
  EXPECT_EQ(rotated.result.warnings, std::vector<std::string>{"a rotated, skewed or spaced-out pattern was left out"});

  const auto offset = import_text(svg_doc(
      "<pattern id='p' x='5' width='10' height='10' patternUnits='userSpaceOnUse'>"
      "<image width='10' height='10' href='" + kPng + "'/></pattern><rect width='100' height='100' fill='url(#p)'/>"));
  EXPECT_EQ(std::get<doc::ImagePaint>(offset.child(0).fills[0].kind).scale_mode, doc::ScaleMode::Tile);
  EXPECT_EQ(offset.result.warnings,
            std::vector<std::string>{"a pattern's offset was dropped: its tiles start at the layer's corner"});
}

TEST(SvgPatterns, RenderedTilesHaveBoundedResolution) {
  struct Case {
    int tile;
    std::uint32_t pixels;
  };
  const Case cases[] = {{10, 20}, {5000, 2048}};
  for (const Case& c : cases) {
    const std::string t = std::to_string(c.tile);
    const auto r = import_text("<svg xmlns='http://www.w3.org/2000/svg' width='" + t + "' height='" + t +
                               "'><pattern id='p' width='" + t + "' height='" + t +
                               "' patternUnits='userSpaceOnUse'><circle cx='1' cy='1' r='1' fill='red'/></pattern>"
                               "<rect width='" + t + "' height='" + t + "' fill='url(#p)'/></svg>");
    ASSERT_EQ(r.count(), 1u);
    ASSERT_EQ(r.child(0).fills.size(), 1u) << c.tile;
    const auto& paint = std::get<doc::ImagePaint>(r.child(0).fills[0].kind);
    const doc::ImageValue& img = r.document.images.at(paint.image);
    EXPECT_EQ(img.width, c.pixels);
    EXPECT_EQ(img.height, c.pixels);
  }
}

}  // namespace
}  // namespace sketvane::svg

namespace sketvane::svg {
namespace {

TEST(SvgPatterns, OneRenderedTileServesEveryLayer) {
  std::string body = "<pattern id='p' width='10' height='10' patternUnits='userSpaceOnUse'>"
                     "<circle cx='5' cy='5' r='3' fill='red'/></pattern>";
  // Layers on the pattern's own grid share one tile.
  std::string aligned = body;
  for (int i = 0; i < 50; ++i)
    aligned += "<rect x='" + std::to_string(10 * i) + "' width='20' height='20' fill='url(#p)'/>";
  const auto r = testing::import_text(testing::svg_doc(aligned));
  ASSERT_EQ(r.count(), 50u);
  EXPECT_EQ(r.document.images.size(), 1u);
  for (std::size_t i = 0; i < r.count(); ++i) EXPECT_EQ(r.child(i).fills.size(), 1u);
  // Layers off the grid need the tile cut where their corner falls: one
  // tile for each of the ten offsets, shared by the layers at that offset,
  // and no warning.
  std::string shifted = body;
  for (int i = 0; i < 50; ++i) shifted += "<rect x='" + std::to_string(i) + "' width='20' height='20' fill='url(#p)'/>";
  const auto s = testing::import_text(testing::svg_doc(shifted));
  ASSERT_EQ(s.count(), 50u);
  EXPECT_EQ(s.document.images.size(), 10u);
  EXPECT_TRUE(s.result.warnings.empty());
  // Past 16 offsets of one pattern the tiles start at the layer's corner,
  // with the warning.
  std::string many = body;
  for (int i = 0; i < 40; ++i)
    many += "<rect x='" + std::to_string(i * 0.25) + "' width='20' height='20' fill='url(#p)'/>";
  const auto m = testing::import_text(testing::svg_doc(many));
  ASSERT_EQ(m.count(), 40u);
  EXPECT_LE(m.document.images.size(), 17u);
  EXPECT_EQ(m.result.warnings, std::vector<std::string>{"a pattern's offset was dropped: its tiles start at the layer's corner"});
}

}  // namespace
}  // namespace sketvane::svg
