/*
 * Turns a gradient's stored stops into a usable ramp, samples colours from it, and looks up image
 * filter presets by name. Sampling rebuilds the cleaned, sorted list on every call and relies on
 * that list never being empty.
 */
#include "doc/paint/gradient.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "doc/values/char_scan.hpp"

namespace sketvane::doc {

namespace {

// Orders floats by their total order, so -0 sorts before +0.
bool total_less(float p, float q) {
  // For negative floats the mask flips every bit but the sign, so larger magnitudes give smaller
  // integers. -0 becomes -1 and +0 stays 0.
  const auto key = [](float v) {
    std::int32_t bits = 0;
    static_assert(sizeof bits == sizeof v);
    std::memcpy(&bits, &v, sizeof v);
    return bits ^ static_cast<std::int32_t>(static_cast<std::uint32_t>(bits >> 31) >> 1);
  };
  return key(p) < key(q);
}

float lerp_unit(float p, float q, float f) { return clamp_unit(p + (q - p) * f); }

}  // namespace

std::vector<ColorStop> Gradient::sorted_stops() const {
  std::vector<ColorStop> out;
  out.reserve(stops.size());
  for (const ColorStop& stop : stops) {
    // Must come before clamping, which would turn an infinity into a real stop at an end.
    if (!std::isfinite(stop.position)) continue;
    out.push_back(ColorStop{clamp_unit(stop.position),
                            Color::clamped(stop.color.r, stop.color.g, stop.color.b, stop.color.a)});
  }
  std::stable_sort(out.begin(), out.end(),
                   [](const ColorStop& p, const ColorStop& q) { return total_less(p.position, q.position); });
  if (out.empty()) out.push_back(ColorStop{0, Color{0, 0, 0, 1}});
  return out;
}

Color Gradient::color_at(float t) const {
  const std::vector<ColorStop> sorted = sorted_stops();
  // A NaN left in t would fail each comparison below and end at the last stop.
  t = clamp_unit(t);
  if (sorted.size() == 1 || t <= sorted.front().position) return sorted.front().color;
  // t now lies past the first stop, so next is never begin() and next - 1 is valid.
  const auto next = std::find_if(sorted.begin(), sorted.end(),
                                 [t](const ColorStop& stop) { return stop.position >= t; });
  if (next == sorted.end()) return sorted.back().color;
  const ColorStop& i = *next;
  const ColorStop& p = *(next - 1);
  const float gap = i.position - p.position;
  // For t = 0.6 between 0.5 and 1, f is 0.2. A tiny gap takes the later colour.
  const float f = clamp_unit(gap > 0.000001f ? (t - p.position) / gap : 1.0f);
  return Color{lerp_unit(p.color.r, i.color.r, f), lerp_unit(p.color.g, i.color.g, f),
               lerp_unit(p.color.b, i.color.b, f), lerp_unit(p.color.a, i.color.a, f)};
}

bool ImageFilters::is_neutral() const {
  return exposure == 0 && contrast == 0 && saturation == 0 && temperature == 0 && tint == 0 &&
         highlights == 0 && shadows == 0;
}

namespace {

struct FilterPreset {
  std::string_view name;
  std::string_view label;
  ImageFilters filters;
};

const std::array<FilterPreset, 7> filter_presets{{
    {"vivid", "Vivid", {0, 0.2f, 0.45f, 0, 0, -0.1f, 0.1f}},
    {"muted", "Muted", {0, -0.15f, -0.45f, 0, 0, 0, 0}},
    {"warm", "Warm", {0, 0, 0.1f, 0.5f, 0.1f, 0, 0}},
    {"cool", "Cool", {0, 0, 0, -0.5f, -0.05f, 0, 0}},
    {"blackAndWhite", "Black & white", {0, 0.15f, -1, 0, 0, 0, 0}},
    {"fade", "Fade", {0, -0.35f, -0.2f, 0, 0, -0.1f, 0.35f}},
    {"reset", "Reset", {0, 0, 0, 0, 0, 0, 0}},
}};

}  // namespace

std::optional<ImageFilters> ImageFilters::preset(std::string_view name) {
  const std::string key = unicode_alnum_lower(name);
  for (const FilterPreset& preset : filter_presets) {
    // Both are needed: `blackAndWhite` gives "blackandwhite", but "Black & white" gives
    // "blackwhite".
    if (unicode_alnum_lower(preset.name) == key || unicode_alnum_lower(preset.label) == key) {
      return preset.filters;
    }
  }
  return std::nullopt;
}

}  // namespace sketvane::doc
