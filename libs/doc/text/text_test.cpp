/*
 * Checks text records through tables of cases: run normalization, style spans, style binding,
 * paragraphs, italic and weight detection, and text on a path. Small builders make styles that
 * differ from the default in one respect and texts from characters and runs, so that expected
 * values can be written out in full. The loops name the current row with SCOPED_TRACE, which tells
 * a failing row from its neighbours. Run and paragraph positions count characters, which the rows
 * with accented and Japanese letters pin down.
 */
#include "doc/text/text.hpp"

#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "geom/svg_path.hpp"

namespace sketvane::doc {
namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();

TextStyle bold() {
  TextStyle s;
  s.font_style = "Bold";
  return s;
}
TextStyle italic() {
  TextStyle s;
  s.font_style = "Italic";
  return s;
}
// Sets no color: the list holds one default Paint, and the tests only compare fill lists.
TextStyle red() {
  TextStyle s;
  s.fills = std::vector<Paint>{Paint{}};
  return s;
}
// Changes its own copy, so the style passed in keeps its id.
TextStyle bound(TextStyle s, std::string id) {
  s.style_id = std::move(id);
  return s;
}

TextData text_of(std::string characters, std::vector<StyleRun> runs = {}) {
  TextData t;
  t.characters = std::move(characters);
  t.runs = std::move(runs);
  return t;
}

// An owning form of what style_spans yields. There the style is reached through a dereference,
// here it is a value, so whole vectors compare by content.
struct Span {
  std::uint64_t start;
  std::uint64_t end;
  TextStyle style;
  friend bool operator==(const Span&, const Span&) = default;
};
std::vector<Span> spans_of(const TextData& t) {
  std::vector<Span> out;
  for (const auto& s : style_spans(t)) out.push_back({s.start, s.end, *s.style});
  return out;
}

// Normalizing cleans each run by itself and leaves overlaps standing. In the first row, with five
// characters, {3, 9} is cut to {3, 5}, {0, 2} equals the base style, {4, 4} is empty and {7, 8}
// starts past the end.
TEST(TextRuns, NormalizeRuns) {
  struct Case {
    std::string name;
    TextData text;
    std::vector<StyleRun> want;
  };
  // The row with the arrow has six characters in nine bytes. So {1, 99} ends at 6, and {6, 7}
  // starts at the end and goes; counted in bytes it would stay.
  const std::vector<Case> cases = {
      {"drops empty, outside and base-equal runs, clamps ends",
       text_of("abcde", {{3, 9, bold()}, {0, 2, TextStyle{}}, {4, 4, italic()}, {7, 8, red()}}),
       {{3, 5, bold()}}},
      {"a run differing only by style id stays", text_of("abcde", {{0, 2, bound(TextStyle{}, "S:1")}}),
       {{0, 2, bound(TextStyle{}, "S:1")}}},
      {"touching equal runs stay two", text_of("abcde", {{0, 2, bold()}, {2, 4, bold()}}),
       {{0, 2, bold()}, {2, 4, bold()}}},
      {"sorted by start, stably", text_of("abcdefghijkl", {{5, 8, bold()}, {0, 10, italic()}, {5, 6, red()}}),
       {{0, 10, italic()}, {5, 8, bold()}, {5, 6, red()}}},
      {"positions count characters, not bytes", text_of("héllo→", {{1, 99, bold()}, {6, 7, red()}}),
       {{1, 6, bold()}}},
      {"the empty text keeps no run", text_of("", {{0, 1, bold()}}), {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // normalize_runs works in place and the cases are const, so each row runs on a copy.
    TextData t = c.text;
    t.normalize_runs();
    EXPECT_EQ(t.runs, c.want);
    EXPECT_TRUE(t.runs == c.want);
  }
}

// The spans cover the text from 0 to its end with no gap and no overlap, however the runs lie. An
// empty text still gives one span, {0, 0} in the base style.
TEST(TextRuns, StyleSpans) {
  struct Case {
    std::string name;
    TextData text;
    std::vector<Span> want;
  };
  const TextStyle base;
  // Overlaps go to the run that starts first, whatever the order in the list: after {0, 10}, a run
  // {5, 15} is left with {10, 15}, and {5, 8} gets nothing. A run equal to the base style is not
  // merged here, so {1, 2} cuts four characters into three spans.
  const std::vector<Case> cases = {
      {"empty text", text_of(""), {{0, 0, base}}},
      {"no runs", text_of("abc"), {{0, 3, base}}},
      {"a run inside an earlier one contributes nothing",
       text_of("abcdefghijkl", {{5, 8, bold()}, {0, 10, italic()}}),
       {{0, 10, italic()}, {10, 12, base}}},
      {"an overlapping run begins where the earlier one ends",
       text_of("abcdefghijklmno", {{0, 10, italic()}, {5, 15, bold()}}),
       {{0, 10, italic()}, {10, 15, bold()}}},
      {"gaps take the base style", text_of("abcdefg", {{2, 3, bold()}, {5, 6, red()}}),
       {{0, 2, base}, {2, 3, bold()}, {3, 5, base}, {5, 6, red()}, {6, 7, base}}},
      {"runs outside the text are ignored, ends clamped", text_of("abc", {{1, 9, bold()}, {3, 5, red()}, {2, 2, red()}}),
       {{0, 1, base}, {1, 3, bold()}}},
      {"a base-equal run still yields its own span", text_of("abcd", {{1, 2, TextStyle{}}}),
       {{0, 1, base}, {1, 2, base}, {2, 4, base}}},
      {"characters, not bytes", text_of("日本語", {{1, 2, bold()}}), {{0, 1, base}, {1, 2, bold()}, {2, 3, base}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(spans_of(c.text), c.want);
  }
}

// An unbound style counts as a value of its own: one bound run beside an unbound base gives Mixed,
// while None needs every style in use to be unbound.
TEST(TextRuns, CommonStyleId) {
  const CommonStyleId mixed{CommonStyleId::Mixed{}};
  const CommonStyleId none{CommonStyleId::None{}};
  auto id = [](std::string s) { return CommonStyleId{CommonStyleId::Id{std::move(s)}}; };
  auto with_base = [](TextData t, std::optional<std::string> style_id) {
    t.style.style_id = std::move(style_id);
    return t;
  };
  struct Case {
    std::string name;
    TextData text;
    CommonStyleId want;
  };
  // The base counts only where it shows. A run over {0, 4} hides it, so S:2 wins over the base's
  // S:1; a run over {1, 2} leaves base characters on both sides, hence mixed. With no characters
  // at all the base decides.
  const std::vector<Case> cases = {
      {"nothing bound", text_of("abcd", {{1, 2, bold()}}), none},
      {"only a run bound", text_of("abcd", {{1, 2, bound(bold(), "S:2")}}), mixed},
      {"base and a run bound to different styles", with_base(text_of("abcd", {{1, 2, bound(bold(), "S:2")}}), "S:1"),
       mixed},
      {"base and a run bound to the same style", with_base(text_of("abcd", {{1, 2, bound(bold(), "S:1")}}), "S:1"),
       id("S:1")},
      {"a run over the whole text decides", with_base(text_of("abcd", {{0, 4, bound(bold(), "S:2")}}), "S:1"),
       id("S:2")},
      {"empty text takes the base", with_base(text_of(""), "S:1"), id("S:1")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.text.common_style_id(), c.want);
  }
}

// The line count is the number of newlines plus one, so a trailing newline opens an empty last
// line.
TEST(TextParagraphs, CountsAndSpans) {
  EXPECT_EQ(text_of("").line_count(), 1u);
  EXPECT_EQ(text_of("a\n").line_count(), 2u);
  EXPECT_EQ(text_of("a\nb\n\nc").line_count(), 4u);

  // The newlines stand at 2 and 5, so the paragraphs begin at 0, 3 and 6. A newline belongs to the
  // paragraph it ends: 2 is still in paragraph 0. A position past the end falls in the last
  // paragraph.
  const TextData t = text_of("ab\ncd\nef");
  EXPECT_EQ(t.paragraph_index_at(0), 0u);
  EXPECT_EQ(t.paragraph_index_at(3), 1u);
  EXPECT_EQ(t.paragraph_index_at(2), 0u);
  EXPECT_EQ(t.paragraph_index_at(100), 2u);
  // Position 2 is the second letter, in paragraph 1. As a byte offset it would be the first
  // newline, in paragraph 0.
  EXPECT_EQ(text_of("é\nü\n").paragraph_index_at(2), 1u);

  struct Case {
    std::size_t a;
    std::size_t b;
    std::pair<std::size_t, std::size_t> want;
  };
  // The larger position is exclusive: {0, 3} covers characters 0 to 2 and stays in paragraph 0,
  // {0, 4} reaches character 3 and so paragraph 1. The two may come in either order, as {4, 1}
  // shows. An empty range such as {3, 3} takes the paragraph it stands in.
  const std::vector<Case> cases = {
      {0, 3, {0, 0}},  // ends just after the first newline
      {0, 4, {0, 1}},
      {4, 1, {0, 1}},
      {3, 3, {1, 1}},
      {2, 3, {0, 0}},
      {5, 8, {1, 2}},
      {0, 100, {0, 2}},
      {100, 100, {2, 2}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.a << "," << c.b);
    EXPECT_EQ(paragraph_span(t, c.a, c.b), c.want);
  }
}

// Fitting gives one entry per paragraph. With two paragraphs and three entries the last entry goes
// and the others stay as they are, so the text's own list style plays no part yet.
TEST(TextParagraphs, FitParagraphs) {
  TextData t = text_of("a\nb");
  t.list = ListStyle::Bulleted;
  t.paragraphs = {{ListStyle::Numbered, 2}, {ListStyle::None, 1}, {ListStyle::Numbered, 3}};
  t.fit_paragraphs();
  EXPECT_EQ(t.paragraphs, (std::vector<ParaList>{{ListStyle::Numbered, 2}, {ListStyle::None, 1}}));

  // With no entries left, all three paragraphs are filled from the text's own list style.
  t.paragraphs.clear();
  t.characters = "a\nb\nc";
  t.fit_paragraphs();
  EXPECT_EQ(t.paragraphs, (std::vector<ParaList>(3, ParaList{ListStyle::Bulleted, 0})));
}

TEST(TextStyles, BindingAndTypography) {
  TextStyle source = bold();
  source.font_size = 20;
  source.line_height = {LineHeight::Percent{150}};
  source.letter_spacing = {LetterSpacing::Pixels{1}};
  source.decoration = TextDecoration::Underline;
  source.decoration_look = DecorationLook{};
  source.text_case = TextCase::Upper;
  source.variations = {{"wght", 650}};
  source.fills = std::vector<Paint>{};
  source.link = "https://source.example";
  source.style_id = "S:9";

  TextStyle target = red();
  target.link = "https://target.example";
  // Typography is copied, while fills and link stay those of the target. The id comes from the
  // second argument, not from the source's own S:9.
  target.apply_text_style(source, "S:1");
  TextStyle want = source;
  want.fills = red().fills;
  want.link = "https://target.example";
  want.style_id = "S:1";
  EXPECT_EQ(target, want);

  // Link and id are dropped here but the fills stay, so the result is not typography alone.
  const TextStyle plain = text_style_of(target);
  EXPECT_FALSE(plain.link || plain.style_id);
  EXPECT_EQ(plain.fills, target.fills);

  TextData t = text_of("abc");
  t.style = source;
  EXPECT_TRUE(base_style_eq(t, want));  // fills, link and style id do not count
  // Font size is typography, so this one change is enough to make the styles differ.
  want.font_size = 21;
  EXPECT_FALSE(base_style_eq(t, want));
}

TEST(TextStyles, BindMatchingStyles) {
  TextData t = text_of("abcdef", {{0, 2, red()}, {2, 4, bold()}, {4, 6, bound(TextStyle{}, "S:3")}});
  // red() differs from the default in its fills only, which matching ignores, so its run is bound.
  // bold() differs in typography and stays unbound.
  t.bind_matching_styles(TextStyle{}, "S:7");
  // The base and the runs with the default typography are bound; the run that
  // differed only by its style id now equals the base style and goes.
  TextData want = text_of("abcdef", {{0, 2, bound(red(), "S:7")}, {2, 4, bold()}});
  want.style.style_id = "S:7";
  EXPECT_EQ(t, want);
}

TEST(TextStyles, FontIsItalic) {
  struct Case {
    std::string font_style;
    std::map<std::string, double, std::less<>> variations;
    bool want;
  };
  // An ital value of 0.5 is enough and 0.3 is not; any slnt other than zero counts, and -0.0 is
  // zero. NaN goes opposite ways on the two axes, as an at-least test is false for it and a
  // differs-from-zero test is true. Of the style names, "Oblique" alone does not make a font
  // italic.
  const std::vector<Case> cases = {
      {"Bold Italic", {}, true},
      {"BOLDITALIC", {}, true},
      {"Regular", {}, false},
      {"Oblique", {}, false},
      {"Regular", {{"ital", 1}}, true},
      {"Regular", {{"ital", 0.5}}, true},
      {"Regular", {{"ital", 0.3}}, false},
      {"Regular", {{"ital", 0.3}, {"slnt", -12}}, true},
      {"Regular", {{"ital", nan}, {"slnt", 0}}, false},
      {"Oblique", {{"slnt", -0.0}}, false},
      {"Regular", {{"slnt", nan}}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.font_style);
    TextStyle s;
    s.font_style = c.font_style;
    s.variations = c.variations;
    EXPECT_EQ(font_is_italic(s), c.want);
  }
}

TEST(TextStyles, FontWeights) {
  struct Case {
    std::string name;
    std::uint16_t want;
  };
  // Compound names must win over the words inside them: "Extra Bold" gives 800 although it
  // contains "bold". Letter case, spaces and hyphens make no difference, and a name with no known
  // word gives 400.
  const std::vector<Case> names = {
      {"", 400},          {"Regular", 400},     {"Book", 400},         {"Italic", 400},
      {"Thin", 100},      {"Extra Light", 200}, {"UltraLight", 200},   {"Light", 300},
      {"SemiLight", 300}, {"Medium", 500},      {"Semi Bold", 600},    {"Demi-Bold", 600},
      {"Bold", 700},      {"Bold Italic", 700}, {"Extra Bold", 800},   {"ultra-bold", 800},
      {"Black", 900},     {"UltraBlack", 900},  {"ExtraBlack", 900},   {"Heavy", 900},
      {"Semi_Bold", 700},  // underscores stay, so only "bold" is found
  };
  for (const auto& c : names) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(font_weight_from_name(c.name), c.want);
  }

  struct AxisCase {
    std::string font_style;
    std::optional<double> wght;
    std::uint16_t want;
  };
  // A finite wght value overrides the name, rounded and held within 1 to 1000: 549.5 gives 550,
  // 1234.6 gives 1000 and -5 gives 1. NaN and infinity fall back to the name.
  const std::vector<AxisCase> axes = {
      {"Bold", std::nullopt, 700},
      {"Bold", 1234.6, 1000},
      {"Bold", 0.2, 1},
      {"Bold", 549.5, 550},
      {"Bold", -5, 1},
      {"Bold", nan, 700},
      {"Light", std::numeric_limits<double>::infinity(), 300},
  };
  for (const auto& c : axes) {
    SCOPED_TRACE(c.font_style + " " + (c.wght ? std::to_string(*c.wght) : "-"));
    TextStyle s;
    s.font_style = c.font_style;
    if (c.wght) s.variations["wght"] = *c.wght;
    EXPECT_EQ(font_weight_of(s), c.want);
  }
}

TEST(TextPath, Extent) {
  struct Case {
    std::string name;
    TextData text;
    double want;
  };
  auto on_path = [](TextData t) {
    t.path = TextPath{"M0,0 L100,0", 0, false};
    return t;
  };
  TextStyle big;
  big.font_size = 40;
  TextStyle negative;
  negative.font_size = -30;
  TextStyle huge;
  huge.font_size = 9000;
  TextStyle bad;
  bad.font_size = nan;
  // The extent is the largest font size times 1.5 times the number of lines, so "a\nb" at size 12
  // gives 36. A trailing newline adds nothing here, although line_count counts the line after it.
  // The expected products are exact in a double, so plain equality works.
  const std::vector<Case> cases = {
      {"no path", text_of("abc"), 0},
      {"one line", on_path(text_of("abc")), 12 * 1.5},
      {"a trailing newline adds no line", on_path(text_of("a\n")), 12 * 1.5},
      {"two lines", on_path(text_of("a\nb")), 12 * 1.5 * 2},
      {"empty text counts as one line", on_path(text_of("")), 12 * 1.5},
      {"largest size of the spans", on_path(text_of("abc", {{1, 2, big}})), 40 * 1.5},
      {"sizes capped at 5000", on_path(text_of("abc", {{1, 2, huge}})), 5000 * 1.5},
      {"NaN sizes skipped", on_path(text_of("abc", {{0, 3, bad}})), 0},
      {"negative sizes give 0", on_path(text_of("abc", {{0, 3, negative}})), 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.text.path_extent(), c.want);
  }
  // The lines are capped at 10000: 18 for each gives 180000, however many newlines follow.
  EXPECT_EQ(on_path(text_of(std::string(20000, '\n'))).path_extent(), 12 * 1.5 * 10000);
}

TEST(TextPath, Scale) {
  struct Case {
    std::string name;
    std::string d;
    double sx;
    double sy;
    std::string want_points;  // path data of the expected result, or the untouched text
    bool untouched;
  };
  // One bad factor stops the whole call: with 2 and NaN the x values are not doubled either.
  // Unreadable data is different, since there the path is replaced by an empty one.
  const std::vector<Case> cases = {
      {"scales every point", "M1,2 L3,4 Q5,6 7,8 C1,1 2,2 3,3 Z", 2, 3, "M2,6 L6,12 Q10,18 14,24 C2,3 4,6 6,9 Z", false},
      {"a NaN factor changes nothing", "M1,2 L3,4", 2, nan, "M1,2 L3,4", true},
      {"an infinite factor changes nothing", "M1,2", std::numeric_limits<double>::infinity(), 1, "M1,2", true},
      {"unreadable data counts as an empty path", "M1,2 L", 2, 2, "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TextPath p{c.d, 0.25, true};
    p.scale(c.sx, c.sy);
    EXPECT_EQ(p.start, 0.25);
    EXPECT_TRUE(p.flip);
    // Untouched rows compare the text itself. The others compare parsed paths, as the scaled data
    // may be spelled with other spacing or number forms.
    if (c.untouched) {
      EXPECT_EQ(p.d, c.d);
      continue;
    }
    EXPECT_EQ(geom::parse_svg_path(p.d).value(), geom::parse_svg_path(c.want_points).value());
  }
}

TEST(TextRecord, DefaultsAndEquality) {
  const TextData t;
  EXPECT_EQ(t.style.font_family, "Inter");
  EXPECT_EQ(t.style.font_style, "Regular");
  EXPECT_EQ(t.style.font_size, 12);
  EXPECT_TRUE(std::holds_alternative<LineHeight::Auto>(t.style.line_height.value));
  EXPECT_EQ(t.style.letter_spacing, (LetterSpacing{LetterSpacing::Percent{0}}));
  EXPECT_EQ(t.auto_resize, TextAutoResize::WidthAndHeight);
  EXPECT_EQ(t.max_lines, 0u);
  EXPECT_FALSE(t.path);

  // Equality follows the numbers: one NaN in the variations makes a style unequal even to itself,
  // while 0 and -0.0 count as the same size.
  TextStyle a;
  a.variations["wght"] = nan;
  EXPECT_NE(a, a);
  TextStyle b;
  b.font_size = -0.0;
  b.font_size = 0;
  TextStyle c;
  c.font_size = -0.0;
  EXPECT_EQ(b, c);
}

}  // namespace
}  // namespace sketvane::doc
