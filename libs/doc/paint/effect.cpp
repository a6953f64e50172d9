#include "doc/paint/effect.hpp"

#include <algorithm>
#include <cmath>
#include <string>

namespace sketvane::doc {

// Defaulted here rather than in the header, so that the walk over the
// effect kinds is compiled once, not in every file that compares effects.
bool operator==(const Effect&, const Effect&) = default;

namespace {

// Lower-cases ASCII letters and removes spaces, hyphens and underscores.
std::string effect_key(std::string_view name) {
  std::string key;
  for (char c : name) {
    if (c == ' ' || c == '-' || c == '_') continue;
    key.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
  }
  return key;
}

double clamp_or_default(double value, double lo, double hi, double fallback) {
  if (!std::isfinite(value)) return fallback;
  return std::clamp(value, lo, hi);
}

}  // namespace

std::optional<Effect> default_effect_named(std::string_view name) {
  const std::string key = effect_key(name);
  if (key == "dropshadow") return Effect{DropShadow{}};
  if (key == "innershadow") return Effect{InnerShadow{}};
  if (key == "layerblur" || key == "blur") return Effect{LayerBlur{}};
  if (key == "backgroundblur") return Effect{BackgroundBlur{}};
  if (key == "noise") return Effect{Noise{}};
  if (key == "texture") return Effect{Texture{}};
  if (key == "glass") return Effect{Glass{}};
  return std::nullopt;
}

Glass Glass::sanitized() const {
  const Glass defaults;
  Glass out;
  out.light_angle = clamp_or_default(light_angle, -3600, 3600, defaults.light_angle);
  out.light_intensity = clamp_or_default(light_intensity, 0, 1, defaults.light_intensity);
  out.refraction = clamp_or_default(refraction, 0, 1, defaults.refraction);
  out.depth = clamp_or_default(depth, 1, 1000, defaults.depth);
  out.dispersion = clamp_or_default(dispersion, 0, 1, defaults.dispersion);
  out.frost = clamp_or_default(frost, 0, 1000, defaults.frost);
  out.splay = clamp_or_default(splay, 0, 1, defaults.splay);
  return out;
}

}  // namespace sketvane::doc
