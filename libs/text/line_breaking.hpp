#pragma once

// Line breaking: a six-class character classification and a greedy breaker.
// Opening brackets and quotes stay with what follows, closing punctuation and
// small kana with what precedes, ideographic text breaks between any two
// characters, and other text only after spaces, hyphens and slashes. Thai and
// other scripts without spaces therefore break only at spaces (or, when a
// word overflows, before the glyph that overflows); Hangul syllables break
// between syllables.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "doc/text/text.hpp"

namespace sketvane::text {

enum class BreakClass : std::uint8_t { Space, Ideographic, Opening, Closing, BreakAfter, Other };

BreakClass break_class(char32_t ch);

// Punctuation that may overhang the start or the end of a line when the
// text asks for hanging punctuation.
bool is_hanging_opening(char32_t ch);
bool is_hanging_closing(char32_t ch);

// What the breaker needs of one shaped glyph, in logical order.
struct BreakGlyph {
  char32_t ch = 0;
  double advance = 0;
  double letter_spacing = 0;  // the part of `advance` that is letter spacing
  bool rtl_paragraph = false;
};

// One line: glyphs [first, end), whether it ends a paragraph (at a newline or
// as the last line), and its paragraph counted by newlines from 0.
struct LineBreak {
  std::uint64_t first = 0;
  std::uint64_t end = 0;
  bool ends_paragraph = false;
  std::uint64_t paragraph = 0;
};

// The inputs from the text record that indent lines and let punctuation hang.
struct IndentRules {
  std::span<const doc::ParaList> paragraphs;  // one per paragraph
  double list_indent = 0;                     // E
  double hanging_offset = 0;                  // Hl
  double paragraph_indent = 0;                // P, already clamped
  doc::TextAlignH align = doc::TextAlignH::Left;
  bool hang_start_allowed = false;
  bool hang_end_allowed = false;

  // The start indent of a line of paragraph p; `rtl` is the paragraph's direction.
  double start_indent(std::uint64_t p, bool first_line, bool rtl) const;
};

// Builds the rules from the text record, the paragraph pairs and the list indent.
IndentRules indent_rules(const doc::TextData& text, std::span<const doc::ParaList> paragraphs,
                         double list_indent);

// Greedy breaking; `wrap_width` absent means lines end only at newlines.
std::vector<LineBreak> break_lines(std::span<const BreakGlyph> glyphs, const IndentRules& rules,
                                   std::optional<double> wrap_width);

// The same over n glyphs read through g(i) -> BreakGlyph, so that a long
// text's glyphs are not copied into a list of their own to be broken.
template <class GlyphAt>
std::vector<LineBreak> break_lines(std::size_t n, GlyphAt&& g, const IndentRules& rules,
                                   std::optional<double> wrap_width) {
  std::vector<LineBreak> lines;
  const bool wrap = wrap_width.has_value();
  const double width = wrap ? *wrap_width : 0;
  std::size_t s = 0;
  std::uint64_t p = 0;
  bool first_line = true;
  while (true) {
    double w = 0;
    std::optional<std::size_t> opportunity;
    std::size_t i = s;
    bool restarted = false;
    while (i < n) {
      const BreakGlyph cur = g(i);
      if (cur.ch == U'\n') {
        lines.push_back({s, i + 1, true, p});
        ++p;
        s = i + 1;
        first_line = true;
        restarted = true;
        break;
      }
      double indent = rules.start_indent(p, first_line, cur.rtl_paragraph);
      double hang_start = rules.hang_start_allowed && !cur.rtl_paragraph && is_hanging_opening(g(s).ch) ? g(s).advance : 0;
      double hang_end = rules.hang_end_allowed && !cur.rtl_paragraph && is_hanging_closing(cur.ch) ? cur.advance : 0;
      w += cur.advance;
      if (wrap && w - cur.letter_spacing > width - indent + hang_start + hang_end + 0.000001 && i > s &&
          break_class(cur.ch) != BreakClass::Space) {
        std::size_t end = opportunity && *opportunity >= s ? *opportunity + 1 : i;
        lines.push_back({s, end, false, p});
        s = end;
        first_line = false;
        restarted = true;
        break;
      }
      if (i + 1 < n) {
        BreakClass c = break_class(cur.ch);
        BreakClass d = break_class(g(i + 1).ch);
        if (d != BreakClass::Space && d != BreakClass::Closing && c != BreakClass::Opening &&
            (c == BreakClass::Space || c == BreakClass::Ideographic || c == BreakClass::BreakAfter ||
             d == BreakClass::Ideographic)) {
          opportunity = i;
        }
      }
      ++i;
    }
    if (!restarted) break;
  }
  if (s < n || lines.empty() || lines.back().ends_paragraph) lines.push_back({s, n, true, p});
  return lines;
}

}  // namespace sketvane::text
