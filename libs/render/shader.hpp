#pragma once
// What a path is filled with: prepared paints in the box's coordinates.
#include <cstdint>
#include <memory>
#include <variant>
#include <vector>

#include "geom/transform.hpp"
#include "render/pixel_buffer.hpp"

namespace sketvane::render {

// Straight-alpha colour, each channel 0..1.
struct ShaderColor {
  float r = 0;
  float g = 0;
  float b = 0;
  float a = 0;
  friend bool operator==(const ShaderColor&, const ShaderColor&) = default;
};

struct ShaderStop {
  float position = 0;
  ShaderColor color;
  friend bool operator==(const ShaderStop&, const ShaderStop&) = default;
};

struct SolidShader {
  ShaderColor color;
};

// The gradients all pad; `transform` maps gradient space to the box.
// Linear: (0, 0) to (1, 0). Radial: centre (0, 0), radius 1. Angular: around
// (0, 0), the angle from the first axis toward the second over the stops.
struct LinearShader {
  std::vector<ShaderStop> stops;
  geom::Transform transform;
};
struct RadialShader {
  std::vector<ShaderStop> stops;
  geom::Transform transform;
};
struct AngularShader {
  std::vector<ShaderStop> stops;
  geom::Transform transform;
};

enum class Sampling : std::uint8_t { Nearest, Bilinear, Bicubic };

// A picture repeated or padded; `transform` maps its pixels to the box.
struct ImageShader {
  std::shared_ptr<const PixelBuffer> pixmap;
  bool repeat = false;
  Sampling quality = Sampling::Bilinear;
  float opacity = 1;
  geom::Transform transform;
  // The picture holds the pixels of the one `transform` places from its
  // pixel (origin_x, origin_y) on: a part of a larger picture, placed
  // exactly where that one's pixels are.
  std::int32_t origin_x = 0;
  std::int32_t origin_y = 0;
};

using Shader = std::variant<SolidShader, LinearShader, RadialShader, AngularShader, ImageShader>;

}  // namespace sketvane::render
