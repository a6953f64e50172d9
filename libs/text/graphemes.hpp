#pragma once

// Steps over user-perceived characters (extended grapheme clusters): an
// emoji with its modifiers, a letter with its combining marks, CR LF.

#include <cstdint>
#include <string_view>

namespace sketvane::text {

// The nearest grapheme boundary after (`right`) or before the character
// index `s` of the UTF-8 text, whose length in characters is `n`; never
// past 0 or n. Without a usable break iterator it steps one character.
std::uint64_t grapheme_step(std::string_view utf8, std::uint64_t s, std::uint64_t n, bool right);

}  // namespace sketvane::text
