#include "text/shape_paragraphs.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "base/utf8.hpp"
#include "text/shape_paragraphs_p.hpp"
#include "text/test_fonts_p.hpp"

// Layouts over the fixed-advance fixture fonts of tests/data/text
// (make_layout_fonts.py): "layout_mono" advances ASCII by 0.5 em and CJK by
// 1 em, with ascent 0.9 em, descent 0.25 em and cap height 0.7 em; at 20 px
// an ASCII glyph is 10 px wide and an automatic line 23 px tall.

namespace sketvane::text {
namespace {

using doc::TextData;

using testing::load_fixture_as;

// "Inter" is the default family and the first fallback family; "Noto Sans
// Arabic" is another fallback family, here a Hebrew face whose letters are
// 0.625 em wide. Advances in multiples of 1/8 em survive the 1/1024 em
// quantisation of shaping exactly.
FontDatabase fixture_db(const std::string& mono = "layout_mono.ttf") {
  FontDatabase db;
  db.add_face(load_fixture_as(mono, "Inter"));
  db.add_face(load_fixture_as("layout_hebrew.ttf", "Noto Sans Arabic"));
  db.add_face(load_fixture_as("layout_fea.ttf", "Layout Fea"));
  return db;
}

TextData text_of(const std::string& characters, double size = 20) {
  TextData t;
  t.characters = characters;
  t.style.font_size = size;
  t.auto_resize = doc::TextAutoResize::Height;
  return t;
}

TextLayout lay(const TextData& t, std::optional<double> wrap = std::nullopt,
               std::optional<double> box = std::nullopt, const std::string& mono = "layout_mono.ttf") {
  auto db = fixture_db(mono);
  return shape_paragraphs(db, t, wrap, box);
}

std::vector<double> xs(const TextLayout& l) {
  std::vector<double> out;
  for (const auto& g : l.glyphs) out.push_back(g.x);
  return out;
}

std::vector<std::uint64_t> starts(const TextLayout& l) {
  std::vector<std::uint64_t> out;
  for (const auto& g : l.glyphs) out.push_back(g.start);
  return out;
}

std::uint32_t glyph_of(const TextLayout& l, std::size_t i, char32_t c) {
  return l.glyphs.at(i).face()->charmap.at(c);
}

TEST(ShapeParagraphs, LineMetricsFromTheFace) {
  auto l = lay(text_of("AB", 16));
  ASSERT_EQ(l.lines.size(), 1u);
  // Auto line height 1.15 em = 18.4 rounds to 18; the baseline sits half of
  // the difference above the ascent.
  EXPECT_EQ(l.lines[0].height, 18);
  EXPECT_DOUBLE_EQ(l.lines[0].baseline, 14.2);
  EXPECT_EQ(l.height, 18);
  EXPECT_EQ(l.width, 16);
  EXPECT_THAT(xs(l), ::testing::ElementsAre(0, 8));
  EXPECT_EQ(l.glyphs[0].glyph_id, glyph_of(l, 0, U'A'));
}

TEST(ShapeParagraphs, LineHeightTable) {
  struct Case {
    doc::LineHeight line_height;
    double size;
    double want;
  };
  const Case cases[] = {
      {{doc::LineHeight::Percent{150}}, 12, 18}, {{doc::LineHeight::Pixels{0.6}}, 12, 0.6},
      {{doc::LineHeight::Pixels{10.5}}, 12, 11}, {{doc::LineHeight::Pixels{-3}}, 12, 0},
      {{doc::LineHeight::Percent{-50}}, 12, 0},  {{doc::LineHeight::Auto{}}, 20, 23},
  };
  for (const auto& c : cases) {
    auto t = text_of("a", c.size);
    t.style.line_height = c.line_height;
    auto l = lay(t);
    EXPECT_EQ(l.lines.at(0).height, c.want) << c.want;
  }
}

TEST(ShapeParagraphs, EffectiveSizeTable) {
  const std::pair<double, double> cases[] = {{0, 0.5},
                                             {std::numeric_limits<double>::quiet_NaN(), 12},
                                             {std::numeric_limits<double>::infinity(), 12},
                                             {10000, 5000},
                                             {-4, 0.5}};
  for (auto [size, want] : cases) {
    auto l = lay(text_of("a", size));
    ASSERT_EQ(l.glyphs.size(), 1u);
    EXPECT_EQ(l.glyphs[0].size, want) << size;
    EXPECT_DOUBLE_EQ(l.glyphs[0].advance, want / 2) << size;
  }
}

TEST(ShapeParagraphs, EmptyTextsAndNewlines) {
  auto empty = lay(text_of(""));
  ASSERT_EQ(empty.lines.size(), 1u);
  EXPECT_TRUE(empty.glyphs.empty());
  EXPECT_EQ(empty.width, 0);
  EXPECT_EQ(empty.height, 23);

  auto trailing = lay(text_of("ab\n"));
  ASSERT_EQ(trailing.lines.size(), 2u);
  EXPECT_EQ(trailing.lines[1].start, 3u);
  EXPECT_EQ(trailing.lines[1].end, 3u);
  EXPECT_EQ(trailing.lines[1].glyph_start, trailing.lines[1].glyph_end);
  EXPECT_EQ(trailing.lines[0].end, 3u) << "a line's range takes in its newline";
  EXPECT_TRUE(trailing.lines[0].ends_with_break);
  EXPECT_EQ(trailing.height, 46);

  // No face at all: no glyphs (so no newline glyphs either), but the line
  // still takes its height from the size.
  FontDatabase none;
  auto bare = shape_paragraphs(none, text_of("ab\ncd"), std::nullopt, std::nullopt);
  EXPECT_TRUE(bare.glyphs.empty());
  ASSERT_EQ(bare.lines.size(), 1u);
  EXPECT_EQ(bare.height, 24);
}

TEST(ShapeParagraphs, WrappingAndSpacing) {
  auto t = text_of("aaa bbb\nccc");
  t.paragraph_spacing = 8;
  auto l = lay(t, 40.0);
  ASSERT_EQ(l.lines.size(), 3u);
  EXPECT_EQ(l.lines[1].start, 4u);
  EXPECT_FALSE(l.lines[0].ends_with_break);
  EXPECT_EQ(l.lines[1].top, 23) << "no paragraph spacing inside a paragraph";
  EXPECT_EQ(l.lines[2].top, 46 + 8);
  EXPECT_EQ(l.lines[0].width, 30) << "the trailing space is not counted";

  // Two list items take the list spacing; a list item after a plain
  // paragraph the paragraph spacing.
  auto lists = text_of("a\nb\nc");
  lists.paragraph_spacing = 8;
  lists.list_spacing = 3;
  lists.paragraphs = {{doc::ListStyle::None, 0}, {doc::ListStyle::Bulleted, 0}, {doc::ListStyle::Bulleted, 0}};
  auto ll = lay(lists);
  EXPECT_EQ(ll.lines[1].top, 23 + 8);
  EXPECT_EQ(ll.lines[2].top, 46 + 8 + 3);

  // Wrapping is off for self-sizing texts and for widths that are not
  // positive and finite.
  for (double w : {0.0, -5.0, std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()}) {
    EXPECT_EQ(lay(text_of("aaa bbb"), w).lines.size(), 1u) << w;
  }
  auto self = text_of("aaa bbb");
  self.auto_resize = doc::TextAutoResize::WidthAndHeight;
  EXPECT_EQ(lay(self, 40.0).lines.size(), 1u);
}

TEST(ShapeParagraphs, Justification) {
  auto t = text_of("aaaa aaaa aaa aaa bbb");
  t.align_h = doc::TextAlignH::Justified;
  auto l = lay(t, 200.0);
  ASSERT_EQ(l.lines.size(), 2u);
  // Content 170 with three spaces: each space takes 10 px more, so the last
  // visible glyph ends at 200; the line's width stays 170.
  EXPECT_EQ(l.lines[0].width, 170);
  const auto& last = l.glyphs.at(16);
  EXPECT_EQ(last.start, 16u);
  EXPECT_EQ(last.x + last.advance, 200);
  EXPECT_EQ(l.glyphs.at(18).x, 0) << "the last line keeps its natural spacing";
  EXPECT_EQ(l.glyphs.back().x, 20);

  auto word = text_of("aaaaaaaaaaaaaaaaaaaaaaaaa");
  word.align_h = doc::TextAlignH::Justified;
  auto lw = lay(word, 200.0);
  ASSERT_EQ(lw.lines.size(), 2u);
  EXPECT_EQ(lw.glyphs[19].x, 190) << "a wrapped line without spaces is not stretched";
}

TEST(ShapeParagraphs, HorizontalAlignment) {
  struct Case {
    doc::TextAlignH align;
    std::string text;
    double shift;
  };
  const Case cases[] = {
      {doc::TextAlignH::Right, "ab", 80},
      {doc::TextAlignH::Center, "ab", 40},
      {doc::TextAlignH::Center, "ab  ", 40},  // trailing spaces do not count
      {doc::TextAlignH::Left, "ab", 0},
  };
  for (const auto& c : cases) {
    auto t = text_of(c.text);
    t.align_h = c.align;
    auto l = lay(t, 100.0);
    EXPECT_EQ(l.lines[0].x, c.shift) << c.text;
    EXPECT_EQ(l.glyphs[0].x, c.shift) << c.text;
  }
  // A self-sizing text aligns within its widest line.
  auto t = text_of("a\nabc");
  t.auto_resize = doc::TextAutoResize::WidthAndHeight;
  t.align_h = doc::TextAlignH::Right;
  auto l = lay(t, 100.0);
  EXPECT_EQ(l.lines[0].x, 20);
  // A box width that is not finite leaves the lines where they are.
  auto inf = text_of("ab");
  inf.align_h = doc::TextAlignH::Center;
  EXPECT_EQ(lay(inf, std::numeric_limits<double>::infinity()).glyphs[0].x, 0);
}

TEST(ShapeParagraphs, IndentsAndHangingPunctuation) {
  // The first line of a left-aligned paragraph starts at the paragraph
  // indent; a wrapped line does not.
  auto t = text_of("aaa bbb");
  t.paragraph_indent = 15;
  auto l = lay(t, 60.0);
  ASSERT_EQ(l.lines.size(), 2u);
  EXPECT_EQ(l.glyphs[0].x, 15);
  EXPECT_EQ(l.lines[0].width, 45);
  EXPECT_EQ(l.glyphs[l.lines[1].glyph_start].x, 0);

  // An opening quote hangs left of the text; its advance leaves the width.
  auto q = text_of("\u201Cab");
  q.hanging_punctuation = true;
  auto lq = lay(q, 100.0);
  EXPECT_EQ(lq.glyphs[0].x, -10);
  EXPECT_EQ(lq.glyphs[1].x, 0);
  EXPECT_EQ(lq.lines[0].width, 20);
  // Right-aligned, a closing comma hangs right of the box edge.
  auto c = text_of("ab,");
  c.hanging_punctuation = true;
  c.align_h = doc::TextAlignH::Right;
  auto lc = lay(c, 100.0);
  EXPECT_EQ(lc.lines[0].width, 20);
  EXPECT_EQ(lc.glyphs[2].x, 100);
}

TEST(ShapeParagraphs, TruncationAndEllipsis) {
  auto t = text_of("aaa bbb ccc ddd");
  t.auto_resize = doc::TextAutoResize::Truncate;
  t.max_lines = 2;
  auto l = lay(t, 40.0);
  ASSERT_EQ(l.lines.size(), 2u);
  EXPECT_TRUE(l.truncated);
  // "bbb " loses its space and the ellipsis follows the last b.
  const auto& dots = l.glyphs.back();
  EXPECT_EQ(dots.glyph_id, dots.face()->charmap.at(U'\u2026'));
  EXPECT_EQ(dots.x, 30);
  EXPECT_EQ(dots.start, dots.end);
  EXPECT_EQ(dots.start, 8u);
  EXPECT_EQ(l.lines[1].glyph_end, l.glyphs.size());
  EXPECT_EQ(l.lines[1].width, 40);
  EXPECT_EQ(l.height, 46);
  EXPECT_EQ(l.width, 30) << "the width is fixed before truncation";

  auto plain = t;
  plain.auto_resize = doc::TextAutoResize::None;
  EXPECT_EQ(lay(plain, 40.0).lines.size(), 4u) << "max_lines applies to truncating texts only";

  auto nodots = lay(t, 40.0, std::nullopt, "layout_mono_nodots.ttf");
  EXPECT_EQ(nodots.glyphs.back().glyph_id, nodots.glyphs.back().face()->charmap.at(U'.'));

  // The box height truncates too, keeping at least one line.
  auto boxed = text_of("aaa bbb ccc ddd");
  boxed.auto_resize = doc::TextAutoResize::Truncate;
  auto b0 = lay(boxed, 40.0, 0.0);
  EXPECT_EQ(b0.lines.size(), 1u);
  EXPECT_TRUE(b0.truncated);
  auto b2 = lay(boxed, 40.0, 46.4);
  EXPECT_EQ(b2.lines.size(), 2u);
  EXPECT_EQ(lay(boxed, 40.0, 92.5).lines.size(), 4u);
  EXPECT_FALSE(lay(boxed, 40.0, 92.5).truncated);
}

// Spaces before an ellipsis are told by each glyph's own face. The Hebrew
// fallback face has no space, and its first letter is glyph 1, the number
// the primary face gives its space.
TEST(ShapeParagraphs, EllipsisDropsSpacesByTheirOwnFaces) {
  const struct {
    const char* what;
    std::string characters;
    double wrap;
    std::vector<std::uint64_t> kept;  // starts of the glyphs before the ellipsis
    double dots_x;
  } cases[] = {
      {"the last glyph is Hebrew: the Latin space before the ellipsis goes", "b \u05D0\nx", 35, {0}, 10},
      {"the last glyph is Latin: the Hebrew letter before the space stays", "a\u05D0 b\nx", 45, {0, 1}, 22.5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto t = text_of(c.characters);
    t.auto_resize = doc::TextAutoResize::Truncate;
    t.max_lines = 1;
    auto l = lay(t, c.wrap);
    ASSERT_TRUE(l.truncated);
    ASSERT_EQ(l.lines.size(), 1u);
    ASSERT_FALSE(l.glyphs.empty());
    const auto& dots = l.glyphs.back();
    EXPECT_EQ(dots.start, dots.end);
    EXPECT_EQ(dots.x, c.dots_x);
    l.glyphs.pop_back();
    EXPECT_EQ(starts(l), c.kept);
  }
}

TEST(ShapeParagraphs, LeadingTrim) {
  auto t = text_of("a\nb", 20);
  t.leading_trim = doc::LeadingTrim::CapHeight;
  auto l = lay(t);
  // Baseline 18 and cap height 14 put the capitals' top at 4; trimming moves
  // everything up by that.
  EXPECT_EQ(l.lines[0].baseline, 14);
  EXPECT_EQ(l.lines[0].top, -4);
  EXPECT_EQ(l.glyphs[0].y, 14);
  EXPECT_EQ(l.height, l.lines[1].baseline);
  EXPECT_EQ(l.height, 37);
}

TEST(ShapeParagraphs, FallbackFacesAndClusters) {
  auto l = lay(text_of("a\u05D0"));
  ASSERT_EQ(l.glyphs.size(), 2u);
  EXPECT_EQ(l.glyphs[0].face()->family, "Inter");
  EXPECT_EQ(l.glyphs[1].face()->family, "Noto Sans Arabic");
  EXPECT_DOUBLE_EQ(l.glyphs[1].advance, 12.5);

  // A combining mark stays with its base letter's face.
  auto mark = lay(text_of("e\u0301"));
  for (const auto& g : mark.glyphs) EXPECT_EQ(g.face()->family, "Inter");

  // A character that no face maps shows the primary face's missing glyph.
  auto missing = lay(text_of("\u0416"));
  ASSERT_EQ(missing.glyphs.size(), 1u);
  EXPECT_EQ(missing.glyphs[0].glyph_id, 0u);
  EXPECT_EQ(missing.glyphs[0].face()->family, "Inter");

  // CR LF is one cluster; only the LF separates paragraphs.
  auto crlf = lay(text_of("a\r\nb"));
  EXPECT_EQ(crlf.lines.size(), 2u);
  EXPECT_EQ(crlf.lines[1].start, 3u);
}

TEST(ShapeParagraphs, RightToLeftAndMixedText) {
  // A Hebrew paragraph: right to left, drawn in visual order.
  auto rtl = lay(text_of("\u05D0\u05D1"));
  ASSERT_EQ(rtl.lines.size(), 1u);
  EXPECT_TRUE(rtl.lines[0].rtl);
  EXPECT_THAT(starts(rtl), ::testing::ElementsAre(1, 0));
  EXPECT_TRUE(rtl.glyphs[0].rtl);
  EXPECT_THAT(xs(rtl), ::testing::ElementsAre(0, 12.5));

  // ASCII, two-byte, three-byte, four-byte and right-to-left characters:
  // every position is a character index.
  auto mixed = lay(text_of("ab \u05D0\u05D1 \u00AB\u4E00\U0001F600"));
  ASSERT_EQ(mixed.lines.size(), 1u);
  EXPECT_FALSE(mixed.lines[0].rtl);
  EXPECT_EQ(mixed.lines[0].end, 9u);
  EXPECT_THAT(starts(mixed), ::testing::ElementsAre(0, 1, 2, 4, 3, 5, 6, 7, 8));
  EXPECT_EQ(mixed.glyphs[5].start, 5u);
  EXPECT_DOUBLE_EQ(mixed.glyphs[7].advance, 20) << "the ideograph is 1 em wide";

  // A right-to-left paragraph after a left-to-right one.
  auto paras = lay(text_of("ab\n\u05D0\u05D1"));
  ASSERT_EQ(paras.lines.size(), 2u);
  EXPECT_FALSE(paras.lines[0].rtl);
  EXPECT_TRUE(paras.lines[1].rtl);
}

TEST(ShapeParagraphs, CaseLetterSpacingAndFeatures) {
  auto small = text_of("Ab");
  small.style.text_case = doc::TextCase::SmallCaps;
  auto s = lay(small);
  ASSERT_EQ(s.glyphs.size(), 2u);
  EXPECT_EQ(s.glyphs[1].glyph_id, glyph_of(s, 1, U'B')) << "synthesised: upper-cased";
  EXPECT_EQ(s.glyphs[0].size, 20);
  EXPECT_DOUBLE_EQ(s.glyphs[1].size, 14.4);
  EXPECT_DOUBLE_EQ(s.glyphs[1].advance, 7.2);

  auto feature = text_of("ab");
  feature.style.font_family = "Layout Fea";
  feature.style.text_case = doc::TextCase::SmallCaps;
  auto f = lay(feature);
  ASSERT_EQ(f.glyphs.size(), 2u);
  EXPECT_EQ(f.glyphs[0].size, 20) << "the face's own small capitals are full size";
  EXPECT_DOUBLE_EQ(f.glyphs[0].advance, 7.5);

  auto liga = text_of("fi");
  liga.style.font_family = "Layout Fea";
  liga.style.letter_spacing = {doc::LetterSpacing::Percent{10}};
  auto g = lay(liga);
  ASSERT_EQ(g.glyphs.size(), 1u);
  EXPECT_EQ(g.glyphs[0].end, 2u);
  EXPECT_DOUBLE_EQ(g.glyphs[0].advance, 15 + 4) << "a two-character ligature takes twice the spacing";
  liga.features["liga"] = false;
  EXPECT_EQ(lay(liga).glyphs.size(), 2u);

  auto spaced = text_of("ab");
  spaced.style.letter_spacing = {doc::LetterSpacing::Pixels{2}};
  auto sp = lay(spaced);
  EXPECT_DOUBLE_EQ(sp.glyphs[1].x, 12);
  EXPECT_EQ(sp.lines[0].width, 22) << "the last glyph's spacing is not content";

  auto upper = text_of("ab cd");
  upper.style.text_case = doc::TextCase::Title;
  auto u = lay(upper);
  EXPECT_EQ(u.glyphs[0].glyph_id, glyph_of(u, 0, U'A'));
  EXPECT_EQ(u.glyphs[1].glyph_id, glyph_of(u, 1, U'b'));
  EXPECT_EQ(u.glyphs[3].glyph_id, glyph_of(u, 3, U'C'));
}

TEST(ShapeParagraphs, ListMarkersAndIndents) {
  // Bulleted lists at 16 px: E = 1.5 × 16 = 24; a level-2 line starts its
  // text at 72, or 48 with a hanging list.
  auto t = text_of("a", 16);
  t.paragraphs = {{doc::ListStyle::Bulleted, 2}};
  for (auto [hanging, text_x, marker_x] : {std::tuple{false, 72.0, 48.0}, std::tuple{true, 48.0, 24.0}}) {
    t.hanging_list = hanging;
    auto l = lay(t);
    ASSERT_EQ(l.glyphs.size(), 2u);
    EXPECT_EQ(l.glyphs[0].glyph_id, glyph_of(l, 0, U'\u25AA'));
    EXPECT_EQ(l.glyphs[0].start, l.glyphs[0].end);
    EXPECT_EQ(l.glyphs[0].x, marker_x);
    EXPECT_EQ(l.glyphs[1].x, text_x);
    EXPECT_EQ(l.lines[0].glyph_start, 0u);
  }

  // Numbered at 10 px: "1." measures 10, so E = max(5 + 10, 15) = 15 and the
  // marker ends 5 px before the text.
  auto n = text_of("a", 10);
  n.list = doc::ListStyle::Numbered;
  auto ln = lay(n);
  ASSERT_EQ(ln.glyphs.size(), 3u);
  EXPECT_EQ(ln.glyphs[0].x, 0);
  EXPECT_EQ(ln.glyphs[2].x, 15);
  n.hanging_list = true;
  auto hn = lay(n);
  EXPECT_EQ(hn.glyphs[0].x, -15);
  EXPECT_EQ(hn.glyphs[1].x + hn.glyphs[1].advance, -5);
  EXPECT_EQ(hn.glyphs[2].x, 0);

  // Right to left: ".1" stands half the size right of the content.
  auto r = text_of("\u05D0", 10);
  r.list = doc::ListStyle::Numbered;
  auto lr = lay(r);
  ASSERT_EQ(lr.glyphs.size(), 3u);
  EXPECT_EQ(lr.glyphs[0].glyph_id, glyph_of(lr, 0, U'.'));
  EXPECT_EQ(lr.glyphs[1].glyph_id, glyph_of(lr, 1, U'1'));
  EXPECT_EQ(lr.glyphs[0].x, 6.25 + 5);

  // Only the first line of an item has a marker; wrapped lines keep the indent.
  auto w = text_of("aaa bbb", 20);
  w.list = doc::ListStyle::Bulleted;
  auto lw = lay(w, 70.0);
  ASSERT_EQ(lw.lines.size(), 2u);
  EXPECT_EQ(lw.lines[1].glyph_end - lw.lines[1].glyph_start, 3u);
  EXPECT_EQ(lw.glyphs[lw.lines[1].glyph_start].x, 30);
}

}  // namespace
}  // namespace sketvane::text

namespace sketvane::text {
namespace {

// The shaped glyphs of a long text are kept in blocks that placing lets go
// of behind it: each glyph reads back as it was pushed, and a release frees
// only whole blocks behind the glyph it names.
TEST(ShapedGlyphs, BlocksReadBackAndAreLetGoOnlyBehindTheGlyphNamed) {
  using detail::ShapedGlyphs;
  ShapedGlyphs glyphs;
  glyphs.reserve(10);
  const std::size_t n = 2 * ShapedGlyphs::kBlock + 5;
  for (std::size_t i = 0; i < n; ++i) glyphs.push_back({.start = i, .end = i + 1});
  ASSERT_EQ(glyphs.size(), n);
  for (const std::size_t i : {std::size_t{0}, ShapedGlyphs::kBlock - 1, ShapedGlyphs::kBlock, n - 1})
    EXPECT_EQ(glyphs[i].start, i);
  glyphs.release_before(ShapedGlyphs::kBlock - 1);  // inside the first block: nothing goes
  EXPECT_EQ(glyphs[0].start, 0u);
  glyphs.release_before(ShapedGlyphs::kBlock + 3);  // the first block goes, the second stays
  EXPECT_EQ(glyphs[ShapedGlyphs::kBlock].start, ShapedGlyphs::kBlock);
  EXPECT_EQ(glyphs[n - 1].start, n - 1);
  EXPECT_EQ(glyphs.size(), n) << "letting go does not shorten the list";
  glyphs.clear();
  EXPECT_TRUE(glyphs.empty());
}

// A line longer than a block of shaped glyphs is placed from each block
// before it is let go: every glyph of one long line of one letter sits one
// advance after the one before.
TEST(ShapeParagraphs, ALineLongerThanABlockOfShapedGlyphsIsPlacedWhole) {
  TextData t;
  t.characters.assign(detail::ShapedGlyphs::kBlock + 1000, 'a');
  t.style.font_size = 10;
  const TextLayout l = shape_paragraphs(t, std::nullopt, std::nullopt);
  ASSERT_EQ(l.glyphs.size(), t.characters.size());
  const double advance = l.glyphs[0].advance;
  ASSERT_GT(advance, 0);
  std::size_t misplaced = 0;
  for (std::size_t i = 0; i < l.glyphs.size(); ++i) {
    const LayoutGlyph& g = l.glyphs[i];
    if (g.start != i || g.advance != advance || std::fabs(g.x - double(i) * advance) > 1e-6 * double(i + 1)) ++misplaced;
  }
  EXPECT_EQ(misplaced, 0u);
}

// A long item is shaped in pieces that end after a space: its glyphs still
// cover every character once, in order, on one line whose pen runs on
// unbroken, left to right and right to left alike.
TEST(ShapeParagraphs, ALongItemShapedInPiecesCoversEveryCharacterInOrder) {
  for (const char* word : {"kerning ", "\u05e9\u05dc\u05d5\u05dd "}) {
    TextData t;
    while (t.characters.size() < 200'000) t.characters += word;
    t.style.font_size = 12;
    const TextLayout l = shape_paragraphs(t, std::nullopt, std::nullopt);
    ASSERT_EQ(l.lines.size(), 1u);
    std::vector<int> covered(base::utf8::char_count(t.characters), 0);
    std::size_t gaps = 0;
    for (std::size_t i = 0; i < l.glyphs.size(); ++i) {
      const LayoutGlyph& g = l.glyphs[i];
      for (std::uint64_t c = g.start; c < g.end && c < covered.size(); ++c) ++covered[c];
      if (i > 0 && std::fabs(g.x - (l.glyphs[i - 1].x + l.glyphs[i - 1].advance)) > 1e-6 * (1 + std::fabs(g.x))) ++gaps;
    }
    EXPECT_EQ(std::count(covered.begin(), covered.end(), 1), std::ptrdiff_t(covered.size())) << word;
    EXPECT_EQ(gaps, 0u) << word;
  }
}

}  // namespace
}  // namespace sketvane::text
