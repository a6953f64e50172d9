/*
 * Ties each blend mode to its JSON name through one list of names, and instantiates here the codec
 * that the header declares extern, so that other sources link to it.
 */
#include "doc/paint/blend_json.hpp"

#include "base/json/typed.hpp"

namespace sketvane::doc {

constexpr auto json_describe(base::json::Tag<BlendMode>) {
  return base::json::enumeration<BlendMode>(
      "BlendMode", "passThrough", "normal", "darken", "multiply", "plusDarker", "colorBurn", "lighten", "screen",
      "plusLighter", "colorDodge", "overlay", "softLight", "hardLight", "difference", "exclusion", "hue",
      "saturation", "color", "luminosity");
}

}  // namespace sketvane::doc

namespace sketvane::base::json {

template struct EnumCodec<doc::BlendMode>;

}  // namespace sketvane::base::json
