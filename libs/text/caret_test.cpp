#include "text/caret.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "text/font_database.hpp"
#include "text/shape_paragraphs.hpp"

namespace sketvane::text {
namespace {

// Hand-made layouts: glyphs 10 px wide unless said otherwise, lines 20 px
// tall, so every expected x below can be read off the picture.
struct G {
  double x;
  std::uint64_t start;
  std::uint64_t end;
  bool rtl = false;
  double advance = 10;
};

struct L {
  std::uint64_t glyph_start, glyph_end, start, end;
  bool ends_with_break = true;
  bool rtl = false;
  double x = 0;
  double width = 0;
};

TextLayout make_layout(const std::vector<G>& glyphs, const std::vector<L>& lines) {
  TextLayout l;
  for (const G& g : glyphs) {
    LayoutGlyph out;
    out.x = g.x;
    out.advance = g.advance;
    out.start = g.start;
    out.end = g.end;
    out.rtl = g.rtl;
    out.size = 16;
    l.glyphs.push_back(out);
  }
  double top = 0;
  for (const L& in : lines) {
    LayoutLine line;
    line.glyph_start = in.glyph_start;
    line.glyph_end = in.glyph_end;
    line.start = in.start;
    line.end = in.end;
    line.top = top;
    line.height = 20;
    line.baseline = top + 15;
    line.ends_with_break = in.ends_with_break;
    line.rtl = in.rtl;
    line.x = in.x;
    line.width = in.width;
    l.lines.push_back(line);
    top += 20;
  }
  return l;
}

// "ab" on one line.
TextLayout ab() { return make_layout({{0, 0, 1}, {10, 1, 2}}, {{0, 2, 0, 2, true, false, 0, 20}}); }

// "ab\ncd": the break character (index 2) has no glyph.
TextLayout ab_break_cd() {
  return make_layout({{0, 0, 1}, {10, 1, 2}, {0, 3, 4}, {10, 4, 5}},
                     {{0, 2, 0, 3, true, false, 0, 20}, {2, 4, 3, 5, true, false, 0, 20}});
}

// "ab cd" wrapped after the space (which has no glyph).
TextLayout ab_wrap_cd() {
  return make_layout({{0, 0, 1}, {10, 1, 2}, {0, 3, 4}, {10, 4, 5}},
                     {{0, 2, 0, 3, false, false, 0, 20}, {2, 4, 3, 5, true, false, 0, 20}});
}

// Three right-to-left letters, logical 0 1 2 drawn right to left.
TextLayout rtl3() {
  return make_layout({{0, 2, 3, true}, {10, 1, 2, true}, {20, 0, 1, true}}, {{0, 3, 0, 3, true, true, 0, 30}});
}

TEST(Caret, EmptyLayoutAnswersWithoutLines) {
  const TextLayout empty;
  EXPECT_EQ(caret_x(empty, 3), (CaretPosition{0, 0}));
  EXPECT_EQ(char_index_at(empty, 5, 5), 0u);
  EXPECT_EQ(caret_move(empty, 0, true), std::nullopt);
  EXPECT_TRUE(selection_rects(empty, 0, 4).empty());
}

TEST(Caret, CaretXTable) {
  struct Case {
    const char* what;
    TextLayout layout;
    std::uint64_t index;
    CaretPosition want;
  };
  TextLayout trailing = make_layout({{0, 0, 1}, {10, 1, 2}},
                                    {{0, 2, 0, 3, true, false, 0, 20}, {2, 2, 3, 3, true, false, 7, 0}});
  TextLayout ligature = make_layout({{0, 0, 2, false, 20}}, {{0, 1, 0, 2, true, false, 0, 20}});
  const Case cases[] = {
      {"left edge", ab(), 0, {0, 0}},
      {"between the glyphs", ab(), 1, {0, 10}},
      {"right end", ab(), 2, {0, 20}},
      {"beyond the text", ab(), 9, {0, 20}},
      {"before the break character", ab_break_cd(), 2, {0, 20}},
      {"after the break character", ab_break_cd(), 3, {1, 0}},
      {"empty last line after a break, at its x", trailing, 3, {1, 7}},
      {"end of a wrapped line is the next line's start", ab_wrap_cd(), 3, {1, 0}},
      {"inside a ligature, in proportion", ligature, 1, {0, 10}},
      {"rtl logical start is the right edge", rtl3(), 0, {0, 30}},
      {"rtl middle", rtl3(), 2, {0, 10}},
      {"rtl end is the left edge", rtl3(), 3, {0, 0}},
  };
  for (const Case& c : cases) EXPECT_EQ(caret_x(c.layout, c.index), c.want) << c.what;
}

TEST(Caret, HitTestTable) {
  struct Case {
    const char* what;
    TextLayout layout;
    double x, y;
    std::uint64_t want;
  };
  const Case cases[] = {
      {"left half of a", ab(), 4, 5, 0},
      {"right half of a", ab(), 6, 5, 1},
      {"right of the text", ab(), 30, 5, 2},
      {"right of a line ended by a break: before the break", ab_break_cd(), 50, 5, 2},
      {"start of the second line", ab_break_cd(), 1, 25, 3},
      {"below the last line", ab_break_cd(), 50, 200, 5},
      {"above the first line", ab_break_cd(), 1, -50, 0},
      {"right of a wrapped line: its end", ab_wrap_cd(), 50, 5, 3},
      {"rtl: right of every glyph gives the line start", rtl3(), 40, 5, 0},
      {"rtl: left half of a glyph gives its end", rtl3(), 12, 5, 2},
      {"rtl: right half of a glyph gives its end too (the glyph after it)", rtl3(), 17, 5, 1},
  };
  for (const Case& c : cases) EXPECT_EQ(char_index_at(c.layout, c.x, c.y), c.want) << c.what;
}

TEST(Caret, MoveOnlyAnswersOnRightToLeftLines) {
  EXPECT_EQ(caret_move(ab(), 1, true), std::nullopt);
  EXPECT_EQ(caret_move(ab(), 1, false), std::nullopt);
  const TextLayout r = rtl3();
  // From the logical start (the right edge) one step left is index 1.
  EXPECT_EQ(caret_move(r, 0, false), 1u);
  EXPECT_EQ(caret_move(r, 1, false), 2u);
  EXPECT_EQ(caret_move(r, 2, false), 3u);
  // Nothing further left: leaving a right-to-left line to the left is one
  // logical step forward.
  EXPECT_EQ(caret_move(r, 3, false), 4u);
  // Nothing right of the right edge: one step back, never below 0.
  EXPECT_EQ(caret_move(r, 0, true), 0u);
  EXPECT_EQ(caret_move(r, 2, true), 1u);
}

TEST(Caret, SelectionRectsTable) {
  using R = SelectionRect;
  struct Case {
    const char* what;
    TextLayout layout;
    std::uint64_t a, b;
    std::vector<R> want;
  };
  TextLayout ligature = make_layout({{0, 0, 2, false, 20}}, {{0, 1, 0, 2, true, false, 0, 20}});
  const Case cases[] = {
      {"whole one-line text: 4 px tail", ab(), 0, 2, {{0, 0, 24, 20}}},
      {"either order", ab(), 2, 0, {{0, 0, 24, 20}}},
      {"collapsed inside a line: 1 px", ab(), 1, 1, {{10, 0, 11, 20}}},
      {"across a break: tail on the first line", ab_break_cd(), 1, 4, {{10, 0, 24, 20}, {0, 20, 10, 40}}},
      {"across a wrap: no tail", ab_wrap_cd(), 1, 4, {{10, 0, 20, 20}, {0, 20, 10, 40}}},
      {"inside a ligature, in proportion", ligature, 0, 1, {{0, 0, 10, 20}}},
      {"rtl glyph spans", rtl3(), 0, 2, {{10, 0, 30, 20}}},
  };
  for (const Case& c : cases) EXPECT_EQ(selection_rects(c.layout, c.a, c.b), c.want) << c.what;
}

TEST(Caret, PathHitTestPicksTheNearestGlyph) {
  // Two glyphs placed by translations (as text on a path places them).
  TextLayout l = make_layout({{0, 0, 1}, {10, 1, 2}}, {{0, 2, 0, 2, true, false, 0, 20}});
  l.path = TextPathGeometry{};
  for (auto& g : l.glyphs) {
    g.y = 15;
    g.transform = {1, 0, 0, 1, 100, 100};
  }
  // Far from everything, past the second glyph's centre: its end.
  EXPECT_EQ(char_index_at(l, 1000, 100), 2u);
  // Left of the first glyph's centre: its start.
  EXPECT_EQ(char_index_at(l, 101, 110), 0u);
  EXPECT_EQ(char_index_at(l, 105, 110), 1u);
  // Glyphs that fell off the path are not candidates.
  for (auto& g : l.glyphs) g.transform = {0, 0, 0, 0, 0, 0};
  EXPECT_EQ(char_index_at(l, 105, 110), 0u);
}

TEST(Caret, InvalidGlyphRangeCountsAsNoGlyphs) {
  TextLayout l = make_layout({{0, 0, 1}}, {{0, 9, 0, 1, true, false, 3, 10}});
  EXPECT_EQ(caret_x(l, 0), (CaretPosition{0, 3}));
  EXPECT_EQ(caret_move(l, 0, true), std::nullopt);
  EXPECT_EQ(char_index_at(l, 0, 0), 1u);
}

// ---- a mixed-direction line with the built-in fonts ----
//
// Liberation Sans (2048 units per em) at 10.24 px: shaping keeps advances
// in 1/1024 em, so an advance of A units is round(A / 2) / 100 px:
//   a 1139 -> 5.70, b 1139 -> 5.70, c 1024 -> 5.12, space 569 -> 2.85,
//   alef 1286 -> 6.43, bet 1225 -> 6.13, gimel 866 -> 4.33.

FontDatabase& builtin_db() {
  static FontDatabase db = FontDatabase::new_builtin();
  return db;
}

TextLayout builtin_line(const std::string& characters) {
  doc::TextData t;
  t.characters = characters;
  t.style.font_family = "Liberation Sans";
  t.style.font_size = 10.24;
  return shape_paragraphs(builtin_db(), t, std::nullopt, std::nullopt);
}

TEST(Caret, MixedLineWithBuiltinFonts) {
  // "abc אבג": a left-to-right paragraph; the Hebrew word is drawn right to
  // left after the space: a b c ␠ ג ב א.
  const TextLayout l = builtin_line("abc \u05D0\u05D1\u05D2");
  ASSERT_EQ(l.lines.size(), 1u);
  ASSERT_FALSE(l.lines[0].rtl);
  const double want_x[] = {0, 5.70, 11.40, 16.52, 36.26, 29.83, 23.70, 36.26};
  for (std::uint64_t i = 0; i <= 7; ++i) {
    const CaretPosition c = caret_x(l, i);
    EXPECT_EQ(c.line, 0u);
    EXPECT_NEAR(c.x, want_x[i], 1e-9) << i;
  }
  // Clicks: the left half of gimel (19.37 .. 23.70) is after it logically,
  // its right half before it.
  EXPECT_EQ(char_index_at(l, 20, 5), 7u);
  EXPECT_EQ(char_index_at(l, 22, 5), 6u);
  EXPECT_EQ(char_index_at(l, 35, 5), 7u);
  // Visual steps: left from the right end walks the Hebrew word in logical
  // order; right from before the space jumps to the nearest caret, 23.70.
  EXPECT_EQ(caret_move(l, 4, false), 5u);
  EXPECT_EQ(caret_move(l, 5, false), 6u);
  EXPECT_EQ(caret_move(l, 6, false), 3u);
  EXPECT_EQ(caret_move(l, 3, true), 6u);
  EXPECT_EQ(caret_move(l, 7, true), 8u);
  // The space and alef: two spans, one per visual piece.
  const auto rects = selection_rects(l, 3, 5);
  ASSERT_EQ(rects.size(), 2u);
  EXPECT_NEAR(rects[0][0], 16.52, 1e-9);
  EXPECT_NEAR(rects[0][2], 19.37, 1e-9);
  EXPECT_NEAR(rects[1][0], 29.83, 1e-9);
  EXPECT_NEAR(rects[1][2], 36.26, 1e-9);
}

TEST(Caret, RightToLeftParagraphWithBuiltinFonts) {
  // "אבג abc": a right-to-left paragraph drawn a b c ␠ ג ב א, the same
  // picture as above with other indices.
  const TextLayout l = builtin_line("\u05D0\u05D1\u05D2 abc");
  ASSERT_EQ(l.lines.size(), 1u);
  ASSERT_TRUE(l.lines[0].rtl);
  // Logical start at the right edge; the Latin word keeps its own order.
  const double want_x[] = {36.26, 29.83, 23.70, 19.37, 0, 5.70, 11.40};
  for (std::uint64_t i = 0; i <= 6; ++i) EXPECT_NEAR(caret_x(l, i).x, want_x[i], 1e-9) << i;
  // The end of a right-to-left line is its left edge.
  EXPECT_NEAR(caret_x(l, 7).x, 0, 1e-9);
  // A click right of everything: the line's start.
  EXPECT_EQ(char_index_at(l, 100, 5), 0u);
  // Right from the right edge: nothing further, one logical step back.
  EXPECT_EQ(caret_move(l, 0, true), 0u);
  EXPECT_EQ(caret_move(l, 0, false), 1u);
}

// The visual step as the rule reads, one caret_x per candidate: the plain
// reference for the single-pass version.
std::optional<std::uint64_t> reference_move(const TextLayout& layout, std::uint64_t i, bool right) {
  if (layout.lines.empty()) return std::nullopt;
  const CaretPosition at = caret_x(layout, i);
  const LayoutLine& line = layout.lines[at.line];
  if (!line.glyph_range_valid(layout.glyphs.size())) return std::nullopt;
  bool any_rtl = false;
  for (std::uint64_t g = line.glyph_start; g < line.glyph_end; ++g) any_rtl |= layout.glyphs[g].rtl;
  if (!any_rtl) return std::nullopt;
  const bool last_line = at.line + 1 == layout.lines.size();
  const std::uint64_t last = line.ends_with_break && !last_line ? std::max<std::uint64_t>(line.start, line.end - 1)
                                                                : std::max(line.start, line.end);
  std::optional<std::uint64_t> best;
  double best_d = 0;
  for (std::uint64_t c = line.start; c <= last; ++c) {
    const double x = caret_x(layout, c).x;
    if (c == i || !(right ? x > at.x + 0.01 : x < at.x - 0.01)) continue;
    if (!best || std::abs(x - at.x) < best_d) {
      best = c;
      best_d = std::abs(x - at.x);
    }
  }
  if (best) return best;
  if (line.rtl == right) return i == 0 ? 0 : i - 1;
  return i + 1;
}

TEST(Caret, MoveMatchesThePlainReference) {
  doc::TextData wrapped;
  wrapped.characters = "abc \u05D0\u05D1\u05D2 de\u05D3\u05D4 fg\n\u05E9\u05DC\u05D5\u05DD abc \u05D0";
  wrapped.style.font_family = "Liberation Sans";
  wrapped.style.font_size = 14;
  wrapped.auto_resize = doc::TextAutoResize::Height;
  std::vector<TextLayout> layouts = {rtl3(), ab_break_cd(),
                                     shape_paragraphs(builtin_db(), wrapped, 60.0, std::nullopt),
                                     builtin_line("\u0633\u0644\u0627\u0645 abc \u05D0\u05D1")};
  ASSERT_GE(layouts[2].lines.size(), 3u);
  // Lines that claim the same characters (only a broken layout has them).
  layouts.push_back(make_layout({{0, 0, 2, true}, {10, 1, 3, true}},
                                {{0, 1, 0, 2, false, true, 0, 10}, {1, 2, 1, 3, true, true, 0, 10}}));
  for (std::size_t k = 0; k < layouts.size(); ++k) {
    const std::uint64_t n = layouts[k].lines.empty() ? 0 : layouts[k].lines.back().end;
    for (std::uint64_t i = 0; i <= n + 1; ++i) {
      for (bool right : {false, true}) {
        EXPECT_EQ(caret_move(layouts[k], i, right), reference_move(layouts[k], i, right))
            << "layout " << k << " index " << i << (right ? " right" : " left");
      }
    }
  }
}

}  // namespace
}  // namespace sketvane::text
