/*
 * Draws text nodes into small pixel buffers and compares single pixels with values worked out by
 * hand. Most tests build a TextScene, write glyphs, lines, decorations and style fills straight
 * into its fixed layout, then draw, so no font or shaping decides the expected numbers; the colour
 * glyph test alone loads a font. The layout has to be filled in before the draw that reads it, and
 * several tests change it between draws of one scene. Some tests call draw_text or
 * draw_greeked_text directly, others go through draw_node, where effects and pattern fills come
 * into play.
 */
#include "render/text_draw.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "base/test_paths.hpp"
#include "doc/tree/document_test_fixture.hpp"
#include "geom/segment.hpp"
#include "render/canvas_modes.hpp"
#include "render/geometry.hpp"
#include "render/text_layout_adapter.hpp"
#include "render/text_test_support.hpp"
#include "text/text_layout.hpp"

namespace sketvane::render {
namespace {

using doc::NodeType;
using Px = std::array<std::uint8_t, 4>;

// Gives the four stored bytes of a pixel. Colour is stored multiplied by alpha, so blue at a
// quarter alpha reads 0, 0, 64, 64. There is no range check here: x and y must lie inside the
// buffer.
Px px(const PixelBuffer& b, std::uint32_t x, std::uint32_t y) {
  const std::uint8_t* p = b.at(x, y);
  return {p[0], p[1], p[2], p[3]};
}

// The full colours are opaque, so a probe can compare exactly as long as it stays away from partly
// covered edge pixels.
constexpr Px kClear{0, 0, 0, 0};
constexpr Px kRed{255, 0, 0, 255};
constexpr Px kBlue{0, 0, 255, 255};
constexpr Px kBlack{0, 0, 0, 255};

// One text node on a page with an opaque blue fill and no stroke, together with the services that
// lay it out. Contexts point into the scene, so it must outlive each context taken from it.
struct TextScene {
  doc::testing::TestDoc t;
  // A glyph entry reads position on the baseline, advance, size and style. Its outline is a box
  // 0.7 of the size high standing on the baseline: size 10 at baseline 10 covers y 3..10. It must
  // be declared before services, which is initialised from it.
  testing::FixedTextServices fixed;
  TextServices services = fixed.services();
  doc::NodeId id = 0;

  explicit TextScene(double w = 40, double h = 20) {
    id = t.add(NodeType::Text, t.page, 0, 0, w, h);
    doc::Node& n = t.edit(id);
    n.fills = {doc::solid_paint({0, 0, 1, 1})};
    // Emptied so that only a test that sets a stroke itself sees one.
    n.strokes = {};
    n.as<doc::NodeKind::Text>()->characters = "Hello";
  }
  doc::Node& node() { return t.edit(id); }
  doc::TextData& text() { return *t.edit(id).as<doc::NodeKind::Text>(); }
  RenderContext context() {
    RenderContext c;
    c.document = &t.doc;
    c.text = &services;
    return c;
  }
  // Draws with draw_text alone, without a further transform, so one layout unit is one pixel. No
  // inner shadow hook is passed, and the node's own position plays no part.
  PixelBuffer draw(RenderContext c, std::uint32_t w = 40, std::uint32_t h = 30) {
    PixelBuffer b = *PixelBuffer::make(w, h);
    draw_text(c, b, t.get(id), {}, 0);
    return b;
  }
};

TEST(DrawText, StylesPaintInAscendingOrderWithTheirOwnFills) {
  TextScene s;
  // Glyph 0 (style 1, red fills of its own) and glyph 1 (style 0, no fills
  // of its own) overlap over x 5..10; the underline belongs to style 1.
  s.fixed.layout->glyph_list = {{{0, 10}, 10, 10, 1}, {{5, 10}, 10, 10, 0}};
  // The underline fills only pixel row 11, below the glyph boxes that end at y 10, so its colour
  // can be probed apart from theirs.
  s.fixed.layout->decorations = {{{0, 11, 15, 12}, 1}};
  s.fixed.layout->styles = {std::nullopt, std::vector<doc::Paint>{doc::solid_paint({1, 0, 0, 1})}};
  s.fixed.layout->laid_out_height = 12;
  const PixelBuffer b = s.draw(s.context());
  EXPECT_EQ(px(b, 2, 6), kRed);
  // Glyph 0 comes first in the layout, so painting in glyph order would leave blue here. Red shows
  // because style 0 is painted before style 1.
  EXPECT_EQ(px(b, 7, 6), kRed) << "the later style lies on top";
  EXPECT_EQ(px(b, 12, 6), kBlue) << "a style without fills takes the node's";
  EXPECT_EQ(px(b, 12, 11), kRed) << "the underline takes its style's fills";
  EXPECT_EQ(px(b, 20, 6), kClear);
  ASSERT_TRUE(s.fixed.last_box.has_value());
  // The layout is asked for with the node's own width as its box.
  EXPECT_EQ(s.fixed.last_box->width, 40);

  // A style index beyond the table uses the node's fills.
  s.fixed.layout->glyph_list = {{{0, 10}, 10, 10, 7}};
  s.fixed.layout->decorations.clear();
  EXPECT_EQ(px(s.draw(s.context()), 2, 6), kBlue);

  // A style whose own fill list is empty draws nothing, nor its underline.
  s.fixed.layout->glyph_list = {{{0, 10}, 10, 10, 1}};
  s.fixed.layout->decorations = {{{0, 11, 15, 12}, 1}};
  s.fixed.layout->styles = {std::nullopt, std::vector<doc::Paint>{}};
  const PixelBuffer none = s.draw(s.context());
  EXPECT_EQ(px(none, 2, 6), kClear) << "an empty list of its own is no fill, not the node's";
  EXPECT_EQ(px(none, 2, 11), kClear);
}

TEST(DrawText, StrokesAreCentredWhateverTheAlignment) {
  TextScene s;
  s.fixed.layout->glyph_list = {{{10, 20}, 10, 10, 0}};  // box 10..20 × 13..20
  s.node().strokes = {doc::solid_paint({0, 0, 0, 1})};
  s.node().stroke.mut().weight = 2;
  // With a weight of 2 the centred band covers x 9..11 at the left edge. If Inside were followed
  // it would cover 10..12 and pixel 9 would stay clear.
  s.node().stroke.mut().align = doc::StrokeAlign::Inside;
  const PixelBuffer b = s.draw(s.context());
  EXPECT_EQ(px(b, 9, 16), kBlack) << "half the weight lies outside the glyph";
  EXPECT_EQ(px(b, 10, 16), kBlack);
  EXPECT_EQ(px(b, 15, 16), kBlue);
  EXPECT_EQ(px(b, 8, 16), kClear);
}

TEST(DrawText, BottomAlignedFixedBoxMovesTheGlyphsDown) {
  struct Case {
    doc::TextAutoResize resize;
    doc::TextAlignV align;
    double offset;
  };
  using R = doc::TextAutoResize;
  using V = doc::TextAlignV;
  // The free height is 100 − 40 = 60: bottom takes all of it, middle takes half, 30. Boxes that
  // follow their text stay at 0 whatever the alignment.
  const Case cases[] = {
      {R::None, V::Bottom, 60},  {R::Truncate, V::Middle, 30},      {R::None, V::Top, 0},
      {R::Height, V::Bottom, 0}, {R::WidthAndHeight, V::Middle, 0},
  };
  for (const Case& c : cases) {
    doc::TextData text;
    text.auto_resize = c.resize;
    text.align_v = c.align;
    EXPECT_EQ(text_vertical_offset(text, 100, 40), c.offset);
  }

  // The same numbers through a real node: offset 60 moves the glyph from y 3..10 to 63..70. The
  // outline, the drawn bounds and the pixels must all agree on it, or hit areas and pictures would
  // part.
  TextScene s(40, 100);
  s.text().auto_resize = R::None;
  s.text().align_v = V::Bottom;
  s.fixed.layout->glyph_list = {{{0, 10}, 10, 10, 0}};
  s.fixed.layout->laid_out_height = 40;
  const auto path = render_path(s.t.doc, s.t.get(s.id), 0, &s.services);
  ASSERT_TRUE(path.has_value());
  EXPECT_EQ(geom::path_bounding_box(path->path), (geom::Bounds{0, 63, 10, 70}));
  const geom::Bounds drawn = local_drawn_bounds(s.t.doc, s.t.get(s.id), 0, std::nullopt, &s.services);
  EXPECT_GE(drawn.y1, 70);
  const PixelBuffer b = s.draw(s.context(), 20, 80);
  EXPECT_EQ(px(b, 5, 66), kBlue);
  EXPECT_EQ(px(b, 5, 6), kClear);
}

TEST(DrawText, TextOnAPathIsLaidOutWithoutABoxAndNoServicesDrawNothing) {
  TextScene s;
  // A default path is enough: its presence alone takes the box away from the layout request.
  s.text().path = doc::TextPath{};
  s.fixed.layout->glyph_list = {{{0, 10}, 10, 10, 0}};
  (void)s.draw(s.context());
  EXPECT_EQ(s.fixed.calls, 1);
  EXPECT_FALSE(s.fixed.last_box.has_value());

  RenderContext none = s.context();
  // Without services nothing can be laid out, so the buffer must stay all zero and there is no
  // outline either.
  none.text = nullptr;
  const PixelBuffer b = s.draw(none);
  EXPECT_TRUE(std::all_of(b.pixels.begin(), b.pixels.end(), [](std::uint8_t v) { return v == 0; }));
  EXPECT_FALSE(render_path(s.t.doc, s.t.get(s.id), 0, nullptr).has_value());
}

TEST(DrawText, SmallTextIsGreekedOnTheZoomedOutCanvas) {
  // 14 units at zoom 0.2 is 2.8 device pixels: greeked without layout; 24
  // units (4.8 pixels) is laid out.
  for (const auto& [size, greeked] : {std::pair{14.0, true}, std::pair{24.0, false}}) {
    TextScene s;
    // The choice follows the text's font size, not the laid-out glyph, which has size 10 in both
    // cases.
    s.text().style.font_size = size;
    s.fixed.layout->glyph_list = {{{0, 10}, 10, 10, 0}};
    RenderContext c = s.context();
    c.approximate = true;
    c.zoom = 0.2;
    (void)s.draw(c);
    // The count of layout calls tells the two ways apart: a greeked plain line never asks for a
    // layout.
    EXPECT_EQ(s.fixed.calls, greeked ? 0 : 1) << size;
  }
}

TEST(DrawText, TextInsideAPatternSourceUsesTheSameServices) {
  TextScene s(8, 8);
  s.node().transform = {1, 0, 0, 1, 100, 0};  // the source lies outside the picture
  s.fixed.layout->glyph_list = {{{0, 8}, 8, 12, 0}};  // covers the whole 8 × 8 cell
  // Only this rectangle is drawn, so blue can reach the picture solely through its pattern fill.
  // If the context's text services were not handed on to the source, both probes would be clear.
  const doc::NodeId shown = s.t.add(NodeType::Rectangle, s.t.page, 0, 0, 16, 16);
  doc::PatternPaint pattern;
  pattern.source = s.id;
  doc::Paint paint;
  paint.kind = pattern;
  s.t.edit(shown).fills = {paint};
  s.t.edit(shown).strokes = {};
  RenderContext c = s.context();
  PixelBuffer b = *PixelBuffer::make(16, 16);
  draw_node(c, b, shown, {}, 0);
  // The 8 × 8 source repeats over the 16 × 16 rectangle, so the probes lie in two different tiles,
  // the first and the one diagonally after it.
  EXPECT_EQ(px(b, 4, 4), kBlue);
  EXPECT_EQ(px(b, 12, 12), kBlue);
}

TEST(GreekedText, PlainLineIsOneBarAtAQuarterAlpha) {
  TextScene s(40, 20);
  PixelBuffer b = *PixelBuffer::make(40, 30);
  const doc::Node& n = s.t.get(s.id);
  // No services are passed, since a single plain line gets its bar from the node itself. The bar
  // runs the full width of the box, on rows 7..15.
  draw_greeked_text(b, n, {}, {-20, -10, 60, 30}, nullptr);
  // A quarter of 255 is 63.75, stored as 64 in both the blue and the alpha byte.
  const Px quarter{0, 0, 64, 64};
  EXPECT_EQ(px(b, 0, 6), kClear);
  EXPECT_EQ(px(b, 0, 7), quarter);
  EXPECT_EQ(px(b, 39, 15), quarter);
  EXPECT_EQ(px(b, 20, 16), kClear);
  EXPECT_EQ(s.fixed.calls, 0);

  // The bar takes the whole-text style's own fills, an empty list too.
  const Px red_quarter{64, 0, 0, 64};
  // Fills set on the style replace the node's blue even when the list is empty, in which case no
  // bar is drawn at all.
  for (const auto& [fills, inside] : {std::pair{std::vector<doc::Paint>{doc::solid_paint({1, 0, 0, 1})}, red_quarter},
                                      std::pair{std::vector<doc::Paint>{}, kClear}}) {
    s.text().style.fills = fills;
    PixelBuffer own = *PixelBuffer::make(40, 30);
    draw_greeked_text(own, s.t.get(s.id), {}, {-20, -10, 60, 30}, nullptr);
    EXPECT_EQ(px(own, 0, 7), inside) << fills.size();
  }
}

TEST(GreekedText, OtherTextHasOneBarPerLaidOutLine) {
  TextScene s(40, 40);
  // The line break means one bar over the box no longer fits, so the services are needed to find
  // the lines.
  s.text().characters = "ab\ncd";
  // Line 1: glyphs 0..2 at baseline 10 (size 10: bar 4.5..10, x 2..22);
  // line 2: glyph 2 at baseline 30 with red fills of its style.
  s.fixed.layout->glyph_list = {{{2, 10}, 10, 10, 0}, {{12, 10}, 10, 8, 0}, {{0, 30}, 5, 20, 1}};
  s.fixed.layout->line_list = {{0, 2, 10}, {2, 3, 30}};
  s.fixed.layout->styles = {std::nullopt, std::vector<doc::Paint>{doc::solid_paint({1, 0, 0, 1})}};
  PixelBuffer b = *PixelBuffer::make(40, 40);
  draw_greeked_text(b, s.t.get(s.id), {}, {-40, -20, 80, 60}, &s.services);
  EXPECT_EQ(px(b, 5, 7), (Px{0, 0, 64, 64}));
  EXPECT_EQ(px(b, 5, 3), kClear);
  EXPECT_EQ(px(b, 23, 7), kClear);
  EXPECT_EQ(px(b, 2, 25), (Px{64, 0, 0, 64}));
  EXPECT_EQ(px(b, 2, 18), kClear);

  // A line whose style's own fill list is empty gets no bar.
  s.fixed.layout->styles = {std::nullopt, std::vector<doc::Paint>{}};
  PixelBuffer none = *PixelBuffer::make(40, 40);
  draw_greeked_text(none, s.t.get(s.id), {}, {-40, -20, 80, 60}, &s.services);
  // The first line has no fills of its own and keeps the node's, so an empty list silences only
  // the line that uses it.
  EXPECT_EQ(px(none, 5, 7), (Px{0, 0, 64, 64}));
  EXPECT_EQ(px(none, 2, 25), kClear);
}

// The effects of a text node through node drawing, on one white glyph box
// x 5..25, y 2..16. Inner shadows lie inside the glyphs over their fills
// and under their strokes; drop shadows and blurs follow the glyphs as
// they follow any other shape.
TEST(DrawText, EffectsOfTheNodeFollowItsGlyphs) {
  // Radius and spread of 0 give the shadow hard edges, so the probes can expect exact colours.
  const auto shadow = [](geom::Point offset) {
    doc::Shadow s;
    s.color = {1, 0, 0, 1};
    s.offset = offset;
    s.radius = 0;
    s.spread = 0;
    return s;
  };
  const auto draw = [](const std::vector<doc::Effect>& effects, bool stroked) {
    TextScene s(30, 20);
    s.node().fills = {doc::solid_paint({1, 1, 1, 1})};
    if (stroked) {
      s.node().strokes = {doc::solid_paint({0, 0, 0, 1})};
      s.node().stroke.mut().weight = 2;
    }
    s.node().cold_mut().effects = effects;
    s.fixed.layout->glyph_list = {{{5, 16}, 20, 20, 0}};
    s.fixed.layout->laid_out_height = 20;
    PixelBuffer b = *PixelBuffer::make(40, 30);
    // Draws the page rather than calling draw_text, because the node's effects are applied on the
    // way through draw_node.
    draw_node(s.context(), b, s.t.page, {}, 0);
    return b;
  };
  constexpr Px kWhite{255, 255, 255, 255};
  // The control without effects: row 20 is clear here, so colour found there later must come from
  // a shadow.
  const PixelBuffer plain = draw({}, false);
  ASSERT_EQ(px(plain, 15, 3), kWhite);
  ASSERT_EQ(px(plain, 15, 20), kClear);

  doc::InnerShadow inner;
  // Assigns only the shared Shadow part and leaves the other fields of the effect at their
  // defaults.
  static_cast<doc::Shadow&>(inner) = shadow({0, 3});
  doc::DropShadow drop;
  static_cast<doc::Shadow&>(drop) = shadow({0, 10});
  doc::LayerBlur blur;
  blur.radius = 4;
  struct Probe {
    std::uint32_t x, y;
    Px expected;
  };
  struct Case {
    const char* name;
    doc::Effect effect;
    std::vector<Probe> probes;
  };
  // The glyph covers rows 2..15. Moved down by 3, the inner shadow leaves a red band on rows 2..4
  // and white from row 5. Moved down by 10, the drop shadow covers rows 12..25, shows only below
  // the glyph, and ends before row 26.
  const Case cases[] = {
      {"inner shadow", doc::Effect{inner},
       {{15, 2, kRed}, {15, 4, kRed}, {15, 5, kWhite}, {15, 10, kWhite}, {15, 20, kClear}, {4, 10, kClear}}},
      {"drop shadow", doc::Effect{drop}, {{15, 10, kWhite}, {15, 20, kRed}, {15, 25, kRed}, {15, 26, kClear}}},
      {"hidden inner shadow", doc::Effect{inner, false}, {{15, 2, kWhite}, {15, 4, kWhite}}},
  };
  for (const Case& c : cases) {
    const PixelBuffer b = draw({c.effect}, false);
    for (const Probe& p : c.probes) EXPECT_EQ(px(b, p.x, p.y), p.expected) << c.name << " at " << p.x << "," << p.y;
  }

  // The stroke lies over the inner shadow: the band's top rows are the
  // stroke's, the rows below it still the shadow's.
  const PixelBuffer stroked = draw({doc::Effect{inner}}, true);
  // The centred stroke of weight 2 covers rows 1 and 2, leaving rows 3 and 4 of the red band
  // visible.
  EXPECT_EQ(px(stroked, 15, 2), kBlack);
  EXPECT_EQ(px(stroked, 15, 4), kRed);

  // A layer blur spreads the glyph's edge over the pixels around it.
  const PixelBuffer blurred = draw({doc::Effect{blur}}, false);
  // Row 17 lies just below the glyph and row 15 is its last one, so partial alpha on both shows
  // the blur working outwards and inwards.
  const Px edge = px(blurred, 15, 17);
  EXPECT_GT(edge[3], 0);
  EXPECT_LT(edge[3], 255);
  EXPECT_LT(px(blurred, 15, 15)[3], 255);
}

// Greeked text and text without a layout still take the hook's inner
// shadows over whatever they drew.
TEST(DrawText, InnerShadowHookRunsWhateverIsDrawn) {
  for (const bool greeked : {true, false}) {
    TextScene s;
    doc::InnerShadow inner;
    inner.color = {1, 0, 0, 1};
    // Offsets count in page units: 3 device pixels at either zoom.
    inner.offset = {0, greeked ? 30.0 : 3.0};
    inner.radius = 0;
    inner.spread = 0;
    s.node().cold_mut().effects = {doc::Effect{inner}};
    RenderContext c = s.context();
    if (greeked) {
      c.approximate = true;
      c.zoom = 0.1;
    } else {
      c.text = nullptr;
    }
    // The hook's shape is a plain rectangle unrelated to the glyphs, so red at row 1 proves that
    // the shadow comes from the hook even when no text was drawn. The hook keeps a pointer to it,
    // so it must live until the draw is done.
    const RenderPath shape{rect_path({0, 0, 20, 10}), false};
    const InnerShadowHook hook{&shape, 40, 30, {}};
    PixelBuffer b = *PixelBuffer::make(40, 30);
    draw_text(c, b, s.t.get(s.id), {}, 0, &hook);
    EXPECT_EQ(px(b, 10, 1), kRed) << greeked;
    EXPECT_EQ(px(b, 10, 20), kClear) << greeked;
  }
}

// A colour glyph (a bitmap emoji) is drawn as its picture in its own
// colours, whatever the text's fills, where its em box is.
TEST(DrawText, ColourGlyphsDrawTheirPictures) {
  std::ifstream in(std::filesystem::path(SKETVANE_TEST_DATA_DIR) / "text" / "cbdt_emoji.ttf", std::ios::binary);
  auto bytes = std::make_shared<const std::vector<std::uint8_t>>(std::istreambuf_iterator<char>(in),
                                                                 std::istreambuf_iterator<char>());
  auto face = text::FontFace::load(text::FontData::from_shared(bytes), 0);
  ASSERT_TRUE(face);
  const std::uint32_t glyph = (*face)->charmap.glyph(0x1F44D);
  ASSERT_NE(glyph, 0u);

  // The layout is built by hand but read through the real adapter, so finding and placing the
  // picture is tested without shaping.
  auto layout = std::make_shared<text::TextLayout>();
  text::LayoutGlyph g;
  g.shaped_with = text::GlyphFace(*face, nullptr);
  g.x = 4;
  g.y = 26;
  g.size = 24;
  g.advance = 30;
  g.end = 2;
  g.glyph_id = glyph;
  layout->glyphs = {g};
  layout->lines = {text::LayoutLine{0, 1, 0, 2, 0, 32, 26, 30}};
  layout->height = 32;
  TextScene s;
  // Replaces the scene's fixed services. The layout is captured by reference and has to outlive
  // the draw.
  s.services.layout_text = [&](const doc::TextData&, std::optional<TextBox>) {
    return std::shared_ptr<const TextLayoutView>(std::make_shared<TextLayoutAdapter>(layout));
  };
  const PixelBuffer b = s.draw(s.context(), 40, 40);
  std::size_t yellow = 0, blue = 0;
  // Both start at the far end, so a picture without yellow leaves top at 40 and fails the bound
  // below.
  std::uint32_t top = 40, bottom = 0;
  for (std::uint32_t y = 0; y < 40; ++y) {
    for (std::uint32_t x = 0; x < 40; ++x) {
      const Px p = px(b, x, y);
      // Soft edge pixels are skipped, since their stored colour is darkened by alpha and would
      // blur the colour tests.
      if (p[3] < 250) continue;
      if (p[0] > 200 && p[1] > 140 && p[2] < 120) {
        ++yellow;
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
      blue += p[0] < 40 && p[1] < 40 && p[2] > 200;
    }
  }
  EXPECT_GT(yellow, 100u) << "the thumb is yellow";
  EXPECT_EQ(blue, 0u) << "the text's blue fill plays no part";
  // With the baseline at 26 and a size of 24, the em reaches up to about y 2; the bounds leave
  // room for the picture's own margins.
  EXPECT_LT(top, 10u) << "about one em above the baseline";
  EXPECT_GE(bottom, 24u);
  EXPECT_LE(bottom, 32u);
}

}  // namespace
}  // namespace sketvane::render
