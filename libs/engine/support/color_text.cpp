/*
 * Turns numbers and colours into the text that dev mode shows. `format_color` writes hex, rgb and
 * css from bytes, but takes hue, saturation, lightness and brightness from the float channels, so
 * no byte rounding enters them. Its figures pass through `whole_number_text` or `format_number`,
 * which share the same treatment of "-0" and of values that are not finite.
 */
#include "engine/support/color_text.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include <fmt/format.h>

#include "base/utf8.hpp"
#include "doc/values/char_scan.hpp"

namespace sketvane::engine {

namespace {

// Indexed by the value of `ColorFormat`, and cast back to it when parsing, so the order must stay
// that of the enum and a new format needs its name at the same index.
constexpr std::array<std::string_view, 5> kFormatNames{"hex", "rgb", "css", "hsl", "hsb"};

// The alpha below which a colour's text says its opacity.
constexpr float kOpaqueAlpha = 0.999f;
// Channels closer than this to the largest one count as the largest: the
// spacing of 32-bit floats at 1.
constexpr float kChannelEpsilon = 1.1920929e-7f;

// A negative value that rounds to zero keeps its sign when formatted: −0.4 becomes −0.0 and then
// "-0".
std::string without_negative_zero(std::string text) {
  if (text == "-0") return "0";
  return text;
}

std::string alpha_suffix(float alpha) {
  // Negated so that a NaN alpha, for which every comparison is false, also ends here.
  if (!(alpha < kOpaqueAlpha)) return {};
  return " · " + whole_number_text(static_cast<double>(alpha) * 100) + "%";
}

std::string percent(float value) {
  if (!std::isfinite(value)) value = 0;
  return whole_number_text(value) + "%";
}

// The hue of the float channels in degrees, 0 ≤ h < 360 before rounding.
float hue_of(float r, float g, float b, float max, float d) {
  // Grey has no hue and would divide by zero below; a NaN difference leaves here too.
  if (!(d > 0)) return 0;
  float h = 0;
  // The largest channel picks the sector, red before green on a tie. For (0.2, 0.4, 0.6) blue
  // leads and d is 0.4: (0.2 − 0.4) / 0.4 + 4 = 3.5, times 60 is 210.
  if (std::fabs(max - r) < kChannelEpsilon) {
    h = std::fmod((g - b) / d, 6.0f);
  } else if (std::fabs(max - g) < kChannelEpsilon) {
    h = (b - r) / d + 2;
  } else {
    h = (r - g) / d + 4;
  }
  h = std::fmod(h * 60, 360.0f);
  // `fmod` keeps the sign of its first operand, so −60 is still −60 here and becomes 300.
  if (h < 0) h += 360;
  return std::isfinite(h) ? h : 0;
}

}  // namespace

std::string_view color_format_name(ColorFormat format) { return kFormatNames[static_cast<std::size_t>(format)]; }

std::optional<ColorFormat> parse_color_format(std::string_view text) {
  const std::string lowered = doc::ascii_lower(base::utf8::trim_white_space(text));
  for (std::size_t i = 0; i < kFormatNames.size(); ++i)
    if (lowered == kFormatNames[i]) return static_cast<ColorFormat>(i);
  return std::nullopt;
}

std::string format_number(double x) {
  if (!std::isfinite(x)) return "0";
  const double scaled = x * 100;
  // Only a value near the top of the float range overflows when scaled;
  // such a value is whole already.
  const double rounded = std::isfinite(scaled) ? std::round(scaled) / 100 : x;
  // Two decimals guarantee a point, which stops the stripping: "100.00" shrinks to "100." and then
  // "100", not "1".
  std::string text = fmt::format("{:.2f}", rounded);
  while (text.back() == '0') text.pop_back();
  if (text.back() == '.') text.pop_back();
  return without_negative_zero(std::move(text));
}

std::string whole_number_text(double x) {
  if (!std::isfinite(x)) return "0";
  return without_negative_zero(fmt::format("{:.0f}", std::round(x)));
}

std::string format_color(ColorFormat format, const doc::Color& color) {
  const unsigned r = doc::channel_byte(color.r);
  const unsigned g = doc::channel_byte(color.g);
  const unsigned b = doc::channel_byte(color.b);
  switch (format) {
    case ColorFormat::Hex:
      return fmt::format("#{:02X}{:02X}{:02X}", r, g, b) + alpha_suffix(color.a);
    case ColorFormat::Rgb:
      return fmt::format("{}, {}, {}", r, g, b) + alpha_suffix(color.a);
    case ColorFormat::Css:
      if (color.a < kOpaqueAlpha) return fmt::format("rgba({}, {}, {}, {})", r, g, b, format_number(color.a));
      return fmt::format("rgb({}, {}, {})", r, g, b);
    case ColorFormat::Hsl:
    case ColorFormat::Hsb:
      break;
  }
  const float max = std::max({color.r, color.g, color.b});
  const float min = std::min({color.r, color.g, color.b});
  const float d = max - min;
  const std::string hue = whole_number_text(hue_of(color.r, color.g, color.b, max, d));
  if (format == ColorFormat::Hsb) {
    const float saturation = max > 0 ? d / max * 100 : 0;
    return hue + ", " + percent(saturation) + ", " + percent(max * 100) + alpha_suffix(color.a);
  }
  const float lightness = (max + min) / 2;
  float saturation = 0;
  // The lower bound keeps the divisor above zero and the cap holds channels outside 0..1 to 100%.
  // For (0.2, 0.4, 0.6) the lightness is 0.4, so 0.4 / (1 − 0.2) gives 50%.
  if (d > 0) saturation = std::min(d / std::max(1 - std::fabs(2 * lightness - 1), 0.000001f), 1.0f) * 100;
  return hue + ", " + percent(saturation) + ", " + percent(lightness * 100) + alpha_suffix(color.a);
}

}  // namespace sketvane::engine
