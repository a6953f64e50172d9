// Colours, gradients, patterns and the image store.

#include <gtest/gtest.h>

#include <cmath>

#include "doc/values/image_key.hpp"
#include "render/pixel_buffer.hpp"
#include "render/render.hpp"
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

// A radial gradient "g" from white at offset 0 to black at 1.
std::string white_to_black(const std::string& attrs) {
  return "<radialGradient id='g' " + attrs +
         "><stop offset='0' stop-color='white'/><stop offset='1' stop-color='black'/></radialGradient>";
}

// A linear gradient "g" from red at offset 0 to blue at 1.
std::string red_to_blue(const std::string& attrs) {
  return "<linearGradient id='g' " + attrs +
         "><stop offset='0' stop-color='red'/><stop offset='1' stop-color='blue'/></linearGradient>";
}

TEST(SvgPaints, GradientsStayGradientPaintsWhereALayerGradientHoldsThem) {
  // A gradient is a gradient paint wherever a layer gradient draws it, so
  // the layer stays editable: the three handles form an affine frame, which
  // holds any gradient transform, both unit systems and, as repeated stops,
  // reflect and repeat, and a focal circle starts the stops later. A layer
  // gradient has one centre: a focal point off the centre becomes a radial
  // gradient around the focal point with the same radius, the centre
  // unused. What needs a picture is a pattern (no layer paint tiles the
  // file's shapes).
  struct Case {
    const char* what;
    std::string defs;
    const char* shape;  // painting url(#g)
    doc::GradientKind kind;
    geom::Point from, to, width;
    std::size_t stops;
  };
  const char* box = "<rect x='10' y='10' width='40' height='20' fill='url(#g)'/>";
  const char* square = "<rect width='40' height='40' fill='url(#g)'/>";
  const double skew = std::tan(30 * M_PI / 180) * 0.5;
  const Case cases[] = {
      {"linear in the box", red_to_blue(""), box, doc::GradientKind::Linear, {0, 0}, {1, 0}, {0, -1}, 2},
      {"linear in user space", red_to_blue("gradientUnits='userSpaceOnUse' x1='20' y1='20' x2='40' y2='20'"), box,
       doc::GradientKind::Linear, {0.25, 0.5}, {0.75, 0.5}, {0.25, -0.5}, 2},
      {"linear turned", red_to_blue("gradientTransform='rotate(90)'"), box, doc::GradientKind::Linear, {0, 0},
       {0, 1}, {1, 0}, 2},
      {"linear reflected twice", red_to_blue("x2='0.5' spreadMethod='reflect'"), box, doc::GradientKind::Linear,
       {0, 0}, {1, 0}, {0, -0.5}, 4},
      {"linear repeated 40 times: one pass", red_to_blue("x2='0.025' spreadMethod='repeat'"), box,
       doc::GradientKind::Linear, {0, 0}, {0.025, 0}, {0, -0.025}, 2},
      {"radial in the box", white_to_black(""), box, doc::GradientKind::Radial, {0.5, 0.5}, {1, 0.5}, {0.5, 1}, 2},
      {"radial in user space, scaled",
       white_to_black("gradientUnits='userSpaceOnUse' cx='30' cy='40' r='20' gradientTransform='scale(1 0.5)'"), box,
       doc::GradientKind::Radial, {0.5, 0.5}, {1, 0.5}, {0.5, 1}, 2},
      {"radial skewed", white_to_black("gradientTransform='skewX(30)'"), square, doc::GradientKind::Radial,
       {0.5 + skew, 0.5}, {1 + skew, 0.5}, {0.5 + 2 * skew, 1}, 2},
      {"radial repeated out to the corners", white_to_black("r='0.25' spreadMethod='repeat'"), square,
       doc::GradientKind::Radial, {0.5, 0.5}, {1.25, 0.5}, {0.5, 1.25}, 6},
      {"radial with a focal circle on the centre", white_to_black("fr='0.25'"), box, doc::GradientKind::Radial,
       {0.5, 0.5}, {1, 0.5}, {0.5, 1}, 2},
      {"focal point off the centre by less than a thousandth of the radius", white_to_black("fx='0.5004'"), box,
       doc::GradientKind::Radial, {0.5004, 0.5}, {1.0004, 0.5}, {0.5004, 1}, 2},
      {"radial with an off-centre focal point", white_to_black("fx='0.25'"), box, doc::GradientKind::Radial,
       {0.25, 0.5}, {0.75, 0.5}, {0.25, 1}, 2},
      // Around (15, 10) in the layer, radius 10: the farthest corner lies
      // 2.7 radii out, so three passes.
      {"off-centre focal point in user space, reflected",
       white_to_black("gradientUnits='userSpaceOnUse' cx='30' cy='20' r='10' fx='25' spreadMethod='reflect'"), box,
       doc::GradientKind::Radial, {0.375, 0.5}, {1.125, 0.5}, {0.375, 2}, 6},
      {"off-centre focal point on a stroke", white_to_black("fx='0.25'"),
       "<rect x='10' y='10' width='40' height='20' fill='none' stroke='url(#g)'/>", doc::GradientKind::Radial,
       {0.25, 0.5}, {0.75, 0.5}, {0.25, 1}, 2},
      {"off-centre focal point turned", white_to_black("fx='0.25' gradientTransform='rotate(90 0.5 0.5)'"), square,
       doc::GradientKind::Radial, {0.5, 0.25}, {0.5, 0.75}, {0, 0.25}, 2},
      {"focal circle reaching out of the end circle",
       white_to_black("gradientUnits='userSpaceOnUse' cx='60' cy='50' r='10' fx='52' fy='50' fr='5'"),
       "<rect width='100' height='100' fill='url(#g)'/>", doc::GradientKind::Radial, {0.52, 0.5}, {0.62, 0.5},
       {0.52, 0.6}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto r = import_text(svg_doc(c.defs + c.shape));
    ASSERT_EQ(r.count(), 1u) << r.error;
    const doc::Node& n = r.child(0);
    const auto& paints = n.fills.empty() ? n.strokes : n.fills;
    ASSERT_EQ(paints.size(), 1u);
    const auto* g = std::get_if<doc::Gradient>(&paints[0].kind);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->kind, c.kind);
    EXPECT_NEAR(g->from.x, c.from.x, 1e-5);
    EXPECT_NEAR(g->from.y, c.from.y, 1e-5);
    EXPECT_NEAR(g->to.x, c.to.x, 1e-5);
    EXPECT_NEAR(g->to.y, c.to.y, 1e-5);
    EXPECT_NEAR(g->width.x, c.width.x, 1e-5);
    EXPECT_NEAR(g->width.y, c.width.y, 1e-5);
    EXPECT_EQ(g->stops.size(), c.stops);
    EXPECT_TRUE(r.document.images.empty());
  }
  // A pattern of shapes is the paint that needs a picture.
  const auto pattern = import_text(svg_doc(
      "<pattern id='p' width='10' height='10' patternUnits='userSpaceOnUse'><circle cx='5' cy='5' r='3'/></pattern>"
      "<rect width='40' height='40' fill='url(#p)'/>"));
  ASSERT_EQ(pattern.count(), 1u);
  ASSERT_EQ(pattern.child(0).fills.size(), 1u);
  EXPECT_TRUE(std::holds_alternative<doc::ImagePaint>(pattern.child(0).fills[0].kind));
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

// Patterns whose tile the layer shows whole or repeated are drawn as one
// whole tile at twice the layer's scale, as ever; a tile much larger than
// the layer is drawn only over the part the layer shows, at the same scale,
// and not as a picture of the whole tile within the size limit (which for a
// pattern in the box's units many times the box's size was both slow and
// coarse).
TEST(SvgPatterns, ATileIsDrawnOverNoMoreThanTheLayerShows) {
  struct Case {
    const char* what;
    std::string pattern;  // the attributes of a pattern with one circle
    std::string rect;     // the attributes of the rect it fills
    doc::ScaleMode mode;
    std::uint32_t pixels;  // the picture's width and height
  };
  const Case cases[] = {
      {"repeated", "width='20' height='20' patternUnits='userSpaceOnUse'", "width='80' height='80'",
       doc::ScaleMode::Tile, 40},
      {"one tile over the layer", "width='1' height='1'", "x='10' y='10' width='40' height='40'",
       doc::ScaleMode::Fill, 80},
      {"a tile 1.5 times the layer", "width='60' height='60' patternUnits='userSpaceOnUse'",
       "width='40' height='40'", doc::ScaleMode::Crop, 120},
      // The part shown is the layer's box, which the picture fills.
      {"a tile 50 times the box", "width='50' height='50'", "x='10' y='10' width='40' height='40'",
       doc::ScaleMode::Fill, 80},
      {"a tile 125 times the layer", "width='5000' height='5000' patternUnits='userSpaceOnUse'",
       "x='10' y='10' width='40' height='40'", doc::ScaleMode::Fill, 80},
  };
  for (const Case& c : cases) {
    const auto r = import_text(svg_doc("<pattern id='p' " + c.pattern +
                                       "><circle cx='20' cy='20' r='15' fill='red'/></pattern><rect " + c.rect +
                                       " fill='url(#p)'/>"));
    ASSERT_EQ(r.count(), 1u) << c.what;
    ASSERT_EQ(r.child(0).fills.size(), 1u) << c.what;
    const auto& paint = std::get<doc::ImagePaint>(r.child(0).fills[0].kind);
    EXPECT_EQ(paint.scale_mode, c.mode) << c.what;
    const doc::ImageValue& img = r.document.images.at(paint.image);
    EXPECT_EQ(img.width, c.pixels) << c.what;
    EXPECT_EQ(img.height, c.pixels) << c.what;
    EXPECT_TRUE(r.result.warnings.empty()) << c.what;
  }
}

// The same layer painted from the part of a large tile it shows and from
// the whole tile (which the 17th layer of one pattern gets, past the
// drawings of parts kept per pattern) looks the same.
TEST(SvgPatterns, APartOfATileDrawsAsTheWholeTileDoes) {
  // One circle within the layer, one across its edge.
  std::string body =
      "<pattern id='p' width='100' height='100' patternUnits='userSpaceOnUse'>"
      "<rect width='100' height='100' fill='#eeeeee'/><circle cx='52' cy='52' r='6' fill='#cc3300'/>"
      "<circle cx='40' cy='64' r='8' fill='#0033cc'/></pattern>";
  for (int i = 0; i < 17; ++i) body += "<rect x='40' y='40' width='24' height='24' fill='url(#p)'/>";
  const auto r = import_text(
      "<svg xmlns='http://www.w3.org/2000/svg' width='200' height='200'>" + body + "</svg>");
  ASSERT_EQ(r.count(), 17u);
  const auto image_of = [&](std::size_t i) { return std::get<doc::ImagePaint>(r.child(i).fills[0].kind).image; };
  // The sixteen parts are one picture; the whole tile is another.
  EXPECT_EQ(r.document.images.size(), 2u);
  EXPECT_EQ(image_of(0), image_of(15));
  EXPECT_NE(image_of(0), image_of(16));
  const auto draw = [&](std::size_t i) {
    constexpr double kZoom = 4;
    const render::CanvasViewport view{40, 40, kZoom, 96, 96};
    auto buffer = render::PixelBuffer::make(view.width, view.height);
    EXPECT_TRUE(buffer.has_value());
    const doc::NodeId ids[] = {r.frame().children.at(i)};
    render::draw_nodes(r.document, ids, view, *buffer, 0);
    return std::move(*buffer);
  };
  const render::PixelBuffer part = draw(0);
  const render::PixelBuffer whole = draw(16);
  // Both pictures have two pixels per unit, on the same grid, resampled
  // alike; a pixel may differ by rounding.
  int worst = 0;
  bool red = false, blue = false;
  for (std::uint32_t y = 0; y < part.height; ++y) {
    for (std::uint32_t x = 0; x < part.width * 4; ++x) {
      worst = std::max(worst, std::abs(int{part.row(y)[x]} - int{whole.row(y)[x]}));
    }
    for (std::uint32_t x = 0; x < part.width; ++x) {
      const std::uint8_t* px = part.row(y) + x * 4;
      red = red || (px[0] > 180 && px[2] < 60);
      blue = blue || (px[2] > 180 && px[0] < 60);
    }
  }
  EXPECT_LE(worst, 2);
  EXPECT_TRUE(red);
  EXPECT_TRUE(blue);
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
