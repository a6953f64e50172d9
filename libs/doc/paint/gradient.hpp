#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "doc/paint/color.hpp"
#include "geom/point.hpp"

namespace sketvane::doc {

// One stop of a gradient.
struct ColorStop {
  // Place along the gradient, 0..1.
  float position = 0;
  Color color{};

  friend bool operator==(const ColorStop&, const ColorStop&) = default;
};

enum class GradientKind : std::uint8_t { Linear, Radial, Angular, Diamond };

// A gradient paint. The three handles lie in the layer's unit square.
struct Gradient {
  GradientKind kind = GradientKind::Linear;
  // In the order the user made them; not kept sorted.
  std::vector<ColorStop> stops{};
  // Start of the gradient axis.
  geom::Point from{};
  // End of the gradient axis.
  geom::Point to{};
  // The third handle: its distance from `from` is the second radius of radial
  // and diamond gradients.
  geom::Point width{};

  // The stops with a finite position, clamped to 0..1 (position and colour)
  // and stably sorted by position; one opaque black stop at 0 when none is
  // left. Never empty.
  std::vector<ColorStop> sorted_stops() const;
  // The colour at t (clamped to 0..1), interpolated straight between the
  // neighbouring sorted stops in the stored colour space.
  Color color_at(float t) const;

  friend bool operator==(const Gradient&, const Gradient&) = default;
};

// The adjustments of an image paint; each value is 0 when neutral.
struct ImageFilters {
  float exposure = 0;
  float contrast = 0;
  float saturation = 0;
  float temperature = 0;
  float tint = 0;
  float highlights = 0;
  float shadows = 0;

  // All seven exactly 0 (a NaN is not).
  bool is_neutral() const;
  // A named preset by its name or label, in any case, ignoring everything but
  // letters and digits.
  static std::optional<ImageFilters> preset(std::string_view name);

  friend bool operator==(const ImageFilters&, const ImageFilters&) = default;
};

}  // namespace sketvane::doc
