#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace sketvane::doc {

// A colour in the document's colour profile: four components in 0..1, not
// premultiplied. The record does not enforce the range; the constructors below
// keep it, and every output form clamps.
struct Color {
  float r = 0;
  float g = 0;
  float b = 0;
  float a = 0;

  // Each component: not finite gives 0, otherwise clamped to 0..1.
  static Color clamped(float r, float g, float b, float a);
  // Hex, rgb()/rgba(), hsl()/hsla() or one of the colour names; none when the
  // text is not a colour.
  static std::optional<Color> parse(std::string_view text);
  // 1, 2, 3, 4, 6 or 8 hexadecimal digits after any number of leading '#'.
  static std::optional<Color> from_hex(std::string_view text);

  // "#RRGGBB" when the alpha byte is 255, else "#RRGGBBAA"; upper case.
  std::string to_hex() const;
  // "RRGGBB" without '#' and without alpha.
  std::string to_hex_rgb() const;
  // The six-digit hex form when a >= 0.999, else "rgba(R, G, B, A.AA)".
  std::string to_css() const;
  // Red in bits 0-7, green 8-15, blue 16-23, alpha 24-31.
  std::uint32_t packed_rgba8() const;

  // Floats compare as numbers: a NaN never equals, 0 equals -0.
  friend bool operator==(const Color&, const Color&) = default;
};

// The 8-bit channel of a component: not finite gives 0, otherwise clamped to
// 0..1, times 255, rounded half away from zero.
std::uint8_t channel_byte(float component);

// Not finite gives 0, otherwise clamped to 0..1.
float clamp_unit(float value);

// Hue in degrees, saturation and lightness as fractions; alpha 1.
Color hsl_to_rgb(float hue, float saturation, float lightness);
// Hue in degrees, saturation and value as fractions; alpha 1.
Color hsv_to_rgb(float hue, float saturation, float value);

// The colour space that a document's colours are stored in.
enum class ColorProfile : std::uint8_t { Srgb = 0, DisplayP3 = 1 };

}  // namespace sketvane::doc
