#pragma once

// The colour picker's value row: the current colour read and typed as hex,
// RGB, HSL, HSB or CSS text, chosen in a small drop-down whose choice is
// kept while the program runs. The row applies nothing: it hands a new
// colour back to the popup. Also the "Outside sRGB" warning row.

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

#include "doc/paint/color.hpp"
#include "ui/theme.hpp"
#include "ui/widget_memory.hpp"

namespace sketvane::ui {

enum class ColorFormat : std::uint8_t { Hex = 0, Rgb = 1, Hsl = 2, Hsb = 3, Css = 4 };
inline constexpr std::array<std::string_view, 5> kColorFormatNames{"Hex", "RGB", "HSL", "HSB", "CSS"};
inline constexpr std::string_view kColorFormatId = "cp_model";

// The stored choice: absent gives hex, anything past the last gives CSS.
ColorFormat stored_color_format(const WidgetMemory& memory);

// A colour the row hands back; `live` while one of its fields is dragged.
struct EnteredColor {
  doc::Color colour;
  bool live = false;
  friend bool operator==(const EnteredColor&, const EnteredColor&) = default;
};

// ---- what typed or scrubbed values mean

// The six hex digits shown: red, green, blue, no "#".
std::string shown_hex(const doc::Color& colour);
// A typed hex text: its red, green and blue; its alpha when below 1, else
// the current alpha. None when it is no hex colour.
std::optional<doc::Color> typed_hex(std::string_view text, const doc::Color& current);
// A typed CSS text (hex, rgb(), hsl(), a colour name), alpha included.
std::optional<doc::Color> typed_css(std::string_view text);

enum class ColorField : std::uint8_t { Red, Green, Blue, Hue, Saturation, Level, Alpha };
// The whole number a field shows: a channel 0..255, a hue in degrees,
// saturation and lightness (HSL) or brightness (HSB) in percent, alpha in
// percent.
long shown_channel(const doc::Color& colour, ColorFormat format, ColorField channel);
// The colour after one field took `value` (in the field's unit): the
// value brought into its range (a hue wrapped), the other fields kept.
doc::Color with_channel(const doc::Color& colour, ColorFormat format, ColorField channel, double value);

// ---- the rows

// Draws the row for `current`; at most one new colour per frame.
std::optional<EnteredColor> color_value_row(ColorFormat format, const doc::Color& current);

// The warning row; `tip`, an English text, shows translated while it is
// hovered.
void outside_srgb_row(const UiTokens& tokens, std::string_view tip);

}  // namespace sketvane::ui
