#pragma once

// Numbers and colours as dev mode writes them: the number text of inspect
// rows and colour channels, and a colour in one of the five text formats a
// developer picks from (hex, rgb, css, hsl, hsb). Pure functions.
//
// This `ColorFormat` is the engine's, read by name from command arguments;
// the colour picker's field model (`ui::ColorFormat`) lists its formats in
// another order, so the two never convert into each other by index.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "doc/paint/color.hpp"

namespace sketvane::engine {

enum class ColorFormat : std::uint8_t { Hex, Rgb, Css, Hsl, Hsb };

// "hex", "rgb", "css", "hsl", "hsb".
std::string_view color_format_name(ColorFormat format);

// The format a name selects: trimmed, ASCII letter case ignored. None for
// any other text ("rgba", "").
std::optional<ColorFormat> parse_color_format(std::string_view text);

// A number rounded to two decimals: x × 100 in binary floating point,
// rounded half away from zero, divided by 100, written with two decimals
// and stripped of trailing zeros and point. So 2.675 gives "2.68" (its
// double is a hair below, but × 100 lands on 267.5), 1.005 gives "1", and
// −0.001 gives "0" (never "-0"). A value that is not finite gives "0".
// `doc::display_number` rounds alike but writes "inf" and "NaN".
std::string format_number(double x);

// A number rounded to the nearest whole number, halves away from zero,
// written without fraction (−0 as 0): the percent and degree figures of
// colour and paint texts. A value that is not finite gives "0".
std::string whole_number_text(double x);

// The colour as text in the format:
//   hex  "#FF0000", "#FF0000 · 50%"
//   rgb  "255, 0, 0", "255, 0, 0 · 50%"
//   css  "rgb(255, 0, 0)", "rgba(255, 0, 0, 0.5)"
//   hsl  "0, 100%, 50%", hsb "0, 100%, 100%", with the alpha suffix as hex
// Channels become bytes clamped to 0..1 and rounded (not finite gives 0);
// hsl and hsb are computed from the float channels. The " · " suffix (a
// middle dot between blanks) and the percent of the alpha follow when the
// alpha is below 0.999; a NaN alpha has none.
std::string format_color(ColorFormat format, const doc::Color& color);

}  // namespace sketvane::engine
