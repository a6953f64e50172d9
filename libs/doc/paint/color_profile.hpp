#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "doc/paint/color.hpp"

namespace sketvane::doc {

// A 3x3 matrix of 64-bit floats, row by row.
using Matrix3 = std::array<std::array<double, 3>, 3>;

// "srgb", "p3" or "displayp3" after removing spaces, hyphens and underscores
// and lowering ASCII letters.
std::optional<ColorProfile> parse_color_profile(std::string_view text);

// The matrix from the profile's linear RGB to CIE XYZ; rows X, Y, Z.
Matrix3 profile_to_xyz(ColorProfile profile);

// Maps linear RGB of one profile to linear RGB of another. Only exists
// between two different profiles; every operation treats an absent
// conversion as the identity.
struct ColorConversion {
  Matrix3 matrix{};

  static Color convert_color(const std::optional<ColorConversion>& conversion, Color color);
  // Whether the converted colour leaves the destination gamut by more than
  // 2/255 in encoded form.
  static bool out_of_gamut(const std::optional<ColorConversion>& conversion, Color color);
  // Converts premultiplied 8-bit RGBA pixels in place; a trailing partial
  // pixel is left as it is.
  static void convert_pixels(const std::optional<ColorConversion>& conversion,
                             std::span<std::uint8_t> pixels);

  friend bool operator==(const ColorConversion&, const ColorConversion&) = default;
};

// None when `from` equals `to`.
std::optional<ColorConversion> profile_conversion(ColorProfile from, ColorProfile to);

// One byte per whole pixel: 1 where the converted pixel leaves the
// destination gamut, 0 elsewhere.
std::vector<std::uint8_t> gamut_mask(const std::optional<ColorConversion>& conversion,
                                     std::span<const std::uint8_t> pixels);

}  // namespace sketvane::doc
