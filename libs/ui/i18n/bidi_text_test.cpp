#include "ui/i18n/bidi_text.hpp"

#include <gtest/gtest.h>

#include <string>

#include "base/utf8.hpp"
#include "engine/core/default_document.hpp"
#include "ui/translate.hpp"

namespace sketvane::ui {
namespace {

// Every drawn character 10 points wide, "…" included.
float ten_per_char(std::string_view s) { return 10.0f * float(base::utf8::char_count(s)); }

std::u32string chars(std::string_view s) {
  std::u32string out;
  for (std::size_t pos = 0; pos < s.size();) {
    auto d = base::utf8::decode(s, pos);
    out.push_back(d.code_point);
    pos += d.length ? d.length : 1;
  }
  return out;
}

// The n for which elided_prefix(text, n) draws as `drawn`; none when no
// prefix does.
std::optional<std::uint64_t> cut_of(std::string_view text, const std::string& drawn) {
  const std::uint64_t n = base::utf8::char_count(text);
  for (std::uint64_t k = n; k-- > 1;) {
    if (elided_prefix(text, k).text == drawn) return k;
  }
  return std::nullopt;
}

// "كَتَبَ الوَلَدُ" (a sentence with harakat after most letters).
constexpr std::string_view kArabic =
    "\xD9\x83\xD9\x8E\xD8\xAA\xD9\x8E\xD8\xA8\xD9\x8E \xD8\xA7\xD9\x84\xD9\x88\xD9\x8E\xD9\x84\xD9\x8E\xD8\xAF\xD9\x8F";
// "שָׁלוֹם עוֹלָם" (Hebrew with points).
constexpr std::string_view kHebrew =
    "\xD7\xA9\xD6\xB8\xD7\x81\xD7\x9C\xD7\x95\xD6\xB9\xD7\x9D \xD7\xA2\xD7\x95\xD6\xB9\xD7\x9C\xD6\xB8\xD7\x9D";

TEST(ElideText, ArabicKeepsMarksWithTheirLetterAndTakesTheLongestFit) {
  const std::u32string cs = chars(kArabic);
  for (float w = 20; w < 10.0f * float(cs.size()); w += 10) {
    const std::string drawn = elide_text(kArabic, {}, w, ten_per_char, nullptr);
    EXPECT_LE(ten_per_char(drawn), w) << w;
    if (drawn == "\xE2\x80\xA6") {
      // Not even the first letter with its mark fits.
      EXPECT_GT(ten_per_char(elided_prefix(kArabic, 2).text), w);
      continue;
    }
    const auto n = cut_of(kArabic, drawn);
    ASSERT_TRUE(n) << "width " << w << " drew " << drawn;
    EXPECT_FALSE(is_arabic_transparent(cs[*n])) << "cut before a mark at " << *n;
    // No longer allowed cut fits.
    for (std::uint64_t k = *n + 1; k < cs.size(); ++k) {
      if (is_arabic_transparent(cs[k])) continue;
      EXPECT_GT(ten_per_char(elided_prefix(kArabic, k).text), w) << "a longer cut " << k << " fits " << w;
      break;
    }
    // "…" comes after the prefix in reading order: drawn first, on the left.
    EXPECT_TRUE(drawn.starts_with("\xE2\x80\xA6")) << drawn;
  }
}

TEST(ElideText, HebrewPointsAreNotProtected) {
  // Room for "ש" and "…": the cut falls right before the first point.
  const std::string drawn = elide_text(kHebrew, {}, 20, ten_per_char, nullptr);
  ASSERT_EQ(cut_of(kHebrew, drawn), 1u);
  EXPECT_EQ(chars(kHebrew)[1], U'\u05B8');
}

TEST(ElideText, NarrowWidthsAndWhatFits) {
  const std::string ellipsis = "\xE2\x80\xA6";
  struct Case {
    std::string_view text;
    float width;
    std::string expected;
  };
  const Case cases[] = {
      {"Hello world", 55, "Hell" + ellipsis},
      {"Hello world", 110, "Hello world"},
      {"Hello world", 10, ellipsis},
      {"Hello world", 0, ellipsis},
      {"Hello world", -5, ellipsis},
      {kArabic, 15, ellipsis},  // below "…" plus one character
      {kArabic, 0, ellipsis},
      {kArabic, -3, ellipsis},
      {"", 0, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(elide_text(c.text, {}, c.width, ten_per_char, nullptr), c.expected) << c.text << " @" << c.width;
  }
  // A right-to-left text that fits is drawn whole, reordered.
  const std::string whole = elide_text(kArabic, {}, 1000, ten_per_char, nullptr);
  EXPECT_EQ(whole, text::visual_text(kArabic).text);
}

TEST(ElideText, WhiteSpaceBeforeTheCutIsDropped) {
  // Cutting after "كَتَبَ " leaves no space before the "…".
  const BidiText t = elided_prefix(kArabic, 7);
  EXPECT_EQ(t.text, text::visual_text(std::string(kArabic.substr(0, 12)) + "\xE2\x80\xA6").text);
}

TEST(ElisionCache, OnlyRightToLeftLabelsAndEmptiedAtTheLimit) {
  ElisionCache cache;
  elide_text("Plain label", {}, 30, ten_per_char, &cache);
  EXPECT_EQ(cache.size(), 0u);
  for (int i = 0; i < 4096; ++i) {
    elide_text(std::string(kHebrew) + std::to_string(i), {}, 50, ten_per_char, &cache);
  }
  EXPECT_EQ(cache.size(), 4096u);
  // The same key again is a hit and changes nothing.
  elide_text(std::string(kHebrew) + "0", {}, 50, ten_per_char, &cache);
  EXPECT_EQ(cache.size(), 4096u);
  elide_text(std::string(kHebrew) + "new", {}, 50, ten_per_char, &cache);
  EXPECT_EQ(cache.size(), 1u);
  // Width, size and family are part of the key.
  elide_text(std::string(kHebrew) + "new", {}, 60, ten_per_char, &cache);
  elide_text(std::string(kHebrew) + "new", {.size = 13}, 60, ten_per_char, &cache);
  elide_text(std::string(kHebrew) + "new", {.size = 13, .proportional = false}, 60, ten_per_char, &cache);
  EXPECT_EQ(cache.size(), 4u);
}

TEST(ElisionCache, HitServesTheStoredTextWhateverTheMeasure) {
  ElisionCache cache;
  const std::string first = elide_text(kHebrew, {}, 50, ten_per_char, &cache);
  const std::string again = elide_text(kHebrew, {}, 50, [](std::string_view) { return 1000.0f; }, &cache);
  EXPECT_EQ(again, first);
  WidgetMemory memory;
  EXPECT_EQ(elision_cache(memory), elision_cache(memory));
}

// "كتاب": four right-to-left letters, drawn right to left.
constexpr std::string_view kBook = "\xD9\x83\xD8\xAA\xD8\xA7\xD8\xA8";

TEST(BidiField, ArrowsMoveInDrawingOrder) {
  const BidiLayout layout = bidi_layout(kBook, ten_per_char);
  ASSERT_EQ(layout.width, 40);
  EXPECT_EQ(caret_x(layout, 0), 40);
  EXPECT_EQ(caret_x(layout, 4), 0);
  struct Case {
    CursorRange from;
    bool right, shift;
    CursorRange expected;
  };
  const Case cases[] = {
      {{2, 2}, true, false, {1, 1}},   // right on screen is back in reading order
      {{2, 2}, false, false, {3, 3}},
      {{2, 2}, true, true, {2, 1}},    // Shift extends the same way
      {{1, 3}, false, false, {3, 3}},  // collapse to the left end on screen
      {{1, 3}, true, false, {1, 1}},
      {{0, 0}, true, false, {0, 0}},   // nothing further right
      {{4, 4}, false, false, {4, 4}},
  };
  for (const Case& c : cases) {
    const CursorRange got = arrow_step(layout, c.from, c.right, c.shift);
    EXPECT_EQ(got, c.expected) << c.from.anchor << "," << c.from.cursor << (c.right ? " right" : " left")
                               << (c.shift ? " shift" : "") << " gave " << got.anchor << "," << got.cursor;
  }
}

TEST(BidiField, PointerIndexInDrawingOrder) {
  const BidiLayout layout = bidi_layout(kBook, ten_per_char);
  // Drawn left to right: characters 3, 2, 1, 0.
  EXPECT_EQ(index_at_x(layout, 1), 4u);   // left half of the leftmost cluster: its leading (end) edge
  EXPECT_EQ(index_at_x(layout, 8), 3u);   // right half: its trailing (start) edge
  EXPECT_EQ(index_at_x(layout, 39), 0u);
  EXPECT_EQ(index_at_x(layout, 500), 0u); // beyond every cluster: the last one's trailing edge
  EXPECT_EQ(index_at_x(bidi_layout("", ten_per_char), 5), 0u);
  const BidiLayout latin = bidi_layout("ab", ten_per_char);
  EXPECT_EQ(index_at_x(latin, 4), 0u);
  EXPECT_EQ(index_at_x(latin, 16), 2u);
  EXPECT_EQ(index_at_x(latin, 99), 2u);
}

TEST(BidiField, DoubleClickWords) {
  // "كَتَبَ" with its harakat is one word of six characters.
  EXPECT_EQ(word_at(kArabic, 2), (CursorRange{0, 6}));
  EXPECT_EQ(word_at("abc  def", 3), (CursorRange{0, 3}));  // first half of the space after a word
  EXPECT_EQ(word_at("abc  def", 4), (CursorRange{4, 5}));  // between two spaces: one space
  EXPECT_EQ(word_at("abc  def", 8), (CursorRange{5, 8}));
  EXPECT_EQ(word_at("ab ", 3), std::nullopt);              // nothing at the end of the text
  EXPECT_EQ(word_at("", 0), std::nullopt);
}

TEST(BidiField, ScrollKeepsTheCaretVisible) {
  struct Case {
    float stored;
    double caret;
    float area;
    double text;
    float expected;
  };
  const Case cases[] = {
      {0, 50, 100, 200, 0},     // in view
      {0, 150, 100, 200, 51},   // typed past the right edge
      {80, 20, 100, 200, 20},   // caret left of the view
      {90, 150, 100, 120, 21},  // never beyond the largest scroll
      {40, 10, 100, 10, 0},     // short text again: back to 0
      {5, 3, 0, 50, 3},         // a zero-wide area counts as 1
  };
  for (const Case& c : cases) {
    EXPECT_FLOAT_EQ(next_scroll(c.stored, c.caret, c.area, c.text), c.expected) << c.stored << " " << c.caret;
  }
}

TEST(Scripts, TextsAndLanguages) {
  struct Case {
    std::string_view text;
    ScriptMask expected;
  };
  const Case cases[] = {
      {"\xE3\x82\xAB\xE3\x82\xBF\xE3\x82\xAB\xE3\x83\x8A\xE6\xBC\xA2\xE5\xAD\x97", 5},  // katakana and kanji
      {"\xED\x95\x9C\xEA\xB5\xAD\xEC\x96\xB4", 2},                                       // Hangul
      {"Latin letters", 0},
      {"\xEF\xBC\x81", 4},  // one full-width exclamation mark
      {"\xEF\xBD\xB1", 1},  // half-width katakana
      {"\xF0\xA0\x80\x80", 4},
  };
  for (const Case& c : cases) EXPECT_EQ(text_scripts(c.text), c.expected) << c.text;
  // A language by its primary subtag, compared exactly.
  const std::pair<std::string_view, ScriptMask> languages[] = {
      {"ja-JP", 5}, {"ko", 2}, {"zh-Hans", 4}, {"en", 0}, {"z", 0}, {"JA", 0},
  };
  for (const auto& [tag, expected] : languages) EXPECT_EQ(language_base(tag), expected) << tag;
}

TEST(Scripts, RightToLeftCharacters) {
  for (char32_t c : {U'\u05D0', U'\u0627', U'\u08FF', U'\uFB1D', U'\uFEFF', U'\U00010800', U'\U0001E800', U'\u200F',
                     U'\u202B', U'\u202E', U'\u2067'}) {
    EXPECT_TRUE(is_rtl_char(c)) << std::hex << std::uint32_t(c);
  }
  for (char32_t c : {U'a', U'\u058F', U'\u0900', U'\u200E', U'\u202A', U'\u2066', U'\U0001F000'}) {
    EXPECT_FALSE(is_rtl_char(c)) << std::hex << std::uint32_t(c);
  }
}

TEST(LayerName, NameOrMissingInTheCurrentLanguage) {
  const doc::Document document = engine::default_document("Plan");
  EXPECT_EQ(layer_name_or_missing(document, 1), "Page 1");
  EXPECT_EQ(layer_name_or_missing(document, 77), "Missing layer");
  parse_language_pref("de", std::nullopt);
  EXPECT_EQ(layer_name_or_missing(document, 77), "Fehlende Ebene");
  parse_language_pref("en", std::nullopt);
}

}  // namespace
}  // namespace sketvane::ui
