// Layer drawing, paints, pictures and effects, checked through the files:
// qpdf for structure, pdftoppm against the raster renderer for what a page
// shows, and the content streams for the operators that decide it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <iostream>
#include <functional>
#include <regex>

#include "doc/tree/document_test_fixture.hpp"
#include "doc/tree/node.hpp"
#include "pdf/draw_p.hpp"
#include "pdf/pdf_export.hpp"
#include "pdf/pdf_test_support.hpp"
#include "render/encode/image_encode.hpp"
#include "render/render.hpp"

namespace sketvane::pdf {
namespace {

using doc::NodeType;
using testing::qpdf_accepts;
using testing::export_ok;
using testing::count;

// Values go through unclamped, so a case can hand over NaN, 2 or -1 and leave it to the code under
// test to bring them into range.
doc::Color rgb(float r, float g, float b, float a = 1) { return {r, g, b, a}; }

// Handles are points in the unit square of the layer's box, so the defaults run from the middle of
// the left edge to the middle of the right edge. Radial and angular callers pass a centre and a
// width handle of their own.
doc::Paint gradient(doc::GradientKind kind, std::vector<doc::ColorStop> stops, geom::Point from = {0, 0.5},
                    geom::Point to = {1, 0.5}, geom::Point width = {0, 1}) {
  doc::Gradient g;
  g.kind = kind;
  g.stops = std::move(stops);
  g.from = from;
  g.to = to;
  g.width = width;
  return doc::Paint{g};
}

// A square picture: opaque red on the left half, blue on the right; the
// top-left pixel has the given alpha.
render::PixelBuffer two_colour_picture(std::uint8_t alpha = 255, std::uint32_t side = 4) {
  auto buf = render::PixelBuffer::make(side, side).value();
  for (std::uint32_t y = 0; y < side; ++y) {
    for (std::uint32_t x = 0; x < side; ++x) {
      std::uint8_t* p = buf.row(y) + x * 4;
      const std::uint8_t a = (x == 0 && y == 0) ? alpha : 255;
      // The colour channels hold the alpha value instead of 255, which is the premultiplied form:
      // with alpha 0 the top-left pixel has 0 in red, blue and alpha alike. At side 4, columns 0
      // and 1 are red and columns 2 and 3 blue.
      p[0] = x < side / 2 ? a : 0;
      p[2] = x < side / 2 ? 0 : a;
      p[3] = a;
    }
  }
  return buf;
}

// The size is stored as given and not read from the encoded bytes, so callers must pass the
// picture's real dimensions. A key that is already present gets its picture replaced.
void add_image(doc::Document& d, const std::string& key, std::vector<std::uint8_t> bytes, std::uint32_t w,
               std::uint32_t h) {
  d.images.insert_or_assign(key, doc::ImageValue{w, h, std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes))});
}

// The paint names its picture by key only; the document shows it once add_image has stored a
// picture under the same key.
doc::Paint image_paint(const std::string& key, doc::ScaleMode mode = doc::ScaleMode::Fill) {
  doc::ImagePaint p;
  p.image = key;
  p.scale_mode = mode;
  return doc::Paint{p};
}

// The box is a fixed 400 by 60 with auto-resize off, so its size does not depend on the characters
// or the font. The id is returned so that a caller can add runs and fills afterwards.
doc::NodeId add_text(doc::testing::TestDoc& t, doc::NodeId parent, double x, double y, const std::string& chars,
                     double size = 24) {
  const auto id = t.add(NodeType::Text, parent, x, y, 400, 60);
  auto* text = t.edit(id).as<doc::NodeKind::Text>();
  text->characters = chars;
  text->style.font_size = size;
  text->auto_resize = doc::TextAutoResize::None;
  return id;
}

// ---- colours and paints ----------------------------------------------------

TEST(PdfColor, RgbAndCmyk) {
  // Worked example for (0.5, 0.25, 0): the largest channel is 0.5, so magenta is (0.5 - 0.25) /
  // 0.5 = 0.5, written as 128, and yellow is 1, written as 255. Black is 127, which is 255 minus
  // the 128 that 0.5 rounds to. The NaN case expects NaN and -1 to become 0 and 2 to become 255.
  struct Case {
    doc::Color in;
    bool cmyk;
    PdfColor want;
  } cases[] = {
      {rgb(1, 0, 0), false, PdfColor::rgb(255, 0, 0)},
      {rgb(1, 0, 0), true, PdfColor::cmyk_of(0, 255, 255, 0)},
      {rgb(0, 0, 0), true, PdfColor::cmyk_of(0, 0, 0, 255)},
      {rgb(1, 1, 1), true, PdfColor::cmyk_of(0, 0, 0, 0)},
      {rgb(0.5, 0.25, 0), true, PdfColor::cmyk_of(0, 128, 255, 127)},
      {rgb(NAN, 2, -1), false, PdfColor::rgb(0, 255, 0)},
      {rgb(0.5f / 255, 1.5f / 255, 0), false, PdfColor::rgb(1, 2, 0)},  // halves round away from zero
  };
  for (const Case& c : cases) EXPECT_EQ(pdf_color(c.in, c.cmyk), c.want) << c.in.r << " " << c.cmyk;
}

// An empty result from pdf_fill_paint means that the paint draws nothing as a vector fill. The
// test relies on that for hidden, fully transparent and degenerate paints.
TEST(PdfFillPaint, OpacityAndGradientEdges) {
  doc::Paint red = doc::solid_paint(rgb(1, 0, 0));
  red.opacity = 0.5;
  auto f = pdf_fill_paint(red, 10, 10, false);
  ASSERT_TRUE(f);
  EXPECT_EQ(f->paint.color, PdfColor::rgb(255, 0, 0));
  EXPECT_DOUBLE_EQ(f->opacity, 0.5);

  // The alpha of the colour and the opacity of the paint multiply: 0.5 * 0.5 gives 0.25. An alpha
  // of 0 therefore leaves nothing to draw, and the next check expects no fill at all.
  doc::Paint half = doc::solid_paint(rgb(0, 0, 1, 0.5));
  half.opacity = 0.5;
  EXPECT_DOUBLE_EQ(pdf_fill_paint(half, 10, 10, false)->opacity, 0.25);
  EXPECT_FALSE(pdf_fill_paint(doc::solid_paint(rgb(0, 0, 1, 0)), 10, 10, false));
  doc::Paint hidden = doc::solid_paint(rgb(0, 0, 1));
  hidden.visible = false;
  EXPECT_FALSE(pdf_fill_paint(hidden, 10, 10, false));

  // One stop fills with its colour over the whole range.
  auto one = pdf_fill_paint(gradient(doc::GradientKind::Linear, {{0.3f, rgb(0, 1, 0)}}), 10, 10, false);
  ASSERT_TRUE(one);
  // The single stop at 0.3 must come back as two, one at each end of the range. The count is
  // asserted first because the next lines index both.
  ASSERT_EQ(one->paint.gradient.stops.size(), 2u);
  EXPECT_EQ(one->paint.gradient.stops[0].position, 0);
  EXPECT_EQ(one->paint.gradient.stops[1].position, 1);
  // Coinciding handles fill nothing; so do angular and diamond gradients here.
  EXPECT_FALSE(pdf_fill_paint(gradient(doc::GradientKind::Linear, {{0, rgb(0, 1, 0)}}, {0.5, 0.5}, {0.5, 0.5}),
                              10, 10, false));
  EXPECT_FALSE(pdf_fill_paint(gradient(doc::GradientKind::Angular, {{0, rgb(0, 1, 0)}}), 10, 10, false));

  // A radial gradient with a perpendicular width handle maps onto an ellipse of the box.
  auto radial = pdf_fill_paint(
      gradient(doc::GradientKind::Radial, {{0, rgb(1, 0, 0)}, {1, rgb(0, 0, 1)}}, {0.5, 0.5}, {1, 0.5}, {0.5, 1}),
      200, 100, false);
  ASSERT_TRUE(radial);
  // In the 200 by 100 box the centre (0.5, 0.5) lands on (100, 50). The end handle at (200, 50) is
  // (100, 0) away from it and the width handle at (100, 100) is (0, 50) away; these two vectors
  // and the centre are the six numbers.
  EXPECT_EQ(radial->paint.gradient.transform, (geom::Transform{100, 0, 0, 50, 100, 50}));
}

TEST(RasterSize, ScaleRuleAndCap) {
  // The base scale is held between 0.25 and 8, and NaN becomes 2. A side of 10000 at scale 2 would
  // need 20000 pixels, so the scale drops to 0.4096 to reach 4096, and the other side becomes 20 *
  // 0.4096 = 8.19, rounded up to 9. Rounding up also keeps a 0.1 wide area at one pixel instead of
  // none.
  struct Case {
    double scale, w, h;
    std::uint32_t want_w, want_h;
  } cases[] = {
      {raster_base_scale(2), 100, 50, 200, 100},
      {raster_base_scale(2), 10000, 20, 4096, 9},
      {raster_base_scale(100), 10, 10, 80, 80},
      {raster_base_scale(0.1), 10, 10, 3, 3},
      {raster_base_scale(NAN), 10, 10, 20, 20},
      {raster_base_scale(2), 0.1, 0.1, 1, 1},
  };
  for (const Case& c : cases) {
    const RasterSize r = raster_size(c.scale, c.w, c.h);
    EXPECT_EQ(r.width, c.want_w) << c.w;
    EXPECT_EQ(r.height, c.want_h) << c.w;
  }
}

// ---- scenes through pdftoppm against the raster renderer -----------------

struct Scene {
  // Appears in failure messages and is hashed into the names of the dumped pictures, so two scenes
  // should not share a name.
  const char* name;
  // Fills a fresh document. Whatever it puts directly on the page is exported, and nested layers
  // come along through their parents.
  std::function<void(doc::testing::TestDoc&)> build;
  // Share of pixels allowed to differ by more than 40 per channel: the two
  // renderers anti-alias edges differently (glyph edges most), and pictures
  // are resampled by the PDF renderer's own filter.
  double tolerance = 0.01;
};

// Draws one scene by both routes, PDF export followed by pdftoppm and the raster renderer, with
// the same layers, region and scale, and fails when too many pixels differ. The 120 by 80 region
// at scale 2 makes 240 by 160 = 38400 pixels, so the default tolerance lets 384 of them differ.
void compare_scene(const Scene& s) {
  doc::testing::TestDoc t;
  s.build(t);
  const std::vector<doc::NodeId> ids = t.get(t.page).children;
  geom::Bounds region{0, 0, 120, 80};
  PdfExportOptions o;
  // A fixed region gives the PDF page the same origin and size as the raster picture. Without it
  // the page would follow the drawn bounds of the layers and the pixels would not line up.
  o.region = region;
  const auto bytes = export_ok(t.doc, {ids}, o);
  ASSERT_TRUE(qpdf_accepts(bytes)) << s.name;
  const auto pdf = testing::pdftoppm_page(bytes, 1, 2);
  ASSERT_TRUE(pdf) << s.name;
  const auto raster = render::render_pixmap(t.doc, ids, region, 2, 0, &pdf_text_services());
  ASSERT_TRUE(raster) << s.name;
  // pdftoppm paints on white paper, while the raster picture can have transparent pixels. It is
  // laid over white first, or empty areas would count as differences.
  const double bad = testing::mismatch(*pdf, testing::over_white(*raster), 40);
  // An EXPECT and not an ASSERT, so that a failing scene still goes on to write its two pictures
  // below.
  EXPECT_LE(bad, s.tolerance) << s.name;
  // Setting the variable to any value prints the measured share for passing scenes too, which
  // helps when choosing a tolerance.
  if (std::getenv("SKETVANE_PDF_SCENE_DUMP")) std::cerr << s.name << ": " << bad << "\n";
  if (bad > s.tolerance || std::getenv("SKETVANE_PDF_SCENE_DUMP")) {
    // Both pictures beside each other help to see what differs.
    const std::string stem = ::testing::TempDir() + "pdf_scene_" + std::to_string(std::hash<std::string>{}(s.name));
    // A picture that cannot be encoded becomes an empty file, so the dump does not hide the
    // mismatch behind a second error.
    testing::write_file(stem + "_pdf.png", render::encode_png(*pdf).value_or(render::EncodedBytes{}));
    testing::write_file(stem + "_raster.png", render::encode_png(testing::over_white(*raster)).value_or(render::EncodedBytes{}));
    std::cerr << s.name << ": " << stem << "_{pdf,raster}.png\n";
  }
}

// Coordinates are page units, and only what falls between (0, 0) and (120, 80) is compared. A new
// scene has to place what it wants to check inside that area.
const Scene kScenes[] = {
    {"overlapping rectangles in a translucent group",
     [](doc::testing::TestDoc& t) {
       const auto g = t.add(NodeType::Group, t.page, 0, 0, 120, 80);
       // The opacity belongs to the group as a whole. Where the rectangles overlap, x 40 to 70 and
       // y 30 to 50, only half-strength blue may show; fading each rectangle by itself would let
       // red shine through.
       t.edit(g).opacity = 0.5;
       auto a = t.add(NodeType::Rectangle, g, 10, 10, 60, 40);
       t.edit(a).fills = {doc::solid_paint(rgb(1, 0, 0))};
       auto b = t.add(NodeType::Rectangle, g, 40, 30, 60, 40);
       t.edit(b).fills = {doc::solid_paint(rgb(0, 0, 1))};
     }},
    {"linear and radial gradients with translucent stops",
     [](doc::testing::TestDoc& t) {
       auto a = t.add(NodeType::Rectangle, t.page, 5, 5, 50, 70);
       // The second stop has alpha 0.3, so transparency changes along the gradient and one
       // constant opacity for the whole fill cannot reproduce it.
       t.edit(a).fills = {gradient(doc::GradientKind::Linear, {{0, rgb(1, 0, 0)}, {1, rgb(0, 0, 1, 0.3f)}})};
       auto b = t.add(NodeType::Ellipse, t.page, 60, 5, 55, 70);
       // The last stop sits at 0.6 and not at 1, so the scene also covers how the area beyond the
       // final stop is coloured.
       t.edit(b).fills = {gradient(doc::GradientKind::Radial, {{0, rgb(1, 1, 0)}, {0.6f, rgb(0, 0.5f, 0)}},
                                   {0.5, 0.5}, {1, 0.5}, {0.5, 1})};
     }},
    {"multiply blend and a stroked rounded frame",
     [](doc::testing::TestDoc& t) {
       auto a = t.add(NodeType::Rectangle, t.page, 10, 10, 60, 60);
       t.edit(a).fills = {doc::solid_paint(rgb(1, 1, 0))};
       auto b = t.add(NodeType::Rectangle, t.page, 40, 20, 60, 50);
       t.edit(b).fills = {doc::solid_paint(rgb(0, 1, 1))};
       // Yellow multiplied by cyan gives green where the two rectangles overlap. If the blend mode
       // were lost, the overlap would be plain cyan and the scene would fail.
       t.edit(b).blend = doc::BlendMode::Multiply;
       auto f = t.add(NodeType::Frame, t.page, 80, 5, 35, 35);
       t.edit(f).cold_mut().corners.radii = {8, 8, 8, 8};
       t.edit(f).fills = {doc::solid_paint(rgb(0.2f, 0.8f, 0.2f))};
       t.edit(f).strokes = {doc::solid_paint(rgb(0, 0, 0))};
       t.edit(f).stroke.mut().weight = 3;
     }},
    {"alpha mask, vector mask and a clipping frame",
     [](doc::testing::TestDoc& t) {
       const auto g = t.add(NodeType::Group, t.page, 0, 0, 60, 80);
       auto mask = t.add(NodeType::Ellipse, g, 5, 5, 50, 50);
       // A mask acts on the siblings that come after it, so it has to be added to the group before
       // the rectangle it masks.
       t.edit(mask).is_mask = true;
       auto masked = t.add(NodeType::Rectangle, g, 0, 0, 60, 60);
       t.edit(masked).fills = {doc::solid_paint(rgb(1, 0, 0))};
       const auto g2 = t.add(NodeType::Group, t.page, 60, 0, 60, 40);
       auto vmask = t.add(NodeType::Rectangle, g2, 0, 0, 30, 30);
       t.edit(vmask).is_mask = true;
       t.edit(vmask).mask_type = doc::MaskType::Vector;
       auto vmasked = t.add(NodeType::Ellipse, g2, 0, 0, 50, 40);
       t.edit(vmasked).fills = {doc::solid_paint(rgb(0, 0, 1))};
       auto frame = t.add(NodeType::Frame, t.page, 70, 45, 40, 30);
       t.edit(frame).clip = true;
       // The ellipse is 70 by 70 in a frame of 40 by 30, so it runs past the right and bottom
       // edges and shows whether the frame clips.
       auto inside = t.add(NodeType::Ellipse, frame, 0, 0, 70, 70);
       t.edit(inside).fills = {doc::solid_paint(rgb(0, 0.6f, 0))};
     }},
    {"image fills: stretched and tiled",
     [](doc::testing::TestDoc& t) {
       add_image(t.doc, "pic", render::encode_png(two_colour_picture(255, 32)).value(), 32, 32);
       auto a = t.add(NodeType::Rectangle, t.page, 10, 10, 40, 40);
       t.edit(a).fills = {image_paint("pic")};
       auto b = t.add(NodeType::Rectangle, t.page, 60, 10, 48, 40);
       auto tile = image_paint("pic", doc::ScaleMode::Tile);
       // std::get throws if the paint holds another kind; image_paint always builds an ImagePaint,
       // so the access holds here.
       std::get<doc::ImagePaint>(tile.kind).scale = 0.5;
       t.edit(b).fills = {tile};
     },
     0.02},
    {"drop shadow, layer blur and angular gradient",
     [](doc::testing::TestDoc& t) {
       auto a = t.add(NodeType::Rectangle, t.page, 10, 10, 40, 30);
       t.edit(a).fills = {doc::solid_paint(rgb(0.9f, 0.3f, 0.1f))};
       doc::DropShadow s;
       s.offset = {4, 4};
       s.radius = 6;
       s.color = rgb(0, 0, 0, 0.5f);
       t.edit(a).cold_mut().effects.push_back({s});
       auto b = t.add(NodeType::Ellipse, t.page, 65, 10, 40, 30);
       t.edit(b).fills = {doc::solid_paint(rgb(0, 0.4f, 1))};
       doc::LayerBlur blur;
       blur.radius = 6;
       t.edit(b).cold_mut().effects.push_back({blur});
       auto c = t.add(NodeType::Ellipse, t.page, 30, 45, 60, 30);
       // pdf_fill_paint gives no vector fill for an angular gradient, so this ellipse checks that
       // its colours reach the page another way. The first and last stops are both red, which
       // leaves no hard seam where the sweep closes.
       t.edit(c).fills = {gradient(doc::GradientKind::Angular,
                                   {{0, rgb(1, 0, 0)}, {0.5f, rgb(0, 1, 0)}, {1, rgb(1, 0, 0)}}, {0.5, 0.5}, {1, 0.5},
                                   {0.5, 1})};
     },
     0.015},
    {"text in two colours",
     [](doc::testing::TestDoc& t) {
       const auto id = add_text(t, t.page, 5, 5, "Hello PDF world", 18);
       auto* text = t.edit(id).as<doc::NodeKind::Text>();
       // The run starts from a copy of the base style, so it keeps the font size of 18 and differs
       // in its fill only.
       doc::TextStyle blue = text->style;
       blue.fills = std::vector<doc::Paint>{doc::solid_paint(rgb(0, 0, 1))};
       text->runs.push_back({6, 9, blue});
       // The layer's own fills colour the characters that no run gives a fill of its own.
       t.edit(id).fills = {doc::solid_paint(rgb(0.8f, 0, 0))};
     },
     0.03},
};

TEST(PdfScenes, MatchTheRasterRenderer) {
  for (const Scene& s : kScenes) compare_scene(s);
}

// ---- structure of what is written ------------------------------------------

TEST(PdfDrawing, GroupsOnlyWhereCompositingNeedsThem) {
  // forms is the number of form XObjects expected in the file, and faded tells whether a constant
  // alpha of 0.5 must appear. A group is needed for opacity, or for any blend other than
  // pass-through, but only when there are children to composite.
  struct Case {
    const char* name;
    doc::BlendMode blend;
    float opacity;
    bool children;
    std::size_t forms;
    bool faded;
  } cases[] = {
      {"pass-through opaque group", doc::BlendMode::PassThrough, 1, true, 0, false},
      {"translucent group", doc::BlendMode::PassThrough, 0.5f, true, 1, true},
      {"normal frame with children", doc::BlendMode::Normal, 1, true, 1, false},
      {"normal frame without children", doc::BlendMode::Normal, 1, false, 0, false},
      {"multiply frame", doc::BlendMode::Multiply, 1, true, 1, false},
  };
  for (const Case& c : cases) {
    doc::testing::TestDoc t;
    // A frame serves for every case, including those named as groups; the blend mode, the opacity
    // and the child are what vary.
    const auto f = t.add(NodeType::Frame, t.page, 0, 0, 50, 50);
    t.edit(f).blend = c.blend;
    t.edit(f).opacity = c.opacity;
    if (c.children) t.add(NodeType::Rectangle, f, 5, 5, 10, 10);
    // The searches below look for plain text inside the file, so they run on qpdf's QDF form,
    // where streams are readable.
    const std::string text = testing::qdf_text(export_ok(t.doc, {{f}}));
    EXPECT_EQ(count(text, "/Subtype /Form"), c.forms) << c.name;
    EXPECT_EQ(text.find("/ca 0.5") != std::string::npos, c.faded) << c.name;
    if (c.blend == doc::BlendMode::Multiply) { EXPECT_NE(text.find("/BM /Multiply"), std::string::npos); }
  }
}

TEST(PdfDrawing, MaskWithoutMaskedSiblingsDrawsNothing) {
  doc::testing::TestDoc t;
  const auto g = t.add(NodeType::Group, t.page, 0, 0, 50, 50);
  const auto r = t.add(NodeType::Rectangle, g, 0, 0, 50, 50);
  t.edit(r).fills = {doc::solid_paint(rgb(1, 0, 0))};
  // The mask is added last and so has no later sibling to act on. The rectangle before it must be
  // drawn unmasked, and no soft mask may be written.
  const auto m = t.add(NodeType::Ellipse, g, 0, 0, 50, 50);
  t.edit(m).is_mask = true;
  t.edit(m).fills = {doc::solid_paint(rgb(0, 0, 1))};
  const std::string text = testing::qdf_text(export_ok(t.doc, {{g}}));
  EXPECT_NE(text.find("1 0 0 rg"), std::string::npos);
  EXPECT_EQ(text.find("0 0 1 rg"), std::string::npos);  // the mask never shows
  EXPECT_EQ(text.find("/SMask"), std::string::npos);
}

// The rounded corners apply to the layer on the page, but a fill cut round would leave white
// notches in the bleed. The fill is therefore expected to reach the page corner square.
TEST(PdfDrawing, BleedFrameFillsSquareIntoTheBleed) {
  doc::testing::TestDoc t;
  const auto f = t.add(NodeType::Frame, t.page, 0, 0, 100, 50);
  t.edit(f).cold_mut().corners.radii = {10, 10, 10, 10};
  t.edit(f).fills = {doc::solid_paint(rgb(1, 0, 0))};
  PdfExportOptions o;
  o.bleed = 9;
  const auto bytes = export_ok(t.doc, {{f}}, o);
  // The page corner lies in the bleed: it is red, not cut round.
  const auto page = testing::pdftoppm_page(bytes, 1, 1);
  ASSERT_TRUE(page);
  // The layer is 100 wide with 9 of bleed on either side, which makes 118 pixels at scale 1.
  EXPECT_EQ(page->width, 118u);
  const std::uint8_t* corner = page->at(1, 1);
  EXPECT_EQ(corner[0], 255);
  // White paper also has 255 in red, so only the low green value proves that the corner is
  // painted.
  EXPECT_LT(corner[1], 10);
}

TEST(PdfDrawing, OpenVectorDrawsNoFillAndIsStrokedNonZero) {
  doc::testing::TestDoc t;
  const auto v = t.add(NodeType::Line, t.page, 0, 10, 50, 0);
  t.edit(v).fills = {doc::solid_paint(rgb(0, 1, 0))};
  t.edit(v).strokes = {doc::solid_paint(rgb(0, 0, 1))};
  t.edit(v).stroke.mut().weight = 4;
  const std::string text = testing::qdf_text(export_ok(t.doc, {{v}}));
  EXPECT_EQ(text.find("0 1 0 rg"), std::string::npos);
  // rg sets the fill colour, not the stroke colour: the stroke is written as a filled outline. The
  // next check excludes f*, the even-odd fill, which would leave holes where an outline overlaps
  // itself.
  EXPECT_NE(text.find("0 0 1 rg"), std::string::npos);
  EXPECT_EQ(text.find("f*"), std::string::npos);
}

TEST(PdfImages, StoredJpegEmbeddedAsItIsAndSharedBetweenLayers) {
  doc::testing::TestDoc t;
  auto pic = two_colour_picture();
  const auto jpeg = render::encode_image(pic, doc::ExportFormat::Jpg, doc::ColorProfile::Srgb).value();
  add_image(t.doc, "jpeg", jpeg, 4, 4);
  add_image(t.doc, "png", render::encode_png(pic).value(), 4, 4);
  const auto a = t.add(NodeType::Rectangle, t.page, 0, 0, 20, 20);
  const auto b = t.add(NodeType::Rectangle, t.page, 30, 0, 20, 20);
  const auto c = t.add(NodeType::Rectangle, t.page, 60, 0, 20, 20);
  t.edit(a).fills = {image_paint("jpeg")};
  t.edit(b).fills = {image_paint("jpeg")};
  t.edit(c).fills = {image_paint("png")};
  const auto bytes = export_ok(t.doc, {{a, b, c}});
  ASSERT_TRUE(qpdf_accepts(bytes));
  const std::string text = testing::text_of(bytes);
  // Layers a and b use the same key, so the JPEG data must be in the file once, however many
  // layers show it.
  EXPECT_EQ(count(text, "/DCTDecode"), 1u);
  EXPECT_EQ(count(text, "/Subtype /Image"), 2u);  // one JPEG for both layers, one PNG as pixels

  // Filters, and CMYK, embed converted pixels instead.
  auto filtered = image_paint("jpeg");
  // Exposure changes the pixel values, so the stored JPEG bytes no longer match what the layer
  // shows and cannot be copied in.
  std::get<doc::ImagePaint>(filtered.kind).filters.exposure = 0.2f;
  t.edit(a).fills = {filtered};
  EXPECT_EQ(count(testing::text_of(export_ok(t.doc, {{a}})), "/DCTDecode"), 0u);
  PdfExportOptions cmyk;
  cmyk.cmyk = true;
  // Layer b still has the plain JPEG paint, so the CMYK option alone is what rules out the stored
  // bytes here.
  const std::string cm = testing::text_of(export_ok(t.doc, {{b}}, cmyk));
  EXPECT_EQ(count(cm, "/DCTDecode"), 0u);
  EXPECT_NE(cm.find("/DeviceCMYK"), std::string::npos);
}

TEST(PdfImages, CmykPicturesCarryAlphaOnlyWhenTransparent) {
  for (const std::uint8_t alpha : {std::uint8_t{255}, std::uint8_t{0}}) {
    doc::testing::TestDoc t;
    // Store keys are content hashes: the renderer's process-wide picture cache relies on it.
    const std::string key = "alpha" + std::to_string(alpha);
    add_image(t.doc, key, render::encode_png(two_colour_picture(alpha)).value(), 4, 4);
    const auto a = t.add(NodeType::Rectangle, t.page, 0, 0, 20, 20);
    t.edit(a).fills = {image_paint(key)};
    PdfExportOptions o;
    o.cmyk = true;
    const std::string text = testing::text_of(export_ok(t.doc, {{a}}, o));
    // A single transparent pixel, the top-left one, is enough to require a soft mask; an opaque
    // picture must not carry one. The cast to int prints the alpha as a number and not as a
    // character.
    EXPECT_EQ(text.find("/SMask") != std::string::npos, alpha != 255) << int(alpha);
  }
}

// The group holds a white mask followed by the red rectangle it masks, so one export shows both
// colour treatments side by side, with crop marks added around them.
TEST(PdfColours, CmykModeWritesCmykOutsideMasksOnly) {
  doc::testing::TestDoc t;
  const auto g = t.add(NodeType::Group, t.page, 0, 0, 50, 50);
  const auto m = t.add(NodeType::Rectangle, g, 0, 0, 50, 50);
  t.edit(m).is_mask = true;
  t.edit(m).fills = {doc::solid_paint(rgb(1, 1, 1))};
  const auto r = t.add(NodeType::Rectangle, g, 0, 0, 50, 50);
  t.edit(r).fills = {doc::solid_paint(rgb(1, 0, 0))};
  PdfExportOptions o;
  o.cmyk = true;
  o.crop_marks = true;
  const auto bytes = export_ok(t.doc, {{g}}, o);
  ASSERT_TRUE(qpdf_accepts(bytes));
  const std::string text = testing::qdf_text(bytes);
  EXPECT_NE(text.find("0 1 1 0 k"), std::string::npos);  // the red fill
  // In CMYK this white would read 0 0 0 0 k. Finding it as rg shows that the mode is not applied
  // inside the mask.
  EXPECT_NE(text.find("1 1 1 rg"), std::string::npos);   // mask content stays RGB
  EXPECT_NE(text.find("1 1 1 1 K"), std::string::npos);  // registration-colour marks
}

}  // namespace
}  // namespace sketvane::pdf
