// Text elements as Text layers (paragraphs, anchors, scale, paths) or
// outlines, and the span styles with their font families.

#include <gtest/gtest.h>

#include "svg/import/import_test_support.hpp"
#include "svg/import/svg_import_p.hpp"

namespace sketvane::svg {
namespace {

using testing::import_text;
using testing::svg_doc;

const doc::TextData& text_of(const doc::Node& n) {
  const auto* t = n.as<doc::NodeKind::Text>();
  EXPECT_NE(t, nullptr) << n.name;
  static const doc::TextData empty;
  return t ? *t : empty;
}

std::string lines(const std::vector<std::pair<double, double>>& at, const std::string& extra = "") {
  std::string s = "<text font-family='Inter' font-size='16'" + extra + ">";
  int i = 0;
  for (auto [x, y] : at)
    s += "<tspan x='" + std::to_string(x) + "' y='" + std::to_string(y) + "'>Line " + std::to_string(++i) + "</tspan>";
  return s + "</text>";
}

TEST(SvgText, EvenlySpacedLinesMakeOneParagraph) {
  const auto r = import_text(svg_doc(lines({{10, 20}, {10, 40}, {10, 60}})));
  ASSERT_EQ(r.count(), 1u);
  const doc::Node& n = r.child(0);
  const doc::TextData& t = text_of(n);
  EXPECT_EQ(t.characters, "Line 1\nLine 2\nLine 3");
  EXPECT_EQ(t.style.line_height.value, (decltype(t.style.line_height.value){doc::LineHeight::Pixels{20}}));
  EXPECT_EQ(t.align_h, doc::TextAlignH::Left);
  EXPECT_EQ(t.auto_resize, doc::TextAutoResize::None);
  EXPECT_EQ(n.name, "Line 1");  // the first line names a text without an id
  EXPECT_NEAR(n.transform.e, 10, 1e-9);
  EXPECT_LT(n.transform.f, 20);  // the first baseline lands on y = 20
}

TEST(SvgText, ParagraphBreaks) {
  struct Case {
    std::vector<std::pair<double, double>> at;
    std::size_t layers;
  };
  const Case cases[] = {
      {{{10, 20}, {10, 40}, {10, 60}, {10, 90}}, 2},
      {{{10, 20}, {10.02, 40}}, 2},
      {{{10, 20}, {10.005, 40}}, 1},
      {{{10, 40}, {10, 20}}, 2},  // a first spacing that is not positive
  };
  for (const Case& c : cases) EXPECT_EQ(import_text(svg_doc(lines(c.at))).count(), c.layers);
  const auto bold = import_text(svg_doc(
      "<text font-size='16'><tspan x='0' y='20'>a</tspan><tspan x='0' y='40' font-weight='bold'>b</tspan></text>"));
  EXPECT_EQ(bold.count(), 2u);
}

TEST(SvgText, AnchorScaleAndSkew) {
  const auto mid = import_text(svg_doc("<text x='50' y='30' text-anchor='middle' font-size='12'>Mid</text>"));
  ASSERT_EQ(mid.count(), 1u);
  const doc::Node& m = mid.child(0);
  EXPECT_EQ(text_of(m).align_h, doc::TextAlignH::Center);
  EXPECT_NEAR(m.transform.e + m.width / 2, 50, 1e-9);

  const auto scaled = import_text(svg_doc("<g transform='scale(2)'>" + lines({{10, 20}, {10, 40}}) + "</g>"));
  ASSERT_EQ(scaled.count(), 1u);
  const doc::Node& s = scaled.child(0);
  EXPECT_DOUBLE_EQ(text_of(s).style.font_size, 32);
  EXPECT_EQ(text_of(s).style.line_height.value, (decltype(text_of(s).style.line_height.value){doc::LineHeight::Pixels{40}}));
  EXPECT_DOUBLE_EQ(s.transform.a, 1);
  EXPECT_NEAR(s.transform.e, 20, 1e-9);

  const auto skewed = import_text(svg_doc("<text x='0' y='20' font-size='10' transform='skewX(10)'>S</text>"));
  ASSERT_EQ(skewed.count(), 1u);
  EXPECT_DOUBLE_EQ(text_of(skewed.child(0)).style.font_size, 10);
  EXPECT_GT(std::abs(skewed.child(0).transform.c), 0.1);
}

TEST(SvgText, ContinuedChunksAndNames) {
  const auto r = import_text(svg_doc(
      "<text id='Title_x20_A' font-size='16'><tspan x='0' y='20'>ab</tspan><tspan y='20'>cd</tspan></text>"));
  ASSERT_EQ(r.count(), 2u);
  EXPECT_GT(r.child(1).transform.e, r.child(0).transform.e);
  EXPECT_EQ(r.child(0).name, "Title A");
  EXPECT_EQ(r.child(1).name, "Title A");
  const std::string longline(80, 'x');
  const auto unnamed = import_text(svg_doc("<text x='0' y='20'>" + longline + "</text>"));
  EXPECT_EQ(unnamed.child(0).name, std::string(64, 'x'));
}

TEST(SvgText, OutlineRouteWarns) {
  const char* bodies[] = {
      "<text x='0' y='20' rotate='5'>R</text>",
      "<text x='0' y='20' writing-mode='tb'>V</text>",
      "<path id='p' d='M0 50 L100 50'/><text><textPath href='#p'>a</textPath><textPath href='#p'>b</textPath></text>",
      "<path id='p' d='M5 5'/><text><textPath href='#p'>dot</textPath></text>",
  };
  for (const char* body : bodies) {
    const auto r = import_text(svg_doc(body));
    EXPECT_EQ(r.result.warnings,
              std::vector<std::string>{"text on a path, vertical or with rotated glyphs came in as outlines"})
        << body;
  }
  // With the built-in face the outlines are real shapes: one vector for the
  // rotated text, filled like its span.
  SvgReaderOptions probe;
  if (!setup_svg_text_fonts(probe)) GTEST_SKIP() << "no Inter Regular face";
  const auto r = import_text(svg_doc("<text id='Turned' x='10' y='20' rotate='15' fill='#ff0000'>Ab</text>"));
  ASSERT_EQ(r.count(), 1u);
  EXPECT_TRUE(r.child(0).is(doc::NodeType::Vector));
  EXPECT_EQ(r.child(0).name, "Turned");
  ASSERT_EQ(r.child(0).fills.size(), 1u);
  EXPECT_EQ(std::get<doc::SolidPaint>(r.child(0).fills[0].kind).color, (doc::Color{1, 0, 0, 1}));
}

TEST(SvgText, TextOnAPath) {
  const auto r = import_text(svg_doc(
      "<defs><path id='p' d='M10 50 L210 50'/></defs><text font-size='10'><textPath href='#p' startOffset='50'>along</textPath></text>"));
  ASSERT_EQ(r.count(), 1u);
  const doc::TextData& t = text_of(r.child(0));
  ASSERT_TRUE(t.path.has_value());
  EXPECT_NEAR(t.path->start, 0.25, 1e-9);
  EXPECT_FALSE(t.path->flip);
  EXPECT_NEAR(r.child(0).transform.e, 10, 1e-9);
  EXPECT_NEAR(r.child(0).width, 200, 1e-9);
  EXPECT_EQ(r.child(0).height, 1);
}

TEST(SvgText, FillsOfSpans) {
  const auto same = import_text(svg_doc("<text x='0' y='20' fill='red'>a<tspan>b</tspan></text>"));
  ASSERT_EQ(same.count(), 1u);
  ASSERT_EQ(same.child(0).fills.size(), 1u);
  for (const doc::StyleRun& run : text_of(same.child(0)).runs) EXPECT_FALSE(run.style.fills.has_value());

  const auto hidden = import_text(svg_doc(
      "<text x='0' y='20' fill='red'>a<tspan fill='blue' visibility='hidden'>b</tspan></text>"));
  ASSERT_EQ(hidden.count(), 1u);
  const auto& runs = text_of(hidden.child(0)).runs;
  ASSERT_FALSE(runs.empty());
  EXPECT_EQ(runs.back().style.fills, std::optional<std::vector<doc::Paint>>(std::vector<doc::Paint>{}));

  EXPECT_EQ(import_text(svg_doc("<text x='0' y='20' visibility='hidden'>gone</text>")).count(), 0u);
}

TEST(SvgTextStyle, StyleNames) {
  struct Case {
    std::uint16_t weight;
    bool italic;
    std::string name;
  };
  const Case cases[] = {{149, false, "Thin"},      {150, false, "Extra Light"}, {400, true, "Italic"},
                        {700, true, "Bold Italic"}, {950, false, "Black"},      {600, false, "Semi Bold"},
                        {1, false, "Thin"}};
  for (const Case& c : cases) EXPECT_EQ(svg_text_style_name(c.weight, c.italic), c.name) << c.weight;
}

TEST(SvgTextStyle, FamilyFallbacks) {
  auto family = [](std::vector<SvgFontFamily> families, const std::unordered_set<std::string>& installed) {
    SvgTextSpan span;
    span.families = std::move(families);
    return svg_span_style(span, 1, installed).font_family;
  };
  const SvgFontFamily missing{GenericFamily::Named, "Nowhere Sans"};
  const SvgFontFamily sans{GenericFamily::SansSerif, ""};
  const SvgFontFamily serif{GenericFamily::Serif, ""};
  EXPECT_EQ(family({missing, sans}, {"arial", "roboto"}), "Arial");
  EXPECT_EQ(family({missing, sans}, {"courier new"}), "Nowhere Sans");
  EXPECT_EQ(family({SvgFontFamily{GenericFamily::Named, "ROBOTO"}}, {"roboto"}), "ROBOTO");
  EXPECT_EQ(family({serif}, {"inter"}), "Inter");
  EXPECT_EQ(family({SvgFontFamily{GenericFamily::Named, "SYSTEM-UI"}}, {"helvetica"}), "Helvetica");
}

TEST(SvgTextStyle, SizesDecorationsAndRuns) {
  SvgTextSpan span;
  span.letter_spacing = 0;
  span.underline = span.line_through = true;
  span.small_caps = true;
  doc::TextStyle s = svg_span_style(span, 2, {});
  EXPECT_EQ(s.letter_spacing.value, (decltype(s.letter_spacing.value){doc::LetterSpacing::Percent{0}}));
  EXPECT_EQ(s.decoration, doc::TextDecoration::Underline);
  EXPECT_EQ(s.text_case, doc::TextCase::SmallCaps);
  EXPECT_DOUBLE_EQ(s.font_size, 32);
  span.letter_spacing = 1.5f;
  EXPECT_EQ(svg_span_style(span, 2, {}).letter_spacing.value,
            (decltype(s.letter_spacing.value){doc::LetterSpacing::Pixels{3}}));

  SvgTextChunk chunk;
  chunk.text = "a\xC3\xA9z";  // "aéz": 4 bytes, 3 characters
  chunk.spans.push_back(SvgTextSpan{});
  chunk.spans[0].start = 1;
  chunk.spans[0].end = 2;  // inside "é"
  const auto runs = svg_span_runs(chunk, 1, {});
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].start, 1u);
  EXPECT_EQ(runs[0].end, 3u);
}

}  // namespace
}  // namespace sketvane::svg
