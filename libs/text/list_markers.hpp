#pragma once

// List markers: the marker text of every paragraph ("1.", "a.", "i.", bullets)
// with nested counters, and the numbering helpers.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "doc/text/text.hpp"

namespace sketvane::text {

// n as lower-case letters in bijective base 26 (1 "a", 27 "aa"); 0 gives "".
std::string letter_marker(std::uint64_t n);
// Lower-case roman numerals for 1..3999, else the decimal digits of n.
std::string roman_marker(std::uint64_t n);

// One marker text (UTF-8) per paragraph, in order; empty for a paragraph
// that is not a list item. A plain paragraph restarts every count; an item
// restarts the counts of all deeper levels, and a change of list style at a
// level restarts that level.
std::vector<std::string> list_markers(std::span<const doc::ParaList> pairs);

// The (list style, level) of every paragraph: the text's own entry, else
// the text-wide list at level 0.
std::vector<doc::ParaList> paragraph_pairs(const doc::TextData& text);

}  // namespace sketvane::text
