#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <variant>

#include "doc/paint/blend.hpp"
#include "doc/paint/color.hpp"
#include "geom/point.hpp"

namespace sketvane::doc {

struct Shadow {
  Color color{0, 0, 0, 0.25f};
  geom::Point offset{0, 4};
  double radius = 4;
  double spread = 0;
  BlendMode blend = BlendMode::Normal;
  // The shadow shows behind the layer too.
  bool show_behind = false;

  friend bool operator==(const Shadow&, const Shadow&) = default;
};

enum class BlurType : std::uint8_t { Uniform, Progressive };

struct Blur {
  // A progressive blur reaches this radius at `end`.
  double radius = 4;
  BlurType blur_type = BlurType::Uniform;
  // A progressive blur's radius at `start`.
  double start_radius = 0;
  // Fractions of the layer's box: top centre to bottom centre by default.
  geom::Point start{0.5, 0};
  geom::Point end{0.5, 1};

  friend bool operator==(const Blur&, const Blur&) = default;
};

enum class NoiseMode : std::uint8_t { Mono, Duo, Multi };

struct Noise {
  NoiseMode mode = NoiseMode::Mono;
  double size = 0.5;
  // A separate vertical grain size; none uses `size`.
  std::optional<double> size_y{};
  double density = 0.5;
  Color color{0, 0, 0, 0.25f};
  Color secondary{1, 1, 1, 0.25f};
  float opacity = 0.25f;
  BlendMode blend = BlendMode::Normal;

  friend bool operator==(const Noise&, const Noise&) = default;
};

struct Texture {
  double size = 0.5;
  // A separate vertical size; none uses `size`.
  std::optional<double> size_y{};
  double radius = 4;
  bool clip_to_shape = false;

  friend bool operator==(const Texture&, const Texture&) = default;
};

struct Glass {
  // Degrees.
  double light_angle = -45;
  double light_intensity = 0.8;
  double refraction = 0.8;
  double depth = 20;
  double dispersion = 0.5;
  // Blur of what lies behind.
  double frost = 4;
  double splay = 0;

  // Every field brought into its range; a value that is not finite takes its
  // default.
  Glass sanitized() const;

  friend bool operator==(const Glass&, const Glass&) = default;
};

// The effect kinds; the two shadows and the two blurs share their settings.
struct DropShadow : Shadow {};
struct InnerShadow : Shadow {};
struct LayerBlur : Blur {};
struct BackgroundBlur : Blur {};

using EffectKind = std::variant<DropShadow, InnerShadow, LayerBlur, BackgroundBlur, Noise, Texture, Glass>;

// A layer effect. A list of effects is applied from entry 0 upwards.
struct Effect {
  EffectKind kind{};
  // A hidden effect stays in the list but is not applied.
  bool visible = true;

  friend bool operator==(const Effect&, const Effect&);
};

// The effect that is added for an effect kind name ("dropShadow",
// "Drop-Shadow", "blur", ...); none for any other name.
std::optional<Effect> default_effect_named(std::string_view name);

}  // namespace sketvane::doc
