#pragma once

// Hue, saturation, brightness and lightness of a colour as the colour
// picker shows and edits them, and the hue/saturation/brightness it
// remembers between frames so that a hue survives black, white and grey.

#include <cstdint>
#include <optional>

#include "doc/paint/color.hpp"
#include "ui/widget_memory.hpp"

namespace sketvane::ui {

// Hue in degrees (0 to below 360), the other two in 0..1.
struct Hsb {
  float hue = 0, saturation = 0, brightness = 0;
  friend bool operator==(const Hsb&, const Hsb&) = default;
};
struct Hsl {
  float hue = 0, saturation = 0, lightness = 0;
  friend bool operator==(const Hsl&, const Hsl&) = default;
};

// The hue of red, green and blue in degrees; 0 for a grey.
float hue_of(const doc::Color& colour);
Hsb hsb_of(const doc::Color& colour);
Hsl hsl_of(const doc::Color& colour);

// The picker's remembered values and the RGBA8 packing of the colour they
// were taken from; used only while that colour is still the current one.
struct HsbState {
  Hsb hsb;
  std::uint32_t key = 0;
};

inline constexpr std::string_view kHsbStateId = "cp_hsb";

// The remembered values when their key is the colour's, else computed.
Hsb remembered_hsb(const WidgetMemory& memory, const doc::Color& colour);
void remember_hsb(WidgetMemory& memory, const Hsb& hsb, const doc::Color& colour);

// A hue strip's value (0..1) as degrees: 0 to 359.9, so that the right end
// stays apart from red at 0.
float hue_from_strip(float value);

// A typed hue: modulo 360, never negative.
double wrap_hue(double degrees);

}  // namespace sketvane::ui
