// Text elements as Text layers (paragraphs, anchors, scale, paths) or
// outlines, and the span styles with their font families.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "geom/svg_path.hpp"
#include "svg/import/import_test_support.hpp"
#include "svg/import/svg_import_p.hpp"
#include "text/shape_paragraphs.hpp"

namespace sketvane::svg {
namespace {

using testing::import_text;
using testing::svg_doc;

const char* kOutlined = "text on a path, vertical or with rotated glyphs came in as outlines";

const doc::TextData& text_of(const doc::Node& n) {
  const auto* t = n.as<doc::NodeKind::Text>();
  EXPECT_NE(t, nullptr) << n.name;
  static const doc::TextData empty;
  return t ? *t : empty;
}

// The style that character c of a text is drawn in: its run's, or the base
// style where no run holds it.
const doc::TextStyle& style_at(const doc::TextData& t, std::uint64_t c) {
  for (const doc::StyleRun& run : t.runs)
    if (run.start <= c && c < run.end) return run.style;
  return t.style;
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

  // Right-to-left text starts at its right end and ends at its left one.
  for (const auto& [anchor, align] : {std::pair{"start", doc::TextAlignH::Right}, std::pair{"end", doc::TextAlignH::Left},
                                      std::pair{"middle", doc::TextAlignH::Center}}) {
    const auto rtl = import_text(svg_doc(std::string("<text x='50' y='30' direction='rtl' font-size='12' text-anchor='") +
                                         anchor + "'>abc</text>"));
    ASSERT_EQ(rtl.count(), 1u);
    const doc::Node& n = rtl.child(0);
    EXPECT_EQ(text_of(n).align_h, align) << anchor;
    const double share = align == doc::TextAlignH::Right ? 1 : align == doc::TextAlignH::Center ? 0.5 : 0;
    EXPECT_NEAR(n.transform.e + share * n.width, 50, 1e-9) << anchor;
  }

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

// Characters that x and y lists, or an empty chunk before them, place.
TEST(SvgText, PositionListsStartChunks) {
  struct Case {
    const char* attrs;
    const char* body;
    std::vector<std::string> texts;
    std::vector<double> xs;  // the left edge of each layer; NaN: after the one before
    std::vector<double> baselines;
  };
  const double after = std::nan("");
  const Case cases[] = {
      // The text's y reaches the tspans that give only an x.
      {"y='40'", "<tspan x='10'>a</tspan><tspan x='50'>b</tspan>", {"a", "b"}, {10, 50}, {40, 40}},
      {"x='10 40 70' y='40'", "ABCD", {"A", "B", "CD"}, {10, 40, 70}, {40, 40, 40}},
      {"x='10' y='40 60'", "AB", {"A", "B"}, {10, after}, {40, 60}},
      // A tspan's own x wins for its first character; the text's list goes
      // on for the characters after it.
      {"x='10 20 30 40' y='40'", "A<tspan x='100'>BC</tspan>D", {"A", "B", "C", "D"}, {10, 100, 30, 40},
       {40, 40, 40, 40}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    const auto r = import_text(svg_doc(std::string("<text font-family='Inter' font-size='10' ") + c.attrs + ">" +
                                       c.body + "</text>"));
    EXPECT_TRUE(r.result.warnings.empty());
    ASSERT_EQ(r.count(), c.texts.size());
    for (std::size_t i = 0; i < c.texts.size(); ++i) {
      const doc::Node& n = r.child(i);
      EXPECT_EQ(text_of(n).characters, c.texts[i]);
      // The box's top lies an ascent (about 10 units) above the baseline.
      EXPECT_GT(n.transform.f, c.baselines[i] - 15);
      EXPECT_LT(n.transform.f, c.baselines[i] - 5);
      if (std::isnan(c.xs[i])) EXPECT_GT(n.transform.e, r.child(i - 1).transform.e + 3);
      else EXPECT_NEAR(n.transform.e, c.xs[i], 1e-9);
    }
  }
}

// The path a textPath follows: the one it refers to, moved by that
// element's transform, its own path attribute, a basic shape, or the path
// run backwards on its right side.
TEST(SvgText, TextPathSources) {
  struct Case {
    const char* defs;
    const char* text_path;
    geom::Point start;  // where the followed path starts, in the text's space
  };
  const Case cases[] = {
      {"<path id='p' d='M10 50 L210 50'/>", "href='#p'", {10, 50}},
      {"<path id='p' d='M10 50 L210 50' transform='translate(5 5)'/>", "href='#p'", {15, 55}},
      {"", "path='M20 30 L120 30'", {20, 30}},
      {"<path id='p' d='M10 50 L210 50'/>", "href='#p' path='M20 30 L120 30'", {20, 30}},
      {"<rect id='p' x='30' y='20' width='160' height='60'/>", "href='#p'", {30, 20}},
      {"<path id='p' d='M10 50 L210 50'/>", "href='#p' side='right'", {210, 50}},
      {"<path id='p' d='M10 50 L210 50'/>", "href='#p' side='left'", {10, 50}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text_path);
    const auto r = import_text(svg_doc(std::string("<defs>") + c.defs + "</defs><text font-size='10'><textPath " +
                                       c.text_path + ">along</textPath></text>"));
    ASSERT_EQ(r.count(), 1u);
    const doc::Node& n = r.child(0);
    const doc::TextData& t = text_of(n);
    ASSERT_TRUE(t.path.has_value());
    auto d = geom::parse_svg_path(t.path->d);
    ASSERT_TRUE(d && !d->empty());
    const auto* move = std::get_if<geom::MoveTo>(&d->elements.front());
    ASSERT_NE(move, nullptr);
    // The layer holds the path moved into its box.
    EXPECT_NEAR(move->p.x + n.transform.e, c.start.x, 1e-6);
    EXPECT_NEAR(move->p.y + n.transform.f, c.start.y, 1e-6);
  }
}

// Outlines of text on a path start where its offset says and stand by its
// anchor, with each glyph's dx moving it along the path.
TEST(SvgText, OutlinesAlongAPathKeepOffsetAndAnchor) {
  SvgReaderOptions probe;
  if (!setup_svg_text_fonts(probe)) GTEST_SKIP() << "no Inter Regular face";
  auto left_right = [](const std::string& text_attrs, const std::string& path_attrs, const std::string& body) {
    const auto r = import_text(svg_doc("<defs><path id='p' d='M10 50 L210 50'/></defs><text font-size='10' rotate='0.5' " +
                                       text_attrs + "><textPath href='#p' " + path_attrs + ">" + body +
                                       "</textPath></text>"));
    EXPECT_EQ(r.count(), 1u);
    if (r.count() != 1) return std::pair{0.0, 0.0};
    const doc::Node& n = r.child(0);
    EXPECT_TRUE(n.is(doc::NodeType::Vector));
    return std::pair{n.transform.e, n.transform.e + n.width};
  };
  const auto plain = left_right("", "", "HH");
  EXPECT_NEAR(plain.first, 10, 2);
  const auto offset = left_right("", "startOffset='50'", "HH");
  EXPECT_NEAR(offset.first - plain.first, 50, 0.5);
  const auto share = left_right("", "startOffset='25%'", "HH");
  EXPECT_NEAR(share.first - plain.first, 50, 0.5);
  const auto end = left_right("text-anchor='end'", "startOffset='100%'", "HH");
  EXPECT_NEAR(end.second, 210, 2);
  const auto middle = left_right("text-anchor='middle'", "startOffset='50%'", "HH");
  EXPECT_NEAR((middle.first + middle.second) / 2, 110, 0.5);
  const auto moved = left_right("dx='30'", "", "HH");
  EXPECT_NEAR(moved.first - plain.first, 30, 0.5);
  // Glyphs whose middle is moved before the path's start or past its end
  // are not drawn: the first H, from 0 to about 7, is gone.
  const auto before = left_right("", "startOffset='-10'", "HHHH");
  const auto all = left_right("", "", "HHHH");
  EXPECT_GT(before.first, 5);
  EXPECT_NEAR(before.second, all.second - 10, 0.5);
  const auto past = left_right("", "startOffset='190'", "HHHH");
  EXPECT_NEAR(past.first - plain.first, 190, 0.5);
  EXPECT_LT(past.second, 210);
}

// A gradient on the text's bounding box needs the box of the glyphs: the
// reader lays the text out for it, and the Text layer gets the gradient.
TEST(SvgText, GradientsOnTheTextsBox) {
  SvgReaderOptions probe;
  if (!setup_svg_text_fonts(probe)) GTEST_SKIP() << "no Inter Regular face";
  const std::string gradient =
      "<defs><linearGradient id='g'><stop offset='0' stop-color='red'/><stop offset='1' stop-color='blue'/>"
      "</linearGradient></defs>";
  const char* texts[] = {
      "<text x='10' y='50' font-size='40' fill='url(#g)'>Grad</text>",
      "<text x='10' y='50' font-size='40'>a<tspan fill='url(#g)'>Grad</tspan></text>",
  };
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    const auto r = import_text(svg_doc(gradient + text));
    ASSERT_EQ(r.count(), 1u);
    const doc::TextData& t = text_of(r.child(0));
    std::vector<doc::Paint> paints = r.child(0).fills;
    for (const doc::StyleRun& run : t.runs)
      if (run.style.fills) paints.insert(paints.end(), run.style.fills->begin(), run.style.fills->end());
    const auto gradients = std::count_if(paints.begin(), paints.end(), [](const doc::Paint& p) {
      return std::holds_alternative<doc::Gradient>(p.kind);
    });
    EXPECT_EQ(gradients, 1);
  }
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
  // The layer's paint switched off: an empty list would draw in it.
  ASSERT_TRUE(runs.back().style.fills.has_value());
  ASSERT_EQ(runs.back().style.fills->size(), 1u);
  EXPECT_FALSE(runs.back().style.fills->front().visible);

  EXPECT_EQ(import_text(svg_doc("<text x='0' y='20' visibility='hidden'>gone</text>")).count(), 0u);
}

// The layers of a text: the first child, or the children of its outline
// group.
std::vector<const doc::Node*> text_layers(const testing::Imported& r) {
  std::vector<const doc::Node*> out;
  for (std::size_t i = 0; i < r.count(); ++i) {
    const doc::Node& n = r.child(i);
    if (n.is(doc::NodeType::Group))
      for (doc::NodeId id : n.children) out.push_back(&r.node(id));
    else
      out.push_back(&n);
  }
  return out;
}


TEST(SvgText, BaselinesOfAWholeTextMoveItsLayer) {
  SvgReaderOptions probe;
  if (!setup_svg_text_fonts(probe)) GTEST_SKIP() << "no Inter Regular face";
  const text::FontFace& f = *probe.font;
  const double em = f.units_per_em;
  auto top = [](const std::string& attrs) {
    const auto r = import_text(svg_doc("<text x='10' y='50' font-family='Inter' font-size='20'" + attrs + ">Ab</text>"));
    EXPECT_TRUE(r.result.warnings.empty()) << attrs;
    EXPECT_EQ(r.count(), 1u) << attrs;
    return r.count() ? r.child(0).transform.f : 0.0;
  };
  const double plain = top("");
  struct Case {
    const char* attrs;
    double down;  // how far the glyphs move down
  };
  const Case cases[] = {
      {" dominant-baseline='middle'", f.x_height / em / 2 * 20},
      {" dominant-baseline='central'", (f.ascent - f.descent) / em / 2 * 20},
      {" dominant-baseline='hanging'", 0.8 * f.ascent / em * 20},
      {" dominant-baseline='text-after-edge'", -f.descent / em * 20},
      {" alignment-baseline='text-before-edge'", f.ascent / em * 20},
      {" style='dominant-baseline: mathematical'", f.ascent / em / 2 * 20},
      {" dominant-baseline='alphabetic'", 0},
      {" baseline-shift='8'", -8},
      {" baseline-shift='super'", -8},  // 0.4 em
      {" baseline-shift='-50%'", 10},
      {" baseline-shift='sub' dominant-baseline='middle'", 4 + f.x_height / em / 2 * 20},
  };
  for (const Case& c : cases) EXPECT_NEAR(top(c.attrs) - plain, c.down, 1e-3) << c.attrs;
  // A tspan of its own size lines its baseline up with its parent's: one
  // baseline for both, so still one Text layer.
  const auto same = import_text(svg_doc(
      "<text x='10' y='50' font-size='20'>a<tspan alignment-baseline='middle'>b</tspan></text>"));
  EXPECT_TRUE(same.result.warnings.empty());
  EXPECT_EQ(same.count(), 1u);
}

TEST(SvgText, VerticalLinesOnTheirBaselines) {
  SvgReaderOptions probe;
  if (!setup_svg_text_fonts(probe)) GTEST_SKIP() << "no Inter Regular face";
  const text::FontFace& f = *probe.font;
  const double em = f.units_per_em;
  const double central = (f.ascent - f.descent) / em / 2 * 20;
  // The outlined "H" of a vertical line at x = 50, y = 10, size 20.
  auto h_of = [](const std::string& attrs) {
    const auto r = import_text(svg_doc("<text x='50' y='10' font-family='Inter' font-size='20' writing-mode='tb'" +
                                       attrs + ">H</text>"));
    EXPECT_EQ(r.result.warnings, std::vector<std::string>{kOutlined}) << attrs;
    const auto layers = text_layers(r);
    EXPECT_EQ(layers.size(), 1u) << attrs;
    return layers.empty() ? doc::Node{} : *layers.front();
  };
  struct Case {
    const char* attrs;
    double left;  // where a turned H, which stands on its alphabetic baseline, starts
  };
  const Case cases[] = {
      {"", 50 - central},  // the central baseline on x
      {" dominant-baseline='alphabetic'", 50},
      {" dominant-baseline='hanging'", 50 - 0.8 * f.ascent / em * 20},
      {" dominant-baseline='text-after-edge'", 50 + f.descent / em * 20},
      {" alignment-baseline='text-before-edge'", 50 - f.ascent / em * 20},
      {" dominant-baseline='alphabetic' baseline-shift='5'", 55},  // raised is to the right
      {" text-orientation='sideways'", 50},                        // all turned: alphabetic
      {" glyph-orientation-vertical='90'", 50},                    // the older name for sideways
  };
  for (const Case& c : cases) {
    const doc::Node h = h_of(c.attrs);
    EXPECT_NEAR(h.transform.e, c.left, 0.02) << c.attrs;
    EXPECT_GT(h.width, 0.6 * 20) << c.attrs;  // turned: its cap height runs across
    EXPECT_GE(h.transform.f, 10) << c.attrs;  // the line starts at y
  }
  // Upright glyphs stand centred on x, their em box's top at the pen.
  for (const char* upright : {" text-orientation='upright'", " glyph-orientation-vertical='0'"}) {
    const doc::Node h = h_of(upright);
    EXPECT_NEAR(h.transform.e + h.width / 2, 50, 0.5) << upright;
    EXPECT_GT(h.height, 0.6 * 20) << upright;
    EXPECT_GT(h.transform.f, 10) << upright;
    EXPECT_LT(h.transform.f, 10 + f.ascent / em * 20) << upright;
  }
  // text-anchor end: the line ends at y; a second chunk without a y goes on
  // below the first.
  const doc::Node end = h_of(" text-anchor='end'");
  EXPECT_LT(end.transform.f + end.height, 10);
  const auto two = import_text(svg_doc("<text x='50' y='10' font-size='20' writing-mode='tb'>H<tspan x='80'>H</tspan>"
                                       "</text>"));
  const auto layers = text_layers(two);
  ASSERT_EQ(layers.size(), 2u);
  EXPECT_GT(layers[1]->transform.f, layers[0]->transform.f + layers[0]->height);
}

TEST(SvgText, SpansOnTheirOwnBaselinesComeAsOutlines) {
  SvgReaderOptions probe;
  if (!setup_svg_text_fonts(probe)) GTEST_SKIP() << "no Inter Regular face";
  const auto r = import_text(svg_doc(
      "<text x='10' y='50' font-size='20' fill='#000000'>x<tspan baseline-shift='super' fill='#ff0000'>2</tspan>"
      "<tspan baseline-shift='5'><tspan baseline-shift='5' fill='#0000ff'>y</tspan></tspan></text>"));
  EXPECT_EQ(r.result.warnings, std::vector<std::string>{kOutlined});
  const auto layers = text_layers(r);
  ASSERT_EQ(layers.size(), 3u);
  // Bottoms of the x, the raised 2 and the y raised twice by 5.
  const double x_bottom = layers[0]->transform.f + layers[0]->height;
  const double two_bottom = layers[1]->transform.f + layers[1]->height;
  EXPECT_NEAR(x_bottom - two_bottom, 8, 0.5);
  EXPECT_EQ(std::get<doc::SolidPaint>(layers[1]->fills[0].kind).color, (doc::Color{1, 0, 0, 1}));
  EXPECT_EQ(std::get<doc::SolidPaint>(layers[2]->fills[0].kind).color, (doc::Color{0, 0, 1, 1}));
  EXPECT_LT(layers[2]->transform.f, 50 - 10 - 5);  // a "y" raised by 10 ends above 45
}

TEST(SvgText, TextLength) {
  SvgReaderOptions probe;
  if (!setup_svg_text_fonts(probe)) GTEST_SKIP() << "no Inter Regular face";
  // Spacing a whole text out is the letter spacing of its Text layer: its
  // line is then as long as asked.
  const auto spaced = import_text(svg_doc(
      "<text x='10' y='30' font-family='Inter' font-size='20' textLength='200'>spaced</text>"));
  EXPECT_TRUE(spaced.result.warnings.empty());
  ASSERT_EQ(spaced.count(), 1u);
  const doc::TextData& t = text_of(spaced.child(0));
  EXPECT_TRUE(std::holds_alternative<doc::LetterSpacing::Pixels>(t.style.letter_spacing.value));
  EXPECT_NEAR(text::shape_paragraphs(t, std::nullopt, std::nullopt).width, 200, 1e-6);
  // Glyphs stretched, and one span spaced inside a line, come as outlines
  // that reach as far as asked.
  const auto stretched = import_text(svg_doc(
      "<text x='10' y='60' font-size='20' textLength='150' lengthAdjust='spacingAndGlyphs'>HH</text>"));
  EXPECT_EQ(stretched.result.warnings, std::vector<std::string>{kOutlined});
  const auto s = text_layers(stretched);
  ASSERT_EQ(s.size(), 1u);
  EXPECT_GT(s[0]->width, 120);
  EXPECT_LT(s[0]->width, 150);
  const auto part = import_text(svg_doc(
      "<text x='0' y='60' font-size='20'>I <tspan textLength='80' fill='#ff0000'>II</tspan> I</text>"));
  EXPECT_EQ(part.result.warnings, std::vector<std::string>{kOutlined});
  const auto p = text_layers(part);
  ASSERT_EQ(p.size(), 3u);
  // The second I of the span ends 80 after the first begins.
  EXPECT_GT(p[1]->width, 70);
  EXPECT_LT(p[1]->width, 80);
  // A textLength over no characters, or an invalid one, changes nothing.
  for (const char* attr : {"textLength='-5'", "textLength='x'"}) {
    const auto none = import_text(svg_doc(std::string("<text x='0' y='20' ") + attr + ">ok</text>"));
    EXPECT_TRUE(none.result.warnings.empty()) << attr;
    EXPECT_EQ(none.count(), 1u);
  }
  EXPECT_TRUE(import_text(svg_doc("<text x='0' y='20'>ok<tspan textLength='50'> </tspan></text>"))
                  .result.warnings.empty());
}

TEST(SvgText, OverlinesAndMixedSpansComeAsOutlines) {
  SvgReaderOptions probe;
  if (!setup_svg_text_fonts(probe)) GTEST_SKIP() << "no Inter Regular face";
  const text::FontFace& f = *probe.font;
  const auto over = import_text(svg_doc(
      "<text x='10' y='50' font-size='20' text-decoration='overline' fill='#000000'>a</text>"));
  EXPECT_EQ(over.result.warnings, std::vector<std::string>{kOutlined});
  const auto o = text_layers(over);
  ASSERT_EQ(o.size(), 1u);
  EXPECT_NEAR(o[0]->transform.f, 50 - f.ascent / f.units_per_em * 20, 0.01);  // the band on the ascent
  // Characters moved one by one in spans of other sizes and paints: every
  // span keeps its own.
  const auto mixed = import_text(svg_doc(
      "<text x='10' y='40' font-size='20' fill='#000000' dx='0 3 3 3'>a<tspan fill='#ff0000' font-size='30'>b</tspan>"
      "<tspan fill='#0000ff'>c</tspan>d</text>"));
  EXPECT_EQ(mixed.result.warnings, std::vector<std::string>{kOutlined});
  const auto m = text_layers(mixed);
  ASSERT_EQ(m.size(), 4u);
  EXPECT_EQ(std::get<doc::SolidPaint>(m[1]->fills[0].kind).color, (doc::Color{1, 0, 0, 1}));
  EXPECT_EQ(std::get<doc::SolidPaint>(m[2]->fills[0].kind).color, (doc::Color{0, 0, 1, 1}));
  EXPECT_GT(m[1]->height, m[3]->height);  // the 30 px b is taller than the 20 px d
  for (std::size_t i = 1; i < m.size(); ++i) EXPECT_GT(m[i]->transform.e, m[i - 1]->transform.e);
}

// What a Text layer cannot draw comes in as outlines; what it can stays
// editable text.
TEST(SvgText, WordSpacingAndDecorationsOnAPathRoutes) {
  SvgReaderOptions probe;
  if (!setup_svg_text_fonts(probe)) GTEST_SKIP() << "no Inter Regular face";
  const std::string path = "<path id='p' d='M0 30 L200 30'/>";
  struct Case {
    const char* what;
    std::string svg;
    bool outlined;
  };
  const Case cases[] = {
      {"spaced words", "<text x='0' y='20' word-spacing='8'>two words</text>", true},
      {"no-break space", "<text x='0' y='20' word-spacing='8'>two\xC2\xA0words</text>", true},
      {"a span's spaced words", "<text x='0' y='20'>a <tspan word-spacing='8'>b c</tspan></text>", true},
      {"a span without a space", "<text x='0' y='20'>a <tspan word-spacing='8'>bc</tspan> d</text>", false},
      {"spacing of 0", "<text x='0' y='20' word-spacing='0'>two words</text>", false},
      {"underline on a path", path + "<text text-decoration='underline'><textPath href='#p'>on it</textPath></text>",
       true},
      {"line-through on a path",
       path + "<text text-decoration='line-through'><textPath href='#p'>on it</textPath></text>", true},
      {"plain on a path", path + "<text><textPath href='#p'>on it</textPath></text>", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto r = import_text(svg_doc(c.svg));
    EXPECT_EQ(r.result.warnings, c.outlined ? std::vector<std::string>{kOutlined} : std::vector<std::string>{});
    const auto layers = text_layers(r);
    ASSERT_FALSE(layers.empty());
    EXPECT_EQ(layers.front()->is(doc::NodeType::Text), !c.outlined);
  }
}

TEST(SvgText, DecorationsInTheDecoratingElementsPaint) {
  // A Text layer: the span's underline keeps the text's red in the look of
  // its run; a span that decorates itself, or shares the paint, keeps the
  // line in its own colour.
  const auto layer = import_text(svg_doc(
      "<text x='0' y='20' fill='#ff0000' text-decoration='underline'>a<tspan fill='#0000ff'>b</tspan>"
      "<tspan fill='#ff0000'>c</tspan><tspan fill='#00ff00' text-decoration='underline'>d</tspan></text>"));
  ASSERT_EQ(layer.count(), 1u);
  const doc::TextData& data = text_of(layer.child(0));
  EXPECT_FALSE(data.style.decoration_look && data.style.decoration_look->color);  // a, and c alike
  auto run_at = [&](std::uint64_t c) -> const doc::StyleRun* {
    for (const doc::StyleRun& r : data.runs)
      if (r.start <= c && c < r.end) return &r;
    return nullptr;
  };
  ASSERT_NE(run_at(1), nullptr);
  ASSERT_TRUE(run_at(1)->style.decoration_look.has_value());
  EXPECT_EQ(run_at(1)->style.decoration_look->color, (doc::Color{1, 0, 0, 1}));
  EXPECT_EQ(run_at(1)->style.decoration, doc::TextDecoration::Underline);
  ASSERT_NE(run_at(3), nullptr);
  EXPECT_FALSE(run_at(3)->style.decoration_look && run_at(3)->style.decoration_look->color);

  SvgReaderOptions probe;
  if (!setup_svg_text_fonts(probe)) GTEST_SKIP() << "no Inter Regular face";
  // Outlines: the line in the text's green is its own layer under the grey
  // glyphs of the span; a decoration painted with a gradient goes there too.
  const auto over = import_text(svg_doc(
      "<text x='10' y='50' font-size='20' text-decoration='overline' fill='#00ff00'>a<tspan fill='#808080'>b</tspan>"
      "</text>"));
  const auto o = text_layers(over);
  ASSERT_EQ(o.size(), 3u);  // a with its line, b's line, b
  EXPECT_EQ(std::get<doc::SolidPaint>(o[1]->fills[0].kind).color, (doc::Color{0, 1, 0, 1}));
  EXPECT_LT(o[1]->height, o[2]->height);  // the band is thinner than the glyph
  const auto graded = import_text(svg_doc(
      "<linearGradient id='g' gradientUnits='userSpaceOnUse' x2='40'><stop offset='0' stop-color='red'/>"
      "<stop offset='1' stop-color='blue'/></linearGradient><text x='10' y='50' font-size='20' text-decoration='underline' fill='url(#g)'>a"
      "<tspan fill='#808080'>b</tspan></text>"));
  EXPECT_EQ(graded.result.warnings, std::vector<std::string>{kOutlined});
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

// The font shorthand in a style sets the longhands it names and puts the
// ones it leaves out back to their initial values; a value without a size
// and a family sets nothing.
TEST(SvgTextStyle, FontShorthand) {
  struct Case {
    const char* style;
    const char* family;
    const char* font_style;
    double size;
  };
  const Case cases[] = {
      {"font: italic bold 24px Inter", "Inter", "Bold Italic", 24},
      {"font: 600 30px/40px 'No Such', Inter", "Inter", "Semi Bold", 30},
      {"font-weight: bold; font: 18px Inter", "Inter", "Regular", 18},
      {"font: small-caps 150% Inter", "Inter", "Regular", 24},  // of the 16 around the text
      {"font: caption", "Inter", "Bold", 10},
      {"font: bold Inter", "Inter", "Bold", 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.style);
    const auto r = import_text(svg_doc(std::string("<text x='10' y='50' font-family='Inter' font-size='10' font-weight='bold' style=\"") +
                                       c.style + "\">Short</text>"));
    ASSERT_EQ(r.count(), 1u);
    const doc::TextStyle& st = text_of(r.child(0)).style;
    EXPECT_EQ(st.font_family, c.family);
    EXPECT_EQ(st.font_style, c.font_style);
    EXPECT_DOUBLE_EQ(st.font_size, c.size);
  }
}

// bolder and lighter step from the weight around them, and what they give
// is what the spans inside inherit.
TEST(SvgTextStyle, RelativeWeights) {
  struct Case {
    const char* body;
    const char* style;  // of the run of "x"
  };
  const Case cases[] = {
      {"<tspan font-weight='bolder'>x</tspan>", "Bold"},
      {"<tspan font-weight='bold'><tspan font-weight='lighter'>x</tspan></tspan>", "Regular"},
      {"<tspan font-weight='800'><tspan font-weight='bolder'>x</tspan></tspan>", "Black"},
      {"<tspan font-weight='300'><tspan font-weight='bolder'><tspan font-weight='bolder'>x</tspan></tspan></tspan>",
       "Bold"},
      {"<tspan font-weight='bolder'><tspan>x</tspan></tspan>", "Bold"},
      {"<tspan font-weight='lighter'>x</tspan>", "Thin"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    const auto r = import_text(svg_doc(std::string("<text x='10' y='50' font-family='Inter'>a") + c.body + "</text>"));
    ASSERT_EQ(r.count(), 1u);
    EXPECT_EQ(style_at(text_of(r.child(0)), 1).font_style, c.style);
  }
}

// Decoration lines add up from the text down: a span inside underlined
// text stays underlined whatever it says itself.
TEST(SvgTextStyle, DecorationsAddUp) {
  struct Case {
    const char* body;
    doc::TextDecoration inner;  // of the span's "x"
  };
  const Case cases[] = {
      {"<text x='0' y='20' text-decoration='underline'>a<tspan text-decoration='none'>x</tspan></text>",
       doc::TextDecoration::Underline},
      {"<text x='0' y='20' text-decoration='underline'>a<tspan text-decoration='line-through'>x</tspan></text>",
       doc::TextDecoration::Underline},
      {"<text x='0' y='20'>a<tspan text-decoration='line-through'>x</tspan></text>",
       doc::TextDecoration::Strikethrough},
      {"<text x='0' y='20' text-decoration='line-through'>a<tspan text-decoration='inherit'>x</tspan></text>",
       doc::TextDecoration::Strikethrough},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    const auto r = import_text(svg_doc(c.body));
    ASSERT_EQ(r.count(), 1u);
    EXPECT_EQ(style_at(text_of(r.child(0)), 1).decoration, c.inner);
  }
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
