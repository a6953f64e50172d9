/*
 * Changes list style and nesting level for the paragraphs a character range touches. Each
 * operation goes through change_paragraphs, which pads the entries to one per paragraph, edits
 * those in the span, then folds uniform entries back into the text-wide style. An empty entry list
 * thus means that every paragraph follows that style.
 */
#include "engine/props/text_lists.hpp"

#include <algorithm>
#include <cmath>

namespace sketvane::engine::props {
namespace {

using doc::ListStyle;
using doc::ParaList;

// Grows the entries to one per paragraph, never dropping any: entries past
// the last paragraph may come from a file and stay as they were.
void pad_paragraph_entries(doc::TextData& text) {
  const std::size_t count = text.line_count();
  while (text.paragraphs.size() < count) text.paragraphs.push_back(ParaList{text.list, 0});
}

void fold_paragraph_entries(doc::TextData& text) {
  if (text.paragraphs.empty()) return;
  const ListStyle first = text.paragraphs.front().list;
  // Entries past the last paragraph count too, so one that differs prevents folding.
  const bool uniform = std::all_of(text.paragraphs.begin(), text.paragraphs.end(),
                                   [&](const ParaList& p) { return p.indent == 0 && p.list == first; });
  if (!uniform) return;
  text.list = first;
  text.paragraphs.clear();
}

template <class Change>
void change_paragraphs(doc::TextData& text, std::uint64_t start, std::uint64_t end, Change&& change) {
  const auto [first, last] = doc::paragraph_span(text, start, end);
  // Must precede the edit: a folded text has no entries to index.
  pad_paragraph_entries(text);
  if (last < text.paragraphs.size() && first <= last) {
    for (std::size_t i = first; i <= last; ++i) change(text.paragraphs[i]);
  }
  fold_paragraph_entries(text);
}

std::uint8_t capped(std::uint8_t level) { return std::min(level, kMaxListLevel); }

}  // namespace

void set_paragraph_list_style(doc::TextData& text, std::uint64_t start, std::uint64_t end, ListStyle style) {
  change_paragraphs(text, start, end, [&](ParaList& p) {
    p = style == ListStyle::None ? ParaList{ListStyle::None, 0} : ParaList{style, capped(p.indent)};
  });
}

void shift_paragraph_levels(doc::TextData& text, std::uint64_t start, std::uint64_t end, bool deeper) {
  change_paragraphs(text, start, end, [&](ParaList& p) {
    if (p.list == ListStyle::None) {
      p.indent = 0;
    } else if (deeper) {
      // Level 8 stays 8.
      p.indent = p.indent >= kMaxListLevel ? kMaxListLevel : static_cast<std::uint8_t>(p.indent + 1);
    } else if (p.indent == 0) {
      // Moving out from level 0 leaves the list.
      p = ParaList{ListStyle::None, 0};
    } else {
      // A stored level above the limit drops to 8 first; 8 then goes to 7.
      p.indent = p.indent > kMaxListLevel ? kMaxListLevel : static_cast<std::uint8_t>(p.indent - 1);
    }
  });
}

void set_paragraph_levels(doc::TextData& text, std::uint64_t start, std::uint64_t end, double level) {
  // NaN is tested first because clamp would let it through to the integer cast. 2.9 gives 2 and 12
  // gives 8.
  const auto wanted =
      std::isnan(level) ? std::uint8_t{0} : static_cast<std::uint8_t>(std::trunc(std::clamp(level, 0.0, 8.0)));
  change_paragraphs(text, start, end,
                    [&](ParaList& p) { p.indent = p.list == ListStyle::None ? std::uint8_t{0} : wanted; });
}

}  // namespace sketvane::engine::props
