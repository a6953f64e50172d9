/*
 * Checks the text layout adapter against the text module it wraps, then the pictures drawn through
 * it. The first tests lay out a small text record and compare the view with the layout's own
 * values, using object addresses to show that the services hand out the cached layout. The scenes
 * build their pages through TextScene. The last test draws a long text twice, with draw_text and
 * as one whole outline, and compares the buffers byte by byte.
 */
#include "render/text_layout_adapter.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "doc/tree/document_test_fixture.hpp"
#include "render/geometry.hpp"
#include "render/golden_support.hpp"
#include "render/layer_test_support.hpp"
#include "pathops/stroke_outline.hpp"
#include "render/render.hpp"
#include "render/text_draw.hpp"
#include "text/layout_text.hpp"
#include "text/outlines.hpp"

// Text layout seen by the renderer, and golden scenes drawn with the
// built-in fonts.

namespace sketvane::render {
namespace {

using doc::NodeType;

// Built on the first call and kept until the program ends, so the address stored in scenes and
// render contexts stays valid.
const TextServices& layout_services() {
  static const TextServices services = text_layout_services();
  return services;
}

doc::Paint solid(float r, float g, float b) { return doc::solid_paint(doc::Color{r, g, b, 1}); }

// A test document with helpers that put text nodes on its page; data() reaches back into a node by
// id to change what text() left at its defaults.
struct TextScene {
  doc::testing::TestDoc t;

  doc::NodeId text(double x, double y, double w, double h, const std::string& characters,
                   const std::string& family, double size, doc::TextAutoResize resize = doc::TextAutoResize::None) {
    const doc::NodeId id = t.add(NodeType::Text, t.page, x, y, w, h);
    doc::Node& n = t.edit(id);
    n.fills = {solid(0, 0, 0)};
    n.strokes = {};
    auto* data = n.as<doc::NodeKind::Text>();
    data->characters = characters;
    data->style.font_family = family;
    data->style.font_size = size;
    data->auto_resize = resize;
    return id;
  }
  doc::TextData& data(doc::NodeId id) { return *t.edit(id).as<doc::NodeKind::Text>(); }
  testing::Scene scene(geom::Bounds region) {
    testing::Scene s;
    s.document = t.doc;
    s.ids = {t.page};
    s.region = region;
    s.text = &layout_services();
    return s;
  }
};

TEST(TextLayoutAdapter, ShowsTheLayoutAsTheRendererReadsIt) {
  doc::TextData data;
  data.characters = "ab\ncd";
  data.style.font_family = "Liberation Sans";
  data.style.font_size = 20;
  // The range is half open and counts the line break: a is 0, b is 1, the break is 2, so 3 to 5
  // covers "cd".
  data.runs.push_back({3, 5, data.style});
  data.runs.back().style.fills = std::vector<doc::Paint>{solid(1, 0, 0)};
  const auto layout = text::layout_text(data, std::nullopt, std::nullopt);
  const TextLayoutAdapter view(layout);
  ASSERT_EQ(view.glyph_count(), layout->glyphs.size());
  for (std::size_t i = 0; i < layout->glyphs.size(); ++i) {
    EXPECT_EQ(view.glyph(i).position, (geom::Point{layout->glyphs[i].x, layout->glyphs[i].y}));
    EXPECT_EQ(view.glyph(i).style_index, layout->glyphs[i].style);
    EXPECT_EQ(view.glyph_path(i), text::glyph_outline(layout->glyphs[i]));
  }
  EXPECT_TRUE(view.glyph_path(layout->glyphs.size()).empty());
  ASSERT_EQ(view.lines().size(), 2u);
  EXPECT_EQ(view.lines()[1].baseline, layout->lines[1].baseline);
  EXPECT_EQ(view.lines()[1].end_glyph, layout->lines[1].glyph_end);
  EXPECT_EQ(view.height(), layout->height);
  // The base style has no fills of its own; the run's red does.
  EXPECT_EQ(view.style_fills(0), nullptr);
  ASSERT_NE(view.style_fills(1), nullptr);
  EXPECT_EQ(*view.style_fills(1), std::vector<doc::Paint>{solid(1, 0, 0)});
  EXPECT_EQ(view.style_fills(7), nullptr);
  EXPECT_EQ(view.ink_bounds(), text::layout_ink_bounds(*layout));
}

TEST(TextLayoutAdapter, ServicesUseTheSharedLayoutCache) {
  doc::TextData data;
  data.characters = "cached";
  data.style.font_family = "Liberation Sans";
  const auto in_box = layout_services().layout_text(data, TextBox{50, 30});
  const auto* adapter = dynamic_cast<const TextLayoutAdapter*>(in_box.get());
  ASSERT_NE(adapter, nullptr);
  // Equal addresses, not equal contents, show that both calls got one cached layout. The adapter
  // still holds that layout, so the address cannot have been freed and given to a new one.
  EXPECT_EQ(&adapter->layout(), text::layout_text(data, 50.0, 30.0).get());
  const auto unwrapped = layout_services().layout_text(data, std::nullopt);
  EXPECT_EQ(&dynamic_cast<const TextLayoutAdapter&>(*unwrapped).layout(),
            text::layout_text(data, std::nullopt, std::nullopt).get());
}

TEST(TextLayoutAdapter, DrawingAndCommandsShareOneOutline) {
  TextScene s;
  const doc::NodeId id = s.text(0, 0, 120, 80, "Outline me", "Liberation Sans", 18);
  // Middle alignment and an underline bring the vertical offset and the decorations into the
  // comparison; plain text at the top would leave both untested.
  s.data(id).align_v = doc::TextAlignV::Middle;
  s.data(id).style.decoration = doc::TextDecoration::Underline;
  const doc::Node& node = *s.t.doc.node(id);
  const auto drawn = render_path(s.t.doc, node, 0, &layout_services());
  const auto shared = text::text_node_outline(node);
  ASSERT_TRUE(drawn && shared);
  EXPECT_FALSE(drawn->even_odd);
  EXPECT_EQ(drawn->path, *shared);
  // The drawn area covers the ink, which lies inside the box here.
  const geom::Bounds area = local_drawn_bounds(s.t.doc, node, 0, std::nullopt, &layout_services());
  EXPECT_LE(area.x0, 0);
  EXPECT_GE(area.x1, 120);
}

// ---- golden scenes ----

SKETVANE_RENDER_SCENE(text_mixed_direction) {
  TextScene s;
  // Latin and Hebrew on one line, a right-to-left Hebrew paragraph, and
  // Arabic through the fallback face.
  s.text(2, 2, 92, 20, "Ab \u05D0\u05D1\u05D2 cd", "Liberation Sans", 16);
  const doc::NodeId rtl = s.text(2, 24, 92, 20, "\u05E9\u05DC\u05D5\u05DD!", "Liberation Sans", 16);
  s.data(rtl).align_h = doc::TextAlignH::Right;
  s.text(2, 46, 92, 24, "\u0633\u0644\u0627\u0645 A", "Inter", 16);
  return s.scene({0, 0, 96, 72});
}

SKETVANE_RENDER_SCENE(text_decorations) {
  TextScene s;
  const doc::NodeId under = s.text(2, 2, 92, 20, "Under gyp", "Inter", 16);
  s.data(under).style.decoration = doc::TextDecoration::Underline;
  doc::DecorationLook skip;
  skip.skip_ink = true;
  s.data(under).style.decoration_look = skip;
  const doc::NodeId strike = s.text(2, 24, 92, 20, "Strike", "Inter", 16);
  s.data(strike).style.decoration = doc::TextDecoration::Strikethrough;
  const doc::NodeId wavy = s.text(2, 46, 92, 22, "Wavy dots", "Inter", 16);
  doc::TextData& w = s.data(wavy);
  w.style.decoration = doc::TextDecoration::Underline;
  doc::DecorationLook look;
  look.style = doc::DecorationStyle::Wavy;
  look.color = doc::Color{0.9f, 0.1f, 0.1f, 1};
  w.style.decoration_look = look;
  // Copied after the wavy look is set, so decoration_look holds a value when it is dereferenced
  // below, and the run differs from the base in line style and colour alone.
  doc::TextStyle dotted = w.style;
  dotted.decoration_look->style = doc::DecorationStyle::Dotted;
  dotted.decoration_look->color = doc::Color{0.1f, 0.3f, 0.9f, 1};
  // Characters 5 to 9, half open, are "dots" in "Wavy dots"; the first word keeps the red wavy
  // line.
  w.runs.push_back({5, 9, dotted});
  return s.scene({0, 0, 96, 72});
}

SKETVANE_RENDER_SCENE(text_on_path) {
  TextScene s;
  const doc::NodeId id = s.text(0, 0, 96, 64, "Along the arc", "Liberation Sans", 12,
                                doc::TextAutoResize::WidthAndHeight);
  // The curve runs from (8, 56) to (88, 56) and is highest halfway, at (48, 24), which is also the
  // middle of the 96 wide region.
  s.data(id).path = doc::TextPath{"M8 56 Q48 -8 88 56", 0, false};
  s.data(id).align_h = doc::TextAlignH::Center;
  s.data(id).path->start = 0.5;
  return s.scene({0, 0, 96, 64});
}

// A long text drawn into a part of the picture against the plain way: the
// outline of every glyph and decoration filled, then stroked, in one path
// each. Only what reaches the buffer is drawn now, piece by piece when much
// is in view; the pixels must be the very same.
TEST(TextLayoutAdapter, ALongTextDrawsAsItsWholeOutline) {
  TextScene s;
  // The sentence has 60 characters, so the loop ends after 100 rounds with exactly 6000. That
  // leaves a wide margin over the 2048 glyphs from which the adapter uses its index.
  std::string words;
  while (words.size() < 6000) words += "Several glyphs, long lines: the text wraps again and again. ";
  const doc::NodeId id = s.text(0, 0, 400, 2000, words, "Liberation Sans", 14);
  s.data(id).style.decoration = doc::TextDecoration::Underline;
  RenderContext context;
  context.document = &s.t.doc;
  context.text = &layout_services();
  // Laid out once before the cases, which change the strokes alone; the glyphs and the whole
  // outline below therefore serve all of them.
  const auto layout = node_text_layout(&layout_services(), s.t.get(id));
  ASSERT_TRUE(layout);
  ASSERT_GT(layout->glyph_count(), 4000u) << "enough glyphs to be indexed and drawn in pieces";
  const auto whole = to_raster_path(layout_outline_path(*layout));
  ASSERT_TRUE(whole);
  struct Case {
    const char* name;
    geom::Transform device;
    std::uint32_t width, height;
    double stroke;  // 0: no stroke
    bool inked = true;
  };
  // Cosine and sine of half a radian for the turned case. Its offsets bring the middle of the text
  // box, (200, 1000), close to the middle of the picture: x is 175.5 - 479.4 + 434, about 130, and
  // y is 95.9 + 877.6 - 853, about 120.
  const double c = std::cos(0.5), n = std::sin(0.5);
  // The first window shows x 30 to 330 and y 700 to 900 of the box. The scale of 0.2 turns 400 by
  // 2000 into 80 by 400, which fits in 90 by 420. The last case moves the text 5000 down, far
  // below a picture 60 high.
  const Case cases[] = {
      {"a window on the middle lines", {1, 0, 0, 1, -30, -700}, 300, 200, 0},
      {"the whole text scaled down", {0.2, 0, 0, 0.2, 3, 1}, 90, 420, 0},
      {"turned, a part of it", {c, n, -n, c, 434, -853}, 260, 240, 0},
      {"stroked, a part of it", {1.5, 0, 0, 1.5, -100, -1200}, 240, 160, 1.5},
      {"nothing of it in the picture", {1, 0, 0, 1, 0, 5000}, 60, 60, 0, false},
  };
  for (const Case& k : cases) {
    // The cases share one node, so strokes and weight are set afresh each time; otherwise the red
    // stroke would carry over to the case after the stroked one.
    doc::Node& node = s.t.edit(id);
    node.strokes = k.stroke > 0 ? std::vector<doc::Paint>{solid(1, 0, 0)} : std::vector<doc::Paint>{};
    node.stroke.mut().weight = k.stroke > 0 ? k.stroke : 1;
    PixelBuffer drawn = *PixelBuffer::make(k.width, k.height);
    draw_text(context, drawn, s.t.get(id), k.device, 0);
    PixelBuffer plain = *PixelBuffer::make(k.width, k.height);
    fill_with_paints(plain, *whole, *node.fills, node.width, node.height, k.device, false, 0, s.t.doc);
    if (k.stroke > 0) {
      doc::StrokeProps centred = *node.stroke;
      centred.align = doc::StrokeAlign::Center;
      const auto outline = to_raster_path(pathops::plain_stroke(layout_outline_path(*layout), k.stroke, centred));
      ASSERT_TRUE(outline);
      fill_with_paints(plain, *outline, *node.strokes, node.width, node.height, k.device, false, 0, s.t.doc);
    }
    // The coverage of fewer glyphs is worked out over another rectangle of
    // rows than the whole outline's, which may round an edge pixel's alpha
    // the other way: one step of 255 at most, never more.
    ASSERT_EQ(drawn.pixels.size(), plain.pixels.size());
    // Largest gap over all channel bytes of the picture: 200 against 199 gives 1 and passes, 3
    // against 5 gives 2 and fails.
    int most = 0;
    for (std::size_t i = 0; i < drawn.pixels.size(); ++i)
      most = std::max(most, std::abs(int(drawn.pixels[i]) - int(plain.pixels[i])));
    EXPECT_LE(most, 1) << k.name << ": " << testing::differences(drawn, plain);
    // Two empty pictures would agree as well, so the drawn one must hold a nonzero byte exactly
    // when the case expects ink.
    const bool inked = std::count(drawn.pixels.begin(), drawn.pixels.end(), 0) != std::ptrdiff_t(drawn.pixels.size());
    EXPECT_EQ(inked, k.inked) << k.name;
  }
}

}  // namespace
}  // namespace sketvane::render
