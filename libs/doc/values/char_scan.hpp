#pragma once

#include <string>
#include <string_view>

namespace sketvane::doc {

// Small text helpers for the value parsers of this module.

// Removes leading and trailing Unicode white space from UTF-8 text.
std::string_view trim_space(std::string_view text);

// A copy with the ASCII letters A-Z lowered; every other byte unchanged.
std::string ascii_lower(std::string_view text);

// Only the ASCII letters and digits of the text, lowered.
std::string ascii_alnum_lower(std::string_view text);

// Only the Unicode letters and digits of UTF-8 text, lowered by the full
// case mapping. Malformed bytes are dropped.
std::string unicode_alnum_lower(std::string_view text);

}  // namespace sketvane::doc
