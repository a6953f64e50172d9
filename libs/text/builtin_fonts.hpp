#pragma once

// The fonts compiled into the program, so that text renders the same on
// every machine. Each row is a complete TrueType file of its family and style.

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace sketvane::text {

struct BuiltinFont {
  std::string_view family;
  std::string_view style;
  std::span<const std::uint8_t> data;
};

inline constexpr std::size_t kBuiltinFontCount = 57;
inline constexpr std::size_t kBuiltinFamilyCount = 21;

// The rows in table order: the font database's faces start in this order, so
// row 0 (Inter Regular) is its first face.
std::span<const BuiltinFont> builtin_fonts();

}  // namespace sketvane::text
