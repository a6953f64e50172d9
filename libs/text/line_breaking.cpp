/*
 * Classifies characters for line breaking, computes how far a line is indented, and decides which
 * line edges may let punctuation hang. indent_rules condenses the text record into IndentRules
 * once; the greedy loop then asks start_indent and the classification about the glyphs it walks.
 * The rules hold a view of the paragraph list, so that list must outlive them.
 */
#include "text/line_breaking.hpp"

#include <algorithm>
#include <array>
#include <cmath>

namespace sketvane::text {
namespace {

constexpr std::array<char32_t, 19> kOpening = {0x0028, 0x005B, 0x007B, 0x2018, 0x201C, 0x3008, 0x300A,
                                               0x300C, 0x300E, 0x3010, 0x3014, 0x3016, 0x3018, 0x301A,
                                               0x301D, 0xFF08, 0xFF3B, 0xFF5B, 0xFF62};

// Sorted, for binary search.
constexpr std::array<char32_t, 78> kClosing = {
    0x0021, 0x0029, 0x002C, 0x002E, 0x003A, 0x003B, 0x003F, 0x005D, 0x007D, 0x2019, 0x201D, 0x2025, 0x2026,
    0x203C, 0x2047, 0x2048, 0x2049, 0x3001, 0x3002, 0x3005, 0x3009, 0x300B, 0x300D, 0x300F, 0x3011, 0x3015,
    0x3017, 0x3019, 0x301B, 0x301C, 0x301E, 0x301F, 0x303B, 0x3041, 0x3043, 0x3045, 0x3047, 0x3049, 0x3063,
    0x3083, 0x3085, 0x3087, 0x308E, 0x3095, 0x3096, 0x309D, 0x309E, 0x30A0, 0x30A1, 0x30A3, 0x30A5, 0x30A7,
    0x30A9, 0x30C3, 0x30E3, 0x30E5, 0x30E7, 0x30EE, 0x30F5, 0x30F6, 0x30FB, 0x30FC, 0x30FD, 0x30FE, 0xFF01,
    0xFF09, 0xFF0C, 0xFF0E, 0xFF1A, 0xFF1B, 0xFF1F, 0xFF3D, 0xFF5D, 0xFF61, 0xFF63, 0xFF64, 0xFF65, 0xFF70};

// Both hanging lists must stay sorted, since they are binary searched. 0x0022 and 0x0027 stand in
// both, so they can hang at either edge.
constexpr std::array<char32_t, 13> kHangingOpening = {0x0022, 0x0027, 0x0028, 0x005B, 0x007B, 0x00A1, 0x00AB,
                                                      0x00BF, 0x2018, 0x201A, 0x201C, 0x201E, 0x2039};
constexpr std::array<char32_t, 19> kHangingClosing = {0x0021, 0x0022, 0x0027, 0x0029, 0x002C, 0x002D, 0x002E,
                                                      0x003A, 0x003B, 0x003F, 0x005D, 0x007D, 0x00BB, 0x2013,
                                                      0x2014, 0x2019, 0x201D, 0x2026, 0x203A};

template <std::size_t N>
bool in_sorted(const std::array<char32_t, N>& set, char32_t ch) {
  return std::binary_search(set.begin(), set.end(), ch);
}

template <std::size_t N>
bool in_list(const std::array<char32_t, N>& set, char32_t ch) {
  return std::find(set.begin(), set.end(), ch) != set.end();
}

// These ranges overlap the tables above: 0x3041 lies in kClosing and also in 0x3003 to 0x33FF.
// break_class therefore has to try the tables first, or small kana could begin a line.
bool is_ideographic(char32_t c) {
  return (c >= 0x2E80 && c <= 0x2FFF) || (c >= 0x3003 && c <= 0x33FF) || (c >= 0x3400 && c <= 0x4DBF) ||
         (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xA960 && c <= 0xA97F) || (c >= 0xAC00 && c <= 0xD7AF) ||
         (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFFEF) ||
         (c >= 0x20000 && c <= 0x3FFFF);
}

double finite_or_zero(double v) { return std::isfinite(v) ? v : 0; }

}  // namespace

BreakClass break_class(char32_t c) {
  // ASCII letters and digits are in no table or range below, so leaving early changes no result.
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return BreakClass::Other;
  if (in_list(kOpening, c)) return BreakClass::Opening;
  if (in_sorted(kClosing, c) || (c >= 0x31F0 && c <= 0x31FF)) return BreakClass::Closing;
  if (c == 0x09 || c == 0x20) return BreakClass::Space;
  if (c == '-' || c == '/') return BreakClass::BreakAfter;
  if (c == 0x2010 || c == 0x2013 || c == 0x2014) return BreakClass::BreakAfter;
  if (c == 0x3000 || (c >= 0x2002 && c <= 0x200B)) return BreakClass::Space;
  if (is_ideographic(c)) return BreakClass::Ideographic;
  return BreakClass::Other;
}

bool is_hanging_opening(char32_t ch) { return in_sorted(kHangingOpening, ch); }
bool is_hanging_closing(char32_t ch) { return in_sorted(kHangingClosing, ch); }

double IndentRules::start_indent(std::uint64_t p, bool first_line, bool rtl) const {
  // An index past the list gets a default pair instead of reading out of bounds.
  doc::ParaList pair = p < paragraphs.size() ? paragraphs[p] : doc::ParaList{};
  // Holds for every line of a list item, not just its first. With a list indent of 24, level 1
  // gives (1 + 1) * 24 = 48, or 24 when the list hangs.
  if (pair.list != doc::ListStyle::None) return (double(pair.indent) + 1) * list_indent - hanging_offset;
  if (!first_line) return 0;
  // The paragraph indent needs the text aligned to the side where its direction starts; centred
  // and justified paragraphs get none.
  bool applies = (align == doc::TextAlignH::Left && !rtl) || (align == doc::TextAlignH::Right && rtl);
  return applies ? paragraph_indent : 0;
}

IndentRules indent_rules(const doc::TextData& text, std::span<const doc::ParaList> paragraphs, double list_indent) {
  IndentRules r;
  r.paragraphs = paragraphs;
  r.list_indent = list_indent;
  r.hanging_offset = text.hanging_list ? list_indent : 0;
  // NaN would pass through clamp unchanged, so it becomes 0 first, as does infinity; -5 gives 0
  // and 20000 gives 10000.
  r.paragraph_indent = std::clamp(finite_or_zero(text.paragraph_indent), 0.0, 10000.0);
  r.align = text.align_h;
  bool left_or_justified = text.align_h == doc::TextAlignH::Left || text.align_h == doc::TextAlignH::Justified;
  bool right_or_justified = text.align_h == doc::TextAlignH::Right || text.align_h == doc::TextAlignH::Justified;
  // Punctuation may hang at an edge the lines are flush with: left-aligned text at the start,
  // right-aligned at the end, justified at both, centred at neither.
  r.hang_start_allowed = text.hanging_punctuation && left_or_justified;
  r.hang_end_allowed = text.hanging_punctuation && right_or_justified;
  return r;
}

std::vector<LineBreak> break_lines(std::span<const BreakGlyph> glyphs, const IndentRules& rules,
                                   std::optional<double> wrap_width) {
  return break_lines(glyphs.size(), [&](std::size_t i) { return glyphs[i]; }, rules, wrap_width);
}

}  // namespace sketvane::text
