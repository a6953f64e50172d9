#pragma once

// The JSON form of a blend mode: its name as a string.

#include "base/json/typed.hpp"
#include "doc/paint/blend.hpp"

namespace sketvane::doc {

constexpr auto json_describe(base::json::Tag<BlendMode>) {
  return base::json::enumeration<BlendMode>(
      "BlendMode", "passThrough", "normal", "darken", "multiply", "plusDarker", "colorBurn", "lighten", "screen",
      "plusLighter", "colorDodge", "overlay", "softLight", "hardLight", "difference", "exclusion", "hue",
      "saturation", "color", "luminosity");
}

}  // namespace sketvane::doc
