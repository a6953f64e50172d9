#pragma once

// UTF-16 text read from files (font names, colour profile descriptions)
// into the program's UTF-8.

#include <cstdint>
#include <span>
#include <string>

namespace sketvane::base::utf16 {

// Big-endian UTF-16 bytes as UTF-8: a surrogate pair is one character, a
// lone surrogate U+FFFD, and an odd last byte is left out.
std::string big_endian_to_utf8(std::span<const std::uint8_t> bytes);

}  // namespace sketvane::base::utf16
