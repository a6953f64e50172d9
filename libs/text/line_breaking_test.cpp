/*
 * Checks break classes, greedy line breaking, indents and list markers through tables of inputs
 * and wanted results. The wrapping cases go through lines_of, which decodes UTF-8 into glyphs of
 * equal advance, runs break_lines and joins each range of glyph indices back into a string, so a
 * case reads as text. With the default advance of 10, a width divided by 10 is the number of
 * glyphs that fit. Break fields and indents that the line texts cannot show are tested directly.
 */
#include "text/line_breaking.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/utf8.hpp"
#include "text/list_markers.hpp"

namespace sketvane::text {
namespace {

TEST(BreakClass, Table) {
  struct Case {
    char32_t ch;
    BreakClass want;
  };
  // A newline is classed as Other, not Space, so code that skips trailing white space has to test
  // for it separately, as place_line does.
  const Case cases[] = {
      {U'a', BreakClass::Other},         {U'7', BreakClass::Other},        {U'(', BreakClass::Opening},
      {U')', BreakClass::Closing},       {U',', BreakClass::Closing},      {U' ', BreakClass::Space},
      {U'\t', BreakClass::Space},        {U'-', BreakClass::BreakAfter},   {U'/', BreakClass::BreakAfter},
      {U'\u2014', BreakClass::BreakAfter}, {U'\u3000', BreakClass::Space}, {U'\u200B', BreakClass::Space},
      {U'\u4E00', BreakClass::Ideographic}, {U'\u3002', BreakClass::Closing}, {U'\u300C', BreakClass::Opening},
      {U'\u3041', BreakClass::Closing},  // small kana inside an ideographic range
      {U'\u3042', BreakClass::Ideographic}, {U'\u31F0', BreakClass::Closing}, {U'\uAC00', BreakClass::Ideographic},
      {U'\u0E01', BreakClass::Other},    // Thai
      {U'\uFF08', BreakClass::Opening},  {U'\uFF01', BreakClass::Closing},  {U'\U00020000', BreakClass::Ideographic},
      {U'\n', BreakClass::Other},        {U'\u00E9', BreakClass::Other},
  };
  for (const auto& c : cases) EXPECT_EQ(break_class(c.ch), c.want) << std::hex << std::uint32_t(c.ch);
}

// An empty width means that only newlines end a line. The tables name fields with designated
// initializers, which must follow the order of declaration, so moving a field here can stop them
// from compiling.
struct Options {
  std::optional<double> width;
  bool hang_start = false;
  bool hang_end = false;
  bool rtl = false;
  double advance = 10;
  double letter_spacing = 0;
};

// Every character advances by the same amount; the result is the text of
// each line.
std::vector<std::string> lines_of(const std::string& text, const Options& o,
                                  std::vector<doc::ParaList> paragraphs = {}, double list_indent = 0) {
  // One entry per code point and, below, one glyph per entry, so the glyph indices of a line break
  // also index chars. Byte offsets would not line up: "一" is one glyph but three bytes.
  std::vector<char32_t> chars;
  for (std::size_t pos = 0; pos < text.size();) {
    auto d = base::utf8::decode(text, pos);
    chars.push_back(d.code_point);
    pos += d.length;
  }
  std::vector<BreakGlyph> glyphs;
  for (char32_t c : chars) glyphs.push_back({c, o.advance, o.letter_spacing, o.rtl});
  IndentRules rules;
  rules.paragraphs = paragraphs;
  rules.list_indent = list_indent;
  rules.hang_start_allowed = o.hang_start;
  rules.hang_end_allowed = o.hang_end;
  std::vector<std::string> out;
  for (const auto& br : break_lines(glyphs, rules, o.width)) {
    std::string line;
    for (auto i = br.first; i < br.end; ++i) base::utf8::append(line, chars[i]);
    out.push_back(line);
  }
  return out;
}

using Lines = std::vector<std::string>;

TEST(BreakLines, GreedyCases) {
  struct Case {
    const char* name;
    std::string text;
    Options options;
    Lines want;
  };
  // In the letter spacing case three glyphs of 12 add up to 36, and leaving out the 2 of the last
  // one gives 34, an exact fit. In "一二。三" at 20 the full stop would end at 30 and may not begin a
  // line, so the break moves back before "二".
  const Case cases[] = {
      {"no wrapping: only newlines", "abc def\nxyz", {}, {"abc def\n", "xyz"}},
      {"empty text", "", {.width = 50}, {""}},
      {"trailing newline gives an empty last line", "ab\n", {}, {"ab\n", ""}},
      {"spaces overhang, next line starts with the word", "abc def", {.width = 40}, {"abc ", "def"}},
      {"many spaces overhang", "ab     cd", {.width = 30}, {"ab     ", "cd"}},
      {"exact fit stays on one line", "abc", {.width = 30}, {"abc"}},
      {"break after a hyphen", "ab-cd", {.width = 30}, {"ab-", "cd"}},
      {"break after a slash", "ab/cd", {.width = 30}, {"ab/", "cd"}},
      {"no opportunity at a comma", "ab,cd", {.width = 20}, {"ab", ",c", "d"}},
      {"a long word breaks before the overflowing glyph", "abcdef", {.width = 30}, {"abc", "def"}},
      {"a width below one glyph keeps one glyph a line", "abc", {.width = 5}, {"a", "b", "c"}},
      {"ideographs break anywhere", "一二三四", {.width = 20}, {"一二", "三四"}},
      {"ideographic full stop never begins a line", "一二。三", {.width = 20}, {"一", "二。", "三"}},
      {"opening corner bracket never ends a line", "一「二三", {.width = 20}, {"一", "「二", "三"}},
      {"after a closing mark only before an ideograph", "一。ab", {.width = 30}, {"一。a", "b"}},
      {"after a closing mark before an ideograph", "一。二", {.width = 20}, {"一。", "二"}},
      {"Hangul breaks between syllables", "가나다라", {.width = 20}, {"가나", "다라"}},
      {"Thai breaks only at spaces", "กขค กขค", {.width = 40}, {"กขค ", "กขค"}},
      {"Thai without spaces breaks where it overflows", "กขคกขค", {.width = 40}, {"กขคก", "ขค"}},
      {"letter spacing of the last glyph is not counted", "abc", {.width = 34, .advance = 12, .letter_spacing = 2},
       {"abc"}},
      {"a closing comma hangs at the end", "abc,d", {.width = 30, .hang_end = true}, {"abc,", "d"}},
      {"without hanging the comma moves down", "abc,d", {.width = 30}, {"abc", ",d"}},
      {"an opening quote hangs at the start", "“abc", {.width = 30, .hang_start = true}, {"“abc"}},
      {"without hanging the quote takes room", "“abc", {.width = 30}, {"“ab", "c"}},
      {"nothing hangs in a right-to-left paragraph", "abc,d", {.width = 30, .hang_end = true, .rtl = true},
       {"abc", ",d"}},
  };
  for (const auto& c : cases) EXPECT_EQ(lines_of(c.text, c.options), c.want) << c.name;
}

TEST(BreakLines, ParagraphsAndListIndent) {
  std::string text = "abcdefg\nabcdefg";
  // The list item has room for six glyphs (60 of 64), so "g" wraps together with its newline; the
  // second paragraph needs 70 of 100 and stays whole.
  std::vector<doc::ParaList> paragraphs = {{doc::ListStyle::Bulleted, 1}, {doc::ListStyle::None, 0}};
  // Level 1 with E = 18: every line of the item starts at 36, so the test
  // width is 64; the plain paragraph has the whole 100.
  EXPECT_EQ(lines_of(text, {.width = 100}, paragraphs, 18), (Lines{"abcdef", "g\n", "abcdefg"}));

  IndentRules rules;
  rules.paragraphs = paragraphs;
  rules.list_indent = 18;
  // A hanging offset equal to the list indent moves the item's start from the 36 above back to 18.
  rules.hanging_offset = 18;
  EXPECT_EQ(rules.start_indent(0, false, false), 18);
  // Applies to a plain paragraph's first line, which the second argument of start_indent flags;
  // the third argument flags right-to-left.
  rules.paragraph_indent = 12;
  EXPECT_EQ(rules.start_indent(1, true, false), 12);
  EXPECT_EQ(rules.start_indent(1, false, false), 0);
  EXPECT_EQ(rules.start_indent(1, true, true), 0) << "left-aligned right-to-left paragraphs take no indent";
  rules.align = doc::TextAlignH::Right;
  EXPECT_EQ(rules.start_indent(1, true, true), 12);

  // The six glyphs give the ranges [0, 3), [3, 6) and an empty one at 6. That last index equals
  // the glyph count, so code that places the line must not read a glyph there.
  std::vector<BreakGlyph> glyphs;
  for (char c : std::string("ab\ncd\n")) glyphs.push_back({char32_t(c), 10, 0, false});
  auto breaks = break_lines(glyphs, IndentRules{}, std::nullopt);
  ASSERT_EQ(breaks.size(), 3u);
  EXPECT_EQ(breaks[1].paragraph, 1u);
  EXPECT_TRUE(breaks[1].ends_paragraph);
  EXPECT_EQ(breaks[2].paragraph, 2u);
  EXPECT_EQ(breaks[2].first, 6u);
}

TEST(ListMarkers, NumberingTable) {
  using doc::ListStyle;
  struct Case {
    const char* name;
    std::vector<doc::ParaList> pairs;
    std::vector<std::string> want;
  };
  // In the nested case the last "a." shows that the second level 0 item cleared the count of level
  // 1, which had reached "b.". Levels 8 and 200 give "i." and "ii." because both use slot 8, and 8
  // % 3 selects roman numerals.
  const Case cases[] = {
      {"three numbered", {{ListStyle::Numbered, 0}, {ListStyle::Numbered, 0}, {ListStyle::Numbered, 0}},
       {"1.", "2.", "3."}},
      {"a plain paragraph restarts",
       {{ListStyle::Numbered, 0}, {ListStyle::Numbered, 0}, {ListStyle::None, 0}, {ListStyle::Numbered, 0}},
       {"1.", "2.", "", "1."}},
      {"nested levels",
       {{ListStyle::Numbered, 0}, {ListStyle::Numbered, 1}, {ListStyle::Numbered, 1}, {ListStyle::Numbered, 2},
        {ListStyle::Numbered, 0}, {ListStyle::Numbered, 1}},
       {"1.", "a.", "b.", "i.", "2.", "a."}},
      {"bullets by level",
       {{ListStyle::Bulleted, 0}, {ListStyle::Bulleted, 1}, {ListStyle::Bulleted, 2}, {ListStyle::Bulleted, 3}},
       {"\u2022", "\u25E6", "\u25AA", "\u2022"}},
      {"a style change restarts the level",
       {{ListStyle::Numbered, 0}, {ListStyle::Bulleted, 0}, {ListStyle::Numbered, 0}}, {"1.", "\u2022", "1."}},
      {"levels above 8 share level 8",
       {{ListStyle::Numbered, 8}, {ListStyle::Numbered, 200}}, {"i.", "ii."}},
  };
  for (const auto& c : cases) EXPECT_EQ(list_markers(c.pairs), c.want) << c.name;
}

TEST(ListMarkers, LettersAndRomans) {
  // The pairs straddle the points where a letter is added: 26 to 27, and 702 (26 + 26 * 26) to
  // 703.
  const std::pair<std::uint64_t, const char*> letters[] = {{0, ""},    {1, "a"},    {26, "z"},  {27, "aa"},
                                                           {52, "az"}, {53, "ba"}, {702, "zz"}, {703, "aaa"}};
  for (auto [n, want] : letters) EXPECT_EQ(letter_marker(n), want) << n;
  // 0 and 4000 lie just outside the roman range on either side and fall back to digits.
  const std::pair<std::uint64_t, const char*> romans[] = {
      {1, "i"}, {4, "iv"}, {9, "ix"}, {14, "xiv"}, {40, "xl"}, {90, "xc"}, {400, "cd"}, {1994, "mcmxciv"},
      {3999, "mmmcmxcix"}, {0, "0"}, {4000, "4000"}};
  for (auto [n, want] : romans) EXPECT_EQ(roman_marker(n), want) << n;

  // 27 items are the fewest that pass "z" at a lettered level.
  std::vector<doc::ParaList> many(27, {doc::ListStyle::Numbered, 1});
  EXPECT_EQ(list_markers(many).back(), "aa.");
}

}  // namespace
}  // namespace sketvane::text
