/*
 * Reads the bytes two at a time, joins surrogate pairs and appends each character as UTF-8.
 */
#include "base/utf16.hpp"

#include "base/utf8.hpp"

namespace sketvane::base::utf16 {

std::string big_endian_to_utf8(std::span<const std::uint8_t> bytes) {
  std::string out;
  out.reserve(bytes.size());
  const auto unit = [&](std::size_t at) { return char32_t{bytes[at]} << 8 | char32_t{bytes[at + 1]}; };
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    const char32_t u = unit(i);
    if (u >= 0xD800 && u <= 0xDBFF && i + 3 < bytes.size()) {
      const char32_t low = unit(i + 2);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
        utf8::append(out, 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
        i += 2;
        continue;
      }
    }
    // Only the lone surrogate is consumed; the unit after it is read in its own turn.
    utf8::append(out, u >= 0xD800 && u <= 0xDFFF ? char32_t{0xFFFD} : u);
  }
  return out;
}

}  // namespace sketvane::base::utf16
