/*
 * Converts colours to hue, saturation and brightness or lightness, and keeps the picker's last
 * values in widget memory beside the packed colour they belong to. Hues are in degrees from 0 up
 * to 360, and the other parts are fractions.
 */
#include "ui/colorpicker/color_models.hpp"

#include <algorithm>
#include <cmath>

namespace sketvane::ui {

namespace {

// The 32-bit float epsilon: channels this close count as the largest.
constexpr float kSame = 1.1920929e-7f;

struct Extremes {
  float max = 0, min = 0;
};
Extremes extremes(const doc::Color& c) {
  return {std::max({c.r, c.g, c.b}), std::min({c.r, c.g, c.b})};
}

}  // namespace

float hue_of(const doc::Color& c) {
  const auto [max, min] = extremes(c);
  const float delta = max - min;
  // Greys have no hue and get 0; written this way, the test also catches a NaN difference.
  if (!(delta > 0)) return 0;
  float h = 0;
  if (std::fabs(max - c.r) < kSame) {
    h = std::fmod((c.g - c.b) / delta, 6.0f);
  } else if (std::fabs(max - c.g) < kSame) {
    h = (c.b - c.r) / delta + 2;
  } else {
    h = (c.r - c.g) / delta + 4;
  }
  float hue = std::fmod(h * 60.0f, 360.0f);
  // Magenta (1, 0, 1) gives (0 - 1) / 1 = -1, so -60 degrees, which becomes 300.
  if (hue < 0) hue += 360.0f;
  return std::isfinite(hue) ? hue : 0.0f;
}

Hsb hsb_of(const doc::Color& c) {
  const auto [max, min] = extremes(c);
  return {hue_of(c), max > 0 ? (max - min) / max : 0.0f, max};
}

Hsl hsl_of(const doc::Color& c) {
  const auto [max, min] = extremes(c);
  const float delta = max - min;
  const float lightness = (max + min) / 2;
  float saturation = 0;
  if (delta != 0) {
    // The lower bound keeps the divisor from reaching zero at lightness 0 or 1.
    saturation = std::min(delta / std::max(1 - std::fabs(2 * lightness - 1), 0.000001f), 1.0f);
    if (!std::isfinite(saturation)) saturation = 0;
  }
  return {hue_of(c), saturation, lightness};
}

Hsb remembered_hsb(const WidgetMemory& memory, const doc::Color& colour) {
  const std::optional<HsbState> state = memory.get<HsbState>(widget_id(kHsbStateId));
  // The stored values count only while the colour is still the one they were saved with; a change
  // from elsewhere falls back to conversion.
  if (state && state->key == colour.packed_rgba8()) return state->hsb;
  return hsb_of(colour);
}

void remember_hsb(WidgetMemory& memory, const Hsb& hsb, const doc::Color& colour) {
  memory.store(widget_id(kHsbStateId), HsbState{hsb, colour.packed_rgba8()});
}

float hue_from_strip(float value) {
  const float h = value * 360.0f;
  // Stops short of 360, which is the same hue as 0, so the strip's two ends stay distinct.
  return std::isnan(h) ? 0.0f : std::clamp(h, 0.0f, 359.9f);
}

double wrap_hue(double degrees) {
  double h = std::fmod(degrees, 360.0);
  // std::fmod keeps the sign of its input: -30 stays -30 and becomes 330 here.
  if (h < 0) h += 360.0;
  return std::isfinite(h) ? h : 0.0;
}

}  // namespace sketvane::ui
