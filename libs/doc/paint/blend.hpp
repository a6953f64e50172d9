#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace sketvane::doc {

// How a paint, effect or layer composites onto what lies below it.
enum class BlendMode : std::uint8_t {
  PassThrough,
  Normal,
  Darken,
  Multiply,
  PlusDarker,
  ColorBurn,
  Lighten,
  Screen,
  PlusLighter,
  ColorDodge,
  Overlay,
  SoftLight,
  HardLight,
  Difference,
  Exclusion,
  Hue,
  Saturation,
  Color,
  Luminosity,
};

inline constexpr int kBlendModeCount = 19;

// The stored name, e.g. "plusDarker".
std::string_view blend_mode_name(BlendMode mode);
// The name shown in the interface, e.g. "Plus darker".
std::string_view blend_mode_label(BlendMode mode);
// The CSS mix-blend-mode keyword, e.g. "plus-darker".
std::string_view blend_mode_css(BlendMode mode);

// Reads a label, a CSS keyword or a stored name in any case, ignoring
// everything but ASCII letters and digits.
std::optional<BlendMode> parse_blend_mode(std::string_view text);

}  // namespace sketvane::doc
