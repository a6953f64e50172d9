// Rasterised parts of PDF pages: their areas, resolutions and where they
// sit in the drawing order.
#include <gtest/gtest.h>

#include <cmath>
#include <regex>

#include "doc/tree/document_test_fixture.hpp"
#include "doc/tree/geometry.hpp"
#include "doc/tree/node.hpp"
#include "pdf/pdf_export.hpp"
#include "pdf/pdf_test_support.hpp"
#include "render/node_render.hpp"

namespace sketvane::pdf {
namespace {

using doc::NodeType;
using testing::qpdf_accepts;
using testing::export_ok;

// Width and height of every colour image (not soft masks) in file order.
std::vector<std::pair<int, int>> image_sizes(const std::vector<std::uint8_t>& bytes) {
  // The pattern depends on the exact key order and spacing of the image dictionaries, so a change
  // in how they are written makes this return an empty list. Soft masks are grey, and DeviceGray
  // does not match the last group.
  const std::string text = testing::text_of(bytes);
  std::vector<std::pair<int, int>> out;
  const std::regex re(R"(/Subtype /Image /Width (\d+) /Height (\d+) /ColorSpace /Device(RGB|CMYK))");
  // The iterators refer into text, which is why it is a named local that outlives the loop.
  for (auto it = std::sregex_iterator(text.begin(), text.end(), re); it != std::sregex_iterator(); ++it) {
    out.emplace_back(std::stoi((*it)[1]), std::stoi((*it)[2]));
  }
  return out;
}

// Gives the rectangle a blur and a default drop shadow together. The blur turns the whole layer
// into a picture that already includes the shadow, so tests expect one image and a second one
// would mean that the shadow was drawn twice.
doc::NodeId blurred(doc::testing::TestDoc& t, double x, double w, double h, double radius = 4) {
  const auto id = t.add(NodeType::Rectangle, t.page, x, 0, w, h);
  doc::LayerBlur blur;
  blur.radius = radius;
  t.edit(id).cold_mut().effects.push_back({blur});
  doc::DropShadow shadow;
  t.edit(id).cold_mut().effects.push_back({shadow});
  return id;
}

TEST(PdfRaster, BlurredLayerIsOnePictureOfItsDrawnBounds) {
  doc::testing::TestDoc t;
  const auto id = blurred(t, 0, 100, 50);
  // The page is the layer's render bounds, and the picture is cut to it.
  const auto rb = doc::render_bounds(t.doc, id);
  ASSERT_TRUE(rb);
  const auto bytes = export_ok(t.doc, {{id}});
  ASSERT_TRUE(qpdf_accepts(bytes));
  // One picture (its drop shadow is in it, not added again), two pixels per point.
  const auto sizes = image_sizes(bytes);
  ASSERT_EQ(sizes.size(), 1u);
  // No raster scale is set, so this is the default of two pixels per point, with a partial pixel
  // rounded up to a whole one.
  EXPECT_EQ(sizes[0].first, static_cast<int>(std::ceil(rb->width() * 2)));
  EXPECT_EQ(sizes[0].second, static_cast<int>(std::ceil(rb->height() * 2)));
}

TEST(PdfRaster, ResolutionFollowsTheScaleRule) {
  // A want_width of 0 means that the width is worked out from the render bounds. The first case is
  // fixed instead: 10000 points at scale 2 would take 20000 pixels and is capped at 4096.
  struct Case {
    double width;
    double raster_scale;
    int want_width;
  } cases[] = {
      {10000, 2, 4096},
      {50, 100, 0},   // 8 pixels per point
      {50, 0.1, 0},   // 0.25 pixels per point
  };
  for (const Case& c : cases) {
    doc::testing::TestDoc t;
    // The radius of 0.001 hardly changes the layer but still counts as a blur, so the layer is
    // rasterised.
    const auto id = blurred(t, 0, c.width, 20, 0.001);
    PdfExportOptions o;
    o.raster_scale = c.raster_scale;
    const auto rb = doc::render_bounds(t.doc, id);
    ASSERT_TRUE(rb);
    const auto sizes = image_sizes(export_ok(t.doc, {{id}}, o));
    ASSERT_EQ(sizes.size(), 1u);
    // Repeats the limits of the scale rule: 100 is held to 8 and 0.1 is raised to 0.25.
    const double s = c.raster_scale > 8 ? 8 : (c.raster_scale < 0.25 ? 0.25 : c.raster_scale);
    const int want = c.want_width ? c.want_width : static_cast<int>(std::ceil(rb->width() * s));
    EXPECT_EQ(sizes[0].first, want) << c.width << " at " << c.raster_scale;
  }
}

TEST(PdfRaster, PictureIsCutToTheBleedArea) {
  doc::testing::TestDoc t;
  const auto id = blurred(t, 0, 100, 50);
  PdfExportOptions o;
  // The region starts at x = 50, inside the layer, and ends well to its right. The picture must
  // therefore run from 50 to the right edge of the drawn bounds: an edge at 110, say, would give
  // (110 - 50) * 2 = 120 pixels.
  o.region = geom::Bounds{50, 0, 200, 100};
  const auto rb = render::node_render_bounds(t.doc, id);
  const auto sizes = image_sizes(export_ok(t.doc, {{id}}, o));
  ASSERT_EQ(sizes.size(), 1u);
  EXPECT_EQ(sizes[0].first, static_cast<int>(std::ceil((rb->x1 - 50) * 2)));
}

TEST(PdfShadows, DropShadowAreaAndOrder) {
  doc::testing::TestDoc t;
  const auto id = t.add(NodeType::Rectangle, t.page, 0, 0, 40, 30);
  t.edit(id).fills = {doc::solid_paint({1, 0, 0, 1})};
  doc::DropShadow s;
  s.offset = {4, 4};
  s.radius = 8;
  s.spread = 0;
  t.edit(id).cold_mut().effects.push_back({s});
  doc::DropShadow hidden = s;
  // The second shadow is the same as the first but switched off, so a second image in the file
  // could only come from ignoring that flag.
  t.edit(id).cold_mut().effects.push_back({hidden, false});
  const auto rb = doc::render_bounds(t.doc, id);
  ASSERT_TRUE(rb);
  PdfExportOptions o;
  // The region is far larger than the layer and its shadow, so the page does not cut the picture
  // and its full area can be measured.
  o.region = geom::Bounds{-200, -200, 200, 200};
  const auto bytes = export_ok(t.doc, {{id}}, o);
  ASSERT_TRUE(qpdf_accepts(bytes));
  const auto sizes = image_sizes(bytes);
  ASSERT_EQ(sizes.size(), 1u);  // the hidden shadow makes none
  // The shadow picture is 50 points larger than the render bounds in each direction, 25 on either
  // side, and is then doubled by the default scale.
  EXPECT_EQ(sizes[0].first, static_cast<int>(std::ceil((rb->width() + 50) * 2)));
  EXPECT_EQ(sizes[0].second, static_cast<int>(std::ceil((rb->height() + 50) * 2)));
  // The picture is drawn before the vector fill.
  const std::string q = testing::qdf_text(bytes);
  const auto image = q.find(" Do Q");
  const auto fill = q.find("1 0 0 rg");
  ASSERT_NE(image, std::string::npos);
  ASSERT_NE(fill, std::string::npos);
  // What comes later in a content stream paints over what came before, so the shadow has to be
  // written first or it would cover the red fill.
  EXPECT_LT(image, fill);
}

TEST(PdfShadows, ScaledLayerGrowsTheAreaByItsScale) {
  doc::testing::TestDoc t;
  const auto frame = t.add(NodeType::Frame, t.page, 0, 0, 300, 300);
  // The frame enlarges its content three times, and the render bounds of the child, taken on the
  // page, already include that.
  t.edit(frame).transform.a = 3;
  t.edit(frame).transform.d = 3;
  const auto id = t.add(NodeType::Rectangle, frame, 10, 10, 20, 10);
  doc::DropShadow s;
  s.offset = {1, 0};
  s.radius = 2;
  t.edit(id).cold_mut().effects.push_back({s});
  const auto rb = doc::render_bounds(t.doc, id);
  ASSERT_TRUE(rb);
  PdfExportOptions o;
  o.region = geom::Bounds{-500, -500, 1500, 1500};
  o.raster_scale = 1;
  const auto sizes = image_sizes(export_ok(t.doc, {{frame}}, o));
  ASSERT_EQ(sizes.size(), 1u);
  // The margin on either side is 3 * 5 + 1 = 16: the part of 5 grows with the frame's scale and
  // the 1 does not. At raster scale 1 pixels equal points, so the picture is 32 wider than the
  // bounds.
  EXPECT_EQ(sizes[0].first, static_cast<int>(std::ceil(rb->width() + 2 * (3 * 5 + 1))));
}

TEST(PdfShadows, InnerShadowOfAGroupComesFromItsSilhouette) {
  doc::testing::TestDoc t;
  const auto g = t.add(NodeType::Group, t.page, 0, 0, 40, 40);
  // The shadow sits on the group while the shape comes from this child, so the single expected
  // picture has to be made from what the group contains.
  t.add(NodeType::Rectangle, g, 0, 0, 40, 40);
  doc::InnerShadow s;
  t.edit(g).cold_mut().effects.push_back({s});
  EXPECT_EQ(image_sizes(export_ok(t.doc, {{g}})).size(), 1u);
}

TEST(PdfPatterns, TilesDrawTheSourceAndEffectsRasterise) {
  doc::testing::TestDoc t;
  // The source lies far from the box and is not exported itself, so any blue on the page can only
  // come from the pattern.
  const auto source = t.add(NodeType::Ellipse, t.page, 500, 500, 10, 10);
  t.edit(source).fills = {doc::solid_paint({0, 0, 1, 1})};
  const auto box = t.add(NodeType::Rectangle, t.page, 0, 0, 60, 40);
  doc::PatternPaint pattern;
  pattern.source = source;
  t.edit(box).fills = {doc::Paint{pattern}};
  const auto bytes = export_ok(t.doc, {{box}});
  ASSERT_TRUE(qpdf_accepts(bytes));
  const std::string text = testing::text_of(bytes);
  EXPECT_NE(text.find("/PatternType 1"), std::string::npos);
  EXPECT_EQ(image_sizes(bytes).size(), 0u);
  // The page shows blue in a tile and no picture is needed.
  const auto page = testing::pdftoppm_page(bytes, 1, 1);
  ASSERT_TRUE(page);
  EXPECT_EQ(page->at(5, 5)[2], 255);
  // White paper has 255 in blue as well, so the low red value is what shows that the tile was
  // painted.
  EXPECT_LT(page->at(5, 5)[0], 40);

  // Adding an effect to the source changes how the box is filled, although the box itself is not
  // edited: the tiling pattern gives way to one picture.
  t.edit(source).cold_mut().effects.push_back({doc::DropShadow{}});
  const auto raster = export_ok(t.doc, {{box}});
  EXPECT_EQ(testing::text_of(raster).find("/PatternType 1"), std::string::npos);
  EXPECT_EQ(image_sizes(raster).size(), 1u);

  // A page as the source draws nothing.
  pattern.source = t.page;
  // The box holds its own copy of the paint, so changing the source in the local variable has no
  // effect until the fills are set again.
  t.edit(box).fills = {doc::Paint{pattern}};
  const std::string none = testing::qdf_text(export_ok(t.doc, {{box}}));
  EXPECT_EQ(none.find("/Pattern"), std::string::npos);
}

TEST(PdfPatterns, NestingStopsAtTwoTiles) {
  doc::testing::TestDoc t;
  // Each source is filled with the pattern of the next; the last one is blue.
  const auto innermost = t.add(NodeType::Rectangle, t.page, 500, 0, 10, 10);
  t.edit(innermost).fills = {doc::solid_paint({0, 0, 1, 1})};
  doc::NodeId next = innermost;
  std::vector<doc::NodeId> chain;
  // The loop builds three rectangles, each filled with the one before it: the first with the blue
  // square, the second with the first, the third with the second. They stand 20 apart and 10 wide,
  // so none overlaps another.
  for (int i = 0; i < 3; ++i) {
    const auto s = t.add(NodeType::Rectangle, t.page, 520 + 20 * i, 0, 10, 10);
    doc::PatternPaint p;
    p.source = next;
    t.edit(s).fills = {doc::Paint{p}};
    chain.push_back(s);
    next = s;
  }
  // Exporting the last rectangle draws a tile of the second, which draws a tile of the first. The
  // blue square would be a third tile, and there the nesting stops, so its colour must not appear.
  const auto bytes = export_ok(t.doc, {{chain.back()}});
  ASSERT_TRUE(qpdf_accepts(bytes));
  // Three pattern fills meet two tiles drawn: the innermost tile stays empty.
  const std::string q = testing::qdf_text(bytes);
  EXPECT_EQ(q.find("0 0 1 rg"), std::string::npos);
  EXPECT_NE(q.find("/PatternType 1"), std::string::npos);
}

}  // namespace
}  // namespace sketvane::pdf
