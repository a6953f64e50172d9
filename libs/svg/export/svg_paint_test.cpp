// Paint fragments and their definitions, and strokes in both forms.
#include <gtest/gtest.h>

#include <functional>

#include "render/encode/image_encode.hpp"
#include "svg/export/svg_export_test_support.hpp"
#include "svg/export/svg_writer_p.hpp"

namespace sketvane::svg {
namespace {

using doc::NodeType;
using namespace export_detail;
using testing::add_filled;
using testing::body_of;
using testing::count;
using testing::defs_of;
using testing::export_ok;
using testing::rgb;

// Keeps the paint's opacity apart from the colour's alpha, so a test can set both and check that
// they are multiplied.
doc::Paint solid(doc::Color c, float opacity = 1) {
  doc::Paint p = doc::solid_paint(c);
  p.opacity = opacity;
  return p;
}

// The axis runs across the middle of the box and the width point is the bottom left corner. In a
// box of 100 by 50 that is 0, 25 to 100, 25, with the width point at 0, 50.
doc::Paint gradient(doc::GradientKind kind, std::vector<doc::ColorStop> stops) {
  doc::Gradient g;
  g.kind = kind;
  g.stops = std::move(stops);
  g.from = {0, 0.5};
  g.to = {1, 0.5};
  g.width = {0, 1};
  return doc::Paint{g};
}

TEST(SvgPaint, SolidFragments) {
  doc::Document d{"t"};
  SvgWriter w{d, {}, {}};
  doc::Paint hidden = solid(rgb(1, 0, 0));
  hidden.visible = false;
  doc::Paint multiply = solid(rgb(0, 0, 1));
  multiply.blend = doc::BlendMode::Multiply;
  // A `want` of nullopt stands for a paint that draws nothing, which differs from an empty
  // fragment. The first case multiplies alpha 0.5 by opacity 0.5 to 0.25; the second stays above
  // the 0.999 threshold and so has no opacity attribute.
  struct Case {
    doc::Paint paint;
    std::optional<std::string> want;
  } cases[] = {
      {solid(rgb(1, 0, 0, 0.5f), 0.5f), "fill=\"#FF0000\" fill-opacity=\"0.25\""},
      {solid(rgb(1, 0, 0, 0.9995f)), "fill=\"#FF0000\""},
      {solid(rgb(1, 0, 0), 0), std::nullopt},
      {hidden, std::nullopt},
      {multiply, "fill=\"#0000FF\" style=\"mix-blend-mode:multiply\""},
  };
  for (const Case& c : cases) EXPECT_EQ(svg_paint_attr(w, c.paint, 10, 10), c.want);
  // Solid paints need no definition, so no id may be used up, whether they are drawn or skipped.
  EXPECT_EQ(w.counter, 0u);
}

TEST(SvgPaint, GradientsSortStopsAndFoldOpacity) {
  doc::Document d{"t"};
  SvgWriter w{d, {}, {}};
  // The stops are given in reverse order, so the expected text below also proves that they are
  // sorted by position.
  doc::Paint linear = gradient(doc::GradientKind::Linear, {{1, rgb(0, 0, 1)}, {0, rgb(1, 0, 0, 0.5f)}});
  linear.opacity = 0.5f;
  // No fill-opacity is expected although the paint is at 0.5: the stops carry it.
  EXPECT_EQ(svg_paint_attr(w, linear, 100, 50), "fill=\"url(#paint1)\"");
  // Both y values are 0.5 * 50 = 25. The red stop has 0.5 * 0.5 = 0.25, and the blue one, opaque
  // by itself, takes the paint's 0.5.
  EXPECT_EQ(w.defs,
            "<linearGradient id=\"paint1\" x1=\"0\" y1=\"25\" x2=\"100\" y2=\"25\" gradientUnits=\"userSpaceOnUse\">"
            "<stop offset=\"0\" stop-color=\"#FF0000\" stop-opacity=\"0.25\"/>"
            "<stop offset=\"1\" stop-color=\"#0000FF\" stop-opacity=\"0.5\"/></linearGradient>");
  // Clearing the definitions lets the next comparison be exact. The counter keeps running, hence
  // paint2 below.
  w.defs.clear();
  // Angular (like radial and diamond) is an ellipse around `from`.
  EXPECT_EQ(svg_paint_attr(w, gradient(doc::GradientKind::Angular, {{0, rgb(1, 1, 1)}}), 100, 50),
            "fill=\"url(#paint2)\"");
  // The first matrix pair is `to` minus `from`, 100 and 0; the second is the width point minus
  // `from`, 0 and 25; the last is the centre, 0 and 25. A fully opaque stop has no stop-opacity.
  EXPECT_EQ(w.defs,
            "<radialGradient id=\"paint2\" cx=\"0\" cy=\"0\" r=\"1\" gradientUnits=\"userSpaceOnUse\" "
            "gradientTransform=\"matrix(100 0 0 25 0 25)\"><stop offset=\"0\" stop-color=\"#FFFFFF\"/>"
            "</radialGradient>");
}

TEST(SvgPaint, ImagesEmbedStoredBytesOrPng) {
  doc::testing::TestDoc t;
  auto pixels = render::PixelBuffer::make(3, 2).value();
  // Sets colour and alpha bytes alike, so the picture is opaque white.
  for (std::size_t i = 0; i < pixels.pixels.size(); ++i) pixels.pixels[i] = 255;
  const auto png = render::encode_png(pixels).value();
  t.doc.images.insert_or_assign("png", doc::ImageValue{3, 2, std::make_shared<const std::vector<std::uint8_t>>(png)});
  // These bytes are enough to be recognised as JPEG but are no complete picture. The test can pass
  // only if they are embedded without being decoded.
  const std::vector<std::uint8_t> jpeg_head{0xFF, 0xD8, 0xFF, 0xE0};
  t.doc.images.insert_or_assign("jpeg", doc::ImageValue{3, 2, std::make_shared<const std::vector<std::uint8_t>>(jpeg_head)});
  SvgWriter w{t.doc, {}, {}};

  doc::ImagePaint fill;
  fill.image = "png";
  doc::Paint fill_paint{fill};
  fill_paint.opacity = 0.5f;
  // Unlike a gradient, an image has no stops to hold the opacity, so it appears on the element.
  EXPECT_EQ(svg_paint_attr(w, fill_paint, 30, 20), "fill=\"url(#pattern1)\" fill-opacity=\"0.5\"");
  // The cell is four times the 3 by 2 image, so 12 by 8, and filling 30 by 20 takes a scale of 10.
  // The search string ends early in the data, so the rest of the encoded PNG is not pinned.
  EXPECT_NE(w.defs.find("<pattern id=\"pattern1\" patternUnits=\"userSpaceOnUse\" width=\"12\" height=\"8\" "
                        "patternTransform=\"matrix(10 0 0 10 0 0)\"><image id=\"image2\" width=\"3\" height=\"2\" "
                        "href=\"data:image/png;base64,iVBOR"),
            std::string::npos)
      << w.defs;

  doc::ImagePaint tile;
  tile.image = "jpeg";
  tile.scale_mode = doc::ScaleMode::Tile;
  w.defs.clear();
  // The number is 3 because the first image paint used two, one for its pattern and one for its
  // image element.
  EXPECT_EQ(svg_paint_attr(w, doc::Paint{tile}, 30, 20), "fill=\"url(#pattern3)\"");
  // Embedded as stored, without decoding; the tile is the image's size.
  EXPECT_NE(w.defs.find("width=\"3\" height=\"2\""), std::string::npos);
  EXPECT_NE(w.defs.find("href=\"data:image/jpeg;base64,/9j/4A==\""), std::string::npos) << w.defs;

  doc::ImagePaint missing;
  missing.image = "nope";
  // An unknown image key gives no fragment instead of a reference to a definition that isn't
  // there.
  EXPECT_FALSE(svg_paint_attr(w, doc::Paint{missing}, 30, 20));
}

TEST(SvgPaint, GradientThenImageIdsInOrder) {
  doc::testing::TestDoc t;
  auto pixels = render::PixelBuffer::make(1, 1).value();
  const auto png = render::encode_png(pixels).value();
  t.doc.images.insert_or_assign("k", doc::ImageValue{1, 1, std::make_shared<const std::vector<std::uint8_t>>(png)});
  // The red fill is a placeholder; the fills are replaced below.
  const doc::NodeId r = add_filled(t, NodeType::Rectangle, t.page, 0, 0, 10, 10, rgb(1, 0, 0));
  doc::ImagePaint img;
  img.image = "k";
  t.edit(r).fills = {gradient(doc::GradientKind::Linear, {{0, rgb(1, 0, 0)}}), doc::Paint{img}};
  // This goes through the whole export, so it also checks that fills are visited in list order
  // with one counter shared by the prefixes: paint1, pattern2, image3.
  const std::string svg = export_ok(t.doc, {r});
  EXPECT_NE(svg.find("fill=\"url(#paint1)\""), std::string::npos);
  EXPECT_NE(svg.find("fill=\"url(#pattern2)\""), std::string::npos);
  EXPECT_NE(svg.find("<image id=\"image3\""), std::string::npos);
}

TEST(SvgPaint, PatternPaintDrawsItsSourceOrATile) {
  doc::testing::TestDoc t;
  // The source lies away from the origin on purpose: unless its own transform is cancelled, the
  // copy would be drawn at 200, 200, outside its 10 by 10 cell.
  const doc::NodeId source = add_filled(t, NodeType::Rectangle, t.page, 200, 200, 10, 10, rgb(0, 0, 1));
  const doc::NodeId r = add_filled(t, NodeType::Rectangle, t.page, 0, 0, 40, 40, rgb(1, 0, 0));
  doc::PatternPaint pattern;
  pattern.source = source;
  t.edit(r).fills = {doc::Paint{pattern}};
  // Only the painted layer is exported, so the source's path can come from nowhere but the
  // pattern.
  std::string defs = defs_of(export_ok(t.doc, {r}));
  // The source's copy sits at the tile's origin.
  EXPECT_NE(defs.find("<pattern id=\"pattern1\" patternUnits=\"userSpaceOnUse\" width=\"10\" height=\"10\" "
                      "patternTransform=\"translate(0 0)\"><g><path transform=\"matrix(1 0 0 1 0 0)\""),
            std::string::npos)
      << defs;

  doc::DropShadow shadow;
  // One visible effect on the source is enough to switch the same paint from vector copies to an
  // embedded PNG, which is why no path may remain in the definitions.
  t.edit(source).cold_mut().effects.push_back({shadow});
  defs = defs_of(export_ok(t.doc, {r}));
  EXPECT_NE(defs.find("preserveAspectRatio=\"none\" href=\"data:image/png;base64,"), std::string::npos) << defs;
  EXPECT_EQ(defs.find("<path"), std::string::npos);

  // A page can't serve as a pattern source, so the layer's single fill draws nothing and its group
  // stays empty.
  pattern.source = t.page;
  t.edit(r).fills = {doc::Paint{pattern}};
  EXPECT_EQ(body_of(export_ok(t.doc, {r})), "<g></g>");
}

TEST(SvgPaint, PatternOfItselfStopsAfterTwoLevels) {
  doc::testing::TestDoc t;
  const doc::NodeId r = add_filled(t, NodeType::Rectangle, t.page, 0, 0, 10, 10, rgb(1, 0, 0));
  doc::PatternPaint pattern;
  pattern.source = r;
  // The copy is half size, so the nested patterns differ in geometry, while the recursion is still
  // ended by the nesting counter and not by the size.
  pattern.scale = 0.5;
  t.edit(r).fills = {doc::solid_paint(rgb(1, 0, 0)), doc::Paint{pattern}};
  const std::string svg = export_ok(t.doc, {r});
  // The layer's own pattern, the one inside its tile, and an empty third.
  EXPECT_EQ(count(svg, "<pattern "), 3u);
  // The innermost pattern closes right after its opening tag. It still has to exist, because the
  // level above refers to it by id.
  EXPECT_NE(svg.find("patternTransform=\"translate(0 0)\"></pattern>"), std::string::npos) << svg;
}

// ---- strokes ---------------------------------------------------------------

struct StrokeCase {
  const char* name;
  // Runs after the common defaults are set (weight 2, inside alignment, one black stroke), so a
  // case changes just what it is about.
  std::function<void(doc::Node&)> setup;
  bool simplify;
  // Strings that must occur somewhere in the exported text; the order doesn't matter.
  std::vector<std::string> present;
  // Strings that must not occur. Leaving out "stroke=" proves the outline was used, since that
  // form is a filled path.
  std::vector<std::string> absent;
};

TEST(SvgStroke, OutlinesAndSimplifiedStrokes) {
  const std::vector<StrokeCase> cases = {
      {"centre outline", [](doc::Node& n) { n.stroke.mut().align = doc::StrokeAlign::Center; }, false,
       {"fill=\"#000000\"/>"}, {"stroke=", "evenodd"}},
      {"inside outline", [](doc::Node&) {}, false, {"fill=\"#000000\" fill-rule=\"evenodd\"/>"}, {"stroke="}},
      {"simplified centre",
       [](doc::Node& n) { n.stroke.mut().align = doc::StrokeAlign::Center; }, true,
       {"d=\"M0 0L100 0L100 50L0 50Z\" fill=\"none\" stroke=\"#000000\" stroke-width=\"2\"/>"},
       {"miterlimit", "evenodd"}},
      {"miter 10",
       [](doc::Node& n) {
         n.stroke.mut().align = doc::StrokeAlign::Center;
         // SVG's own default limit is 4, so 4 is left out and 10 has to be written.
         n.stroke.mut().miter_limit = 10;
       },
       true, {"stroke-width=\"2\" stroke-miterlimit=\"10\"/>"}, {}},
      {"miter 0.5",
       [](doc::Node& n) {
         n.stroke.mut().align = doc::StrokeAlign::Center;
         // SVG doesn't accept limits below 1, so the value is raised to 1.
         n.stroke.mut().miter_limit = 0.5;
       },
       true, {"stroke-miterlimit=\"1\""}, {}},
      {"round join and cap",
       [](doc::Node& n) {
         n.stroke.mut().align = doc::StrokeAlign::Center;
         n.stroke.mut().join = doc::StrokeJoin::Round;
         n.stroke.mut().cap_start = doc::StrokeCap::Round;
       },
       true, {"stroke-width=\"2\" stroke-linecap=\"round\" stroke-linejoin=\"round\"/>"}, {}},
      {"inside with radius",
       [](doc::Node& n) {
         // Half of weight 4 is taken off all round: the box becomes 96 by 46 and the radii of 10
         // become 8. Moved back by 2, the top edge runs from 8 + 2 = 10 to 96 - 8 + 2 = 90 at y =
         // 2, as the expected path says. The radius of 0 stays sharp.
         n.stroke.mut().weight = 4;
         n.cold_mut().corners.radii = {10, 10, 10, 0};
       },
       true, {"stroke-width=\"4\"", "M10 2L90 2C"}, {"fill-rule"}},
      {"outside dashes refuse",
       [](doc::Node& n) {
         n.stroke.mut().align = doc::StrokeAlign::Outside;
         // Outside alignment would need a larger box with a longer edge, where the dashes would
         // fall differently, so the outline is used even though simplifying was asked for.
         n.stroke.mut().dashes = {4, 2};
       },
       true, {"fill=\"#000000\"/>"}, {"stroke="}},
      {"centre dashes",
       [](doc::Node& n) {
         n.stroke.mut().align = doc::StrokeAlign::Center;
         // A centred stroke keeps the layer's own path, so the dashes can be written unchanged.
         n.stroke.mut().dashes = {4, 2};
       },
       true, {"stroke-dasharray=\"4 2\""}, {}},
      {"arrow is an outline",
       [](doc::Node& n) {
         n.stroke.mut().align = doc::StrokeAlign::Center;
         // An arrow has no equivalent among SVG's line caps; one such end is enough to fall back
         // to the outline.
         n.stroke.mut().cap_end = doc::StrokeCap::LineArrow;
       },
       true, {"fill=\"#000000\"/>"}, {"stroke="}},
      {"stroke opacity",
       [](doc::Node& n) {
         n.stroke.mut().align = doc::StrokeAlign::Center;
         // The paint fragment arrives with fill-opacity and must leave with stroke-opacity.
         n.strokes = {solid(rgb(0, 0, 0), 0.5f)};
       },
       true, {"stroke=\"#000000\" stroke-opacity=\"0.5\" stroke-width=\"2\""}, {"fill-opacity"}},
      {"gradient stroke",
       [](doc::Node& n) {
         n.stroke.mut().align = doc::StrokeAlign::Center;
         // The reference moves from fill to stroke, while the separate fill="none" in front of it
         // must survive the renaming.
         n.strokes = {gradient(doc::GradientKind::Linear, {{0, rgb(1, 0, 0)}})};
       },
       true, {"fill=\"none\" stroke=\"url(#paint1)\" stroke-width=\"2\""}, {}},
      {"zero weight", [](doc::Node& n) { n.stroke.mut().weight = 0; }, false, {}, {"#000000"}},
  };
  for (const StrokeCase& c : cases) {
    // A fresh document and export for each case keeps ids starting at 1, which the gradient case
    // relies on.
    doc::testing::TestDoc t;
    const doc::NodeId r = t.add(NodeType::Rectangle, t.page, 0, 0, 100, 50);
    doc::Node& n = t.edit(r);
    // With no fills, any painted path in the output comes from the stroke.
    n.fills = std::vector<doc::Paint>{};
    n.strokes = {solid(rgb(0, 0, 0))};
    n.stroke.mut().weight = 2;
    n.stroke.mut().align = doc::StrokeAlign::Inside;
    c.setup(n);
    SvgExportOptions o;
    // Ten units of margin on all sides of the 100 by 50 layer leave room for centred and outside
    // strokes.
    o.region = geom::Bounds{-10, -10, 110, 60};
    o.simplify_stroke = c.simplify;
    const std::string svg = export_ok(t.doc, {r}, o);
    for (const std::string& s : c.present) EXPECT_NE(svg.find(s), std::string::npos) << c.name << ": " << s << "\n" << svg;
    for (const std::string& s : c.absent) EXPECT_EQ(svg.find(s), std::string::npos) << c.name << ": " << s << "\n" << svg;
  }
}

}  // namespace
}  // namespace sketvane::svg
