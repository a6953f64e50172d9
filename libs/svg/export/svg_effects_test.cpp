// Shadows and blurs as filters, shapes, masks and clip paths; text as text
// elements; noise grain and backdrop images.
#include <gtest/gtest.h>

#include <cmath>

#include "svg/export/svg_export_test_support.hpp"
#include "text/layout_text.hpp"
#include "svg/export/svg_writer_p.hpp"

namespace sketvane::svg {
namespace {

using doc::NodeType;
using testing::add_filled;
using testing::body_of;
using testing::count;
using testing::defs_of;
using testing::export_ok;
using testing::rgb;

// A 200 by 200 region that starts at -50, so a layer at page origin lands at (50, 50) in the
// output, as the expected matrices show.
SvgExportOptions area() {
  SvgExportOptions o;
  o.region = geom::Bounds{-50, -50, 150, 150};
  return o;
}

// Builds a half-transparent black shadow. By default it is not shown behind the layer, so tests
// that want no knockout pass true at the end.
doc::Effect drop(double spread, geom::Point offset = {0, 4}, double radius = 8, bool behind = false) {
  doc::DropShadow s;
  s.color = rgb(0, 0, 0, 0.5f);
  s.offset = offset;
  s.radius = radius;
  s.spread = spread;
  s.show_behind = behind;
  return {s};
}

// Without a spread, the shadow goes entirely through the layer's own filter. The two exports
// differ only in whether the shadow shows behind the layer.
TEST(SvgShadow, DropShadowFilterWithKnockout) {
  doc::testing::TestDoc t;
  const doc::NodeId r = add_filled(t, NodeType::Rectangle, t.page, 0, 0, 100, 50, rgb(1, 0, 0));
  t.edit(r).cold_mut().effects.push_back(drop(0));
  const std::string svg = export_ok(t.doc, {r}, area());
  EXPECT_TRUE(body_of(svg).starts_with("<g filter=\"url(#filter1)\">")) << svg;
  const std::string defs = defs_of(svg);
  EXPECT_NE(defs.find("<filter id=\"filter1\" filterUnits=\"userSpaceOnUse\" x=\""), std::string::npos);
  EXPECT_NE(defs.find("<feImage href=\"data:image/svg+xml;base64,"), std::string::npos);
  // Pins the whole chain in order: the radius of 8 becomes a deviation of 4, the colour matrix
  // ends in the alpha 0.5, and the composite cuts with the cover before the merge puts the layer
  // on top.
  EXPECT_NE(defs.find("result=\"cover\"/><feOffset in=\"SourceAlpha\" dx=\"0\" dy=\"4\"/>"
                      "<feGaussianBlur stdDeviation=\"4\"/>"
                      "<feColorMatrix type=\"matrix\" values=\"0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0.5 0\" "
                      "result=\"s0\"/><feComposite in=\"s0\" in2=\"cover\" operator=\"out\" result=\"s0\"/>"
                      "<feMerge><feMergeNode in=\"s0\"/><feMergeNode in=\"SourceGraphic\"/></feMerge></filter>"),
            std::string::npos)
      << defs;

  // Shown behind: no knockout and no cover image.
  t.edit(r).cold_mut().effects = {drop(0, {0, 4}, 8, true)};
  // With the shadow allowed under the layer, both the composite and the image that feeds it must
  // be gone.
  const std::string behind = defs_of(export_ok(t.doc, {r}, area()));
  EXPECT_EQ(behind.find("feComposite"), std::string::npos);
  EXPECT_EQ(behind.find("feImage"), std::string::npos);
}

// Three effects share one filter. The blur stands last in the list and replaces the sharp source
// in the merge, rather than being added beside it.
TEST(SvgShadow, TwoShadowsAndABlurMerge) {
  doc::testing::TestDoc t;
  const doc::NodeId r = add_filled(t, NodeType::Rectangle, t.page, 0, 0, 100, 50, rgb(1, 0, 0));
  doc::LayerBlur blur;
  blur.radius = 6;
  t.edit(r).cold_mut().effects = {drop(0, {0, 4}, 8, true), drop(0, {2, 2}, 2, true), {blur}};
  const std::string defs = defs_of(export_ok(t.doc, {r}, area()));
  // The radius of 6 is halved to a deviation of 3, and the blur reads the source graphic, not the
  // result of the shadow before it.
  EXPECT_NE(defs.find("<feGaussianBlur in=\"SourceGraphic\" stdDeviation=\"3\" result=\"blur\"/>"),
            std::string::npos);
  // The shadows keep their list order, with the blurred layer above both.
  EXPECT_NE(defs.find("<feMerge><feMergeNode in=\"s0\"/><feMergeNode in=\"s1\"/><feMergeNode in=\"blur\"/>"
                      "</feMerge>"),
            std::string::npos)
      << defs;
}

// A filled rectangle has a known outline, so a spread of either sign is drawn as shapes. The
// positive case checks the body, the negative one the mask in the defs.
TEST(SvgShadow, SpreadShadowsAsShapes) {
  doc::testing::TestDoc t;
  const doc::NodeId r = add_filled(t, NodeType::Rectangle, t.page, 0, 0, 100, 50, rgb(1, 0, 0));
  t.edit(r).cold_mut().effects = {drop(3, {0, 4}, 8, true)};
  std::string svg = export_ok(t.doc, {r}, area());
  std::string body = body_of(svg);
  // Drawn before the layer's group, grown by a 6-wide mitred stroke.
  EXPECT_TRUE(body.starts_with("<g opacity=\"0.5\"><g filter=\"url(#filter1)\"><path")) << body;
  // The width of 6 is twice the spread of 3. The text right after the closing tags ties the
  // shadow's end to the start of the layer's own group, which carries no filter.
  EXPECT_NE(body.find("fill=\"none\" stroke=\"#000000\" stroke-width=\"6\" stroke-linejoin=\"miter\" "
                      "stroke-miterlimit=\"4\"/></g></g><g><path"),
            std::string::npos)
      << body;
  // The one filter is the shadow's blur; a second would mean that the shadow had been drawn twice.
  EXPECT_EQ(count(defs_of(svg), "<filter"), 1u);  // the layer itself gets none
  EXPECT_EQ(defs_of(svg).find("feMorphology"), std::string::npos);

  // Negative spread: the shape through a mask eaten by a black stroke.
  t.edit(r).cold_mut().effects = {drop(-3, {0, 4}, 8, true)};
  svg = export_ok(t.doc, {r}, area());
  const std::string defs = defs_of(svg);
  // The mask needs both parts: a white fill that shows the shape and a black stroke that takes 3
  // units off its edge.
  EXPECT_NE(defs.find("fill=\"white\"/>"), std::string::npos);
  EXPECT_NE(defs.find("stroke=\"black\" stroke-width=\"6\""), std::string::npos) << defs;
  // The mask is number 2 because the blur filter of the same shadow took number 1.
  EXPECT_NE(body_of(svg).find("<g mask=\"url(#mask2)\">"), std::string::npos);
}

// The effect sits on a group, for which no silhouette is available, so its spread has to be made
// inside the filter.
TEST(SvgShadow, SpreadFallsBackToMorphologyWithoutSilhouette) {
  doc::testing::TestDoc t;
  const doc::NodeId g = t.add(NodeType::Group, t.page, 0, 0, 100, 50);
  add_filled(t, NodeType::Rectangle, g, 0, 0, 100, 50, rgb(1, 0, 0));
  t.edit(g).cold_mut().effects = {drop(3, {0, 4}, 8, true)};
  const std::string defs = defs_of(export_ok(t.doc, {g}, area()));
  // The spread is applied first, under a name of its own, and the offset then reads that result
  // instead of the source alpha.
  EXPECT_NE(defs.find("<feMorphology in=\"SourceAlpha\" operator=\"dilate\" radius=\"3\" result=\"s0m\"/>"
                      "<feOffset in=\"s0m\""),
            std::string::npos)
      << defs;
}

// Covers an inner shadow without and then with a blur. The radius starts at 0 so that the clip and
// mask can be checked with no filter in the defs.
TEST(SvgShadow, InnerShadows) {
  doc::testing::TestDoc t;
  const doc::NodeId r = add_filled(t, NodeType::Rectangle, t.page, 0, 0, 100, 50, rgb(1, 0, 0));
  doc::InnerShadow inner;
  inner.color = rgb(0, 0, 1, 1);
  inner.radius = 0;
  inner.offset = {2, 3};
  t.edit(r).cold_mut().effects = {{inner}};
  std::string svg = export_ok(t.doc, {r}, area());
  // Radius 0: no filter; the opacity is written even when opaque.
  EXPECT_NE(body_of(svg).find("<g clip-path=\"url(#clip1)\"><g opacity=\"1\"><g mask=\"url(#mask2)\"><rect"),
            std::string::npos)
      << svg;
  EXPECT_EQ(svg.find("<filter"), std::string::npos);
  // The shape covers 50 to 150 by 50 to 100 in the output. The box grows by the larger offset 3
  // plus a margin of 2, so it starts at 45 and measures 110 by 60. The hole sits at 52 and 53,
  // moved by the offset of (2, 3).
  EXPECT_NE(defs_of(svg).find("<rect x=\"45\" y=\"45\" width=\"110\" height=\"60\" fill=\"white\"/><path transform=\"matrix(1 0 0 1 52 53)\""),
            std::string::npos)
      << defs_of(svg);

  inner.radius = 4;
  t.edit(r).cold_mut().effects = {{inner}};
  svg = export_ok(t.doc, {r}, area());
  // The clip and the mask have taken numbers 1 and 2, so the blur filter is number 3. Its
  // attribute joins the opacity on the same group.
  EXPECT_NE(body_of(svg).find("<g opacity=\"1\" filter=\"url(#filter3)\">"), std::string::npos) << svg;
}

// Goes through one text layer in three forms: styled text with a fill, text without a visible
// fill, and outlines. Each output line must be a tspan placed where the layout puts it.
TEST(SvgText, LinesAsTspans) {
  doc::testing::TestDoc t;
  const doc::NodeId id = t.add(NodeType::Text, t.page, 0, 0, 200, 80);
  auto* text = t.edit(id).as<doc::NodeKind::Text>();
  // Holds an empty middle line and the characters that XML needs escaped, next to the ampersand in
  // the family name.
  text->characters = "Hello\n\nW<&\"";
  text->style.font_size = 20;
  text->style.text_case = doc::TextCase::Upper;
  text->style.letter_spacing.value = doc::LetterSpacing::Percent{10};
  text->style.font_family = "Inter & Co";
  // Placed first in the fills to show that a hidden paint is passed over and the blue one behind
  // it is used.
  doc::Paint hidden = doc::solid_paint(rgb(1, 0, 0));
  hidden.visible = false;
  t.edit(id).fills = {hidden, doc::solid_paint(rgb(0, 0, 1))};
  SvgExportOptions o = area();
  const std::string svg = export_ok(t.doc, {id}, o);
  const std::string body = body_of(svg);
  // Ten percent of the font size 20 gives the letter spacing of 2, and the matrix moves the layer
  // from the page origin to (50, 50).
  EXPECT_NE(body.find("<text transform=\"matrix(1 0 0 1 50 50)\" font-family=\"Inter &amp; Co\" font-size=\"20\" "
                      "font-weight=\"400\" letter-spacing=\"2\" fill=\"#0000FF\" xml:space=\"preserve\"><tspan x=\"0\" y=\""),
            std::string::npos)
      << body;
  EXPECT_EQ(count(body, "<tspan"), 3u);
  EXPECT_NE(body.find(">HELLO</tspan>"), std::string::npos);
  EXPECT_NE(body.find("\"></tspan>"), std::string::npos);  // the empty line
  EXPECT_NE(body.find(">W&lt;&amp;&quot;</tspan>"), std::string::npos);
  // Line breaks are expressed by the tspans alone; a raw newline would show up as extra space,
  // because space is preserved.
  EXPECT_EQ(body.find('\n'), std::string::npos);

  // Each line starts where its first glyph stands; the empty line at its
  // baseline with x 0.
  const auto laid = text::layout_text_node(t.get(id));
  // The expected positions come from the layout itself rather than fixed numbers, so a change in
  // font metrics does not break the test.
  ASSERT_TRUE(laid && laid->first && laid->first->lines.size() == 3);
  const text::TextLayout& layout = *laid->first;
  const auto& first = layout.glyphs[layout.lines[0].glyph_start];
  const auto& third = layout.glyphs[layout.lines[2].glyph_start];
  using export_detail::svg_number;
  EXPECT_NE(body.find("<tspan x=\"" + svg_number(first.x) + "\" y=\"" + svg_number(first.y) + "\">HELLO"),
            std::string::npos);
  EXPECT_NE(body.find("<tspan x=\"0\" y=\"" + svg_number(layout.lines[1].baseline) + "\"></tspan>"),
            std::string::npos);
  EXPECT_NE(body.find("<tspan x=\"" + svg_number(third.x) + "\" y=\"" + svg_number(third.y) + "\">W"),
            std::string::npos);

  // No usable fill; italic; no letter spacing.
  t.edit(id).fills = {hidden};
  t.edit(id).as<doc::NodeKind::Text>()->style.letter_spacing.value = doc::LetterSpacing::Percent{0};
  t.edit(id).as<doc::NodeKind::Text>()->style.font_style = "Bold Italic";
  const std::string plain = body_of(export_ok(t.doc, {id}, o));
  // The style name "Bold Italic" yields a weight of 700 and an italic style. Zero spacing drops
  // the attribute altogether, while a text with no visible fill says "none" outright.
  EXPECT_NE(plain.find("font-weight=\"700\" font-style=\"italic\" fill=\"none\" xml:space"), std::string::npos) << plain;

  // As outlines: filled paths, no text element.
  t.edit(id).fills = {doc::solid_paint(rgb(0, 0, 1))};
  o.outline_text = true;
  // The fill is visible again and only the option has changed, so the missing text element is due
  // to outlining.
  const std::string outlined = body_of(export_ok(t.doc, {id}, o));
  EXPECT_EQ(outlined.find("<text"), std::string::npos);
  EXPECT_NE(outlined.find("<path transform=\"matrix(1 0 0 1 50 50)\" d=\"M"), std::string::npos);
}

// A character no face has keeps its place in the text, hidden from the
// viewer's own fonts, and its missing glyph is drawn as the raster output
// draws it; the text around it stays shown, each run where its glyphs are.
TEST(SvgText, MissingGlyphsAreDrawnAndTheirCharactersKept) {
  doc::testing::TestDoc t;
  const doc::NodeId id = t.add(NodeType::Text, t.page, 0, 0, 200, 80);
  auto* text = t.edit(id).as<doc::NodeKind::Text>();
  // The character in the middle stands for one that has no glyph; the letters around it show where
  // one run ends and the next begins.
  text->characters = "ab\U00013000cd";
  text->style.font_size = 20;
  t.edit(id).fills = {doc::solid_paint(rgb(0, 0, 1))};
  const std::string body = body_of(export_ok(t.doc, {id}, area()));
  const auto laid = text::layout_text_node(t.get(id));
  ASSERT_TRUE(laid && laid->first);
  const auto& glyphs = laid->first->glyphs;
  // One glyph for each of the five characters, with glyph id 0 in the middle. These checks stop
  // the test early if the setup does not give the case it is about.
  ASSERT_EQ(glyphs.size(), 5u);
  ASSERT_EQ(glyphs[2].glyph_id, 0u);
  using export_detail::svg_number;
  const std::string y = svg_number(glyphs[0].y);
  // The text splits into three runs on one baseline, each at the x of its own first glyph, and
  // only the middle run is hidden.
  EXPECT_NE(body.find("<tspan x=\"" + svg_number(glyphs[0].x) + "\" y=\"" + y + "\">ab</tspan><tspan x=\"" +
                      svg_number(glyphs[2].x) + "\" y=\"" + y + "\" visibility=\"hidden\">\U00013000</tspan><tspan x=\"" +
                      svg_number(glyphs[3].x) + "\" y=\"" + y + "\">cd</tspan>"),
            std::string::npos)
      << body;
  // The missing glyph is drawn as a path after the text, in a group with the same matrix, and
  // takes the text's fill colour.
  EXPECT_NE(body.find("</text><g transform=\"matrix(1 0 0 1 50 50)\"><path d=\"M"), std::string::npos) << body;
  EXPECT_NE(body.find("fill=\"#0000FF\"/></g>"), std::string::npos) << body;
}

// Checks the raster scale on its own first, then through the pixel size of exported noise images,
// and last that grain with zero density leaves no image behind.
TEST(SvgRaster, NoiseScaleAndTransparentGrain) {
  using export_detail::svg_raster_size;
  const auto small = svg_raster_size(100, 50);
  ASSERT_TRUE(small);
  EXPECT_EQ(small->scale, 2);
  // A size of zero or NaN gives no raster at all, which is reported as an empty result.
  EXPECT_FALSE(svg_raster_size(0, 50));
  EXPECT_FALSE(svg_raster_size(NAN, 50));

  struct Case {
    double size;
    const char* pixels;
  } cases[] = {
      {1, "width=\"80\" height=\"40\""},    // grain 2: u = 1, clamped to 2
      {0.1, "width=\"160\" height=\"80\""},  // grain 0.2: u = 10, clamped to 4
  };
  for (const Case& c : cases) {
    doc::testing::TestDoc t;
    const doc::NodeId r = add_filled(t, NodeType::Rectangle, t.page, 0, 0, 40, 20, rgb(1, 1, 1));
    doc::Noise noise;
    noise.size = c.size;
    noise.density = 1;
    noise.opacity = 1;
    noise.color = rgb(0, 0, 0, 1);
    t.edit(r).cold_mut().effects = {{noise}};
    const std::string body = body_of(export_ok(t.doc, {r}, area()));
    // The layer is still written as a vector path, in an isolated group with the grain image after
    // it.
    EXPECT_TRUE(body.starts_with("<g style=\"isolation:isolate\"><path")) << body.substr(0, 200);
    EXPECT_NE(body.find(std::string(c.pixels) + " style=\"image-rendering:pixelated\" href=\"data:image/png"),
              std::string::npos)
        << body.substr(0, 400);
  }

  // Grain with nothing to show writes no image.
  doc::testing::TestDoc t;
  const doc::NodeId r = add_filled(t, NodeType::Rectangle, t.page, 0, 0, 40, 20, rgb(1, 1, 1));
  doc::Noise faint;
  faint.density = 0;
  t.edit(r).cold_mut().effects = {{faint}};
  EXPECT_EQ(export_ok(t.doc, {r}, area()).find("<image"), std::string::npos);
}

// The same glass layer is exported twice, and the opacity of 0.5 must appear once in each output:
// on the group in the first, on the backdrop image in the second.
TEST(SvgRaster, BackdropImageAndItsOpacity) {
  doc::testing::TestDoc t;
  add_filled(t, NodeType::Rectangle, t.page, 0, 0, 100, 100, rgb(1, 0, 0));
  // The fill lets the backdrop show through. Its alpha of 0.3 is separate from the layer opacity
  // that the test looks for.
  const doc::NodeId glass = add_filled(t, NodeType::Rectangle, t.page, 20, 20, 40, 40, rgb(1, 1, 1, 0.3f));
  doc::BackgroundBlur blur;
  blur.radius = 8;
  t.edit(glass).cold_mut().effects = {{blur}};
  t.edit(glass).opacity = 0.5f;
  const doc::NodeId below = t.doc.node(t.page)->children.front();
  std::string body = body_of(export_ok(t.doc, {below, glass}));
  // Vector case: the group carries the opacity, the backdrop none.
  EXPECT_NE(body.find("<g opacity=\"0.5\"><image transform=\"matrix(0.5 0 0 0.5 20 20)\" width=\"80\" height=\"80\" "
                      "href="),
            std::string::npos)
      << body.substr(0, 600);

  // Whole-layer raster case: the backdrop carries the layer's opacity.
  doc::Texture texture;
  t.edit(glass).cold_mut().effects.push_back({texture});
  body = body_of(export_ok(t.doc, {below, glass}));
  // Adding a texture turns the layer into a raster image; the group then has no opacity attribute,
  // so the backdrop needs its own.
  EXPECT_NE(body.find("<g><image transform=\"matrix(0.5 0 0 0.5 20 20)\" width=\"80\" height=\"80\" opacity=\"0.5\""),
            std::string::npos)
      << body.substr(0, 600);
}

}  // namespace
}  // namespace sketvane::svg
