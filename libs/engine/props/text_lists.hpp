#pragma once

// The list settings of the paragraphs that a character range touches: their
// list style, one nesting level in or out, or a level by number. Lists
// belong to paragraphs, not to style runs. Levels stay within 0..8; an
// entry outside a list is always at level 0. After each operation, entries
// that all share the first one's style at level 0 fold into the text-wide
// list style.

#include <cstdint>

#include "doc/text/text.hpp"

namespace sketvane::engine::props {

inline constexpr std::uint8_t kMaxListLevel = 8;

void set_paragraph_list_style(doc::TextData& text, std::uint64_t start, std::uint64_t end, doc::ListStyle style);
void shift_paragraph_levels(doc::TextData& text, std::uint64_t start, std::uint64_t end, bool deeper);
// The level is clamped to 0..8 and cut toward zero (NaN gives 0).
void set_paragraph_levels(doc::TextData& text, std::uint64_t start, std::uint64_t end, double level);

}  // namespace sketvane::engine::props
