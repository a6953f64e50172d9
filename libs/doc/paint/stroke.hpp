#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "doc/vector/width_profile.hpp"

namespace sketvane::doc {

enum class StrokeAlign : std::uint8_t { Inside, Center, Outside };

enum class StrokeCap : std::uint8_t {
  None,
  Round,
  Square,
  LineArrow,
  TriangleArrow,
  ReversedTriangle,
  CircleFilled,
  DiamondFilled,
};

enum class StrokeJoin : std::uint8_t { Miter, Bevel, Round };

// A brush that draws a stroke with stamps.
struct Brush {
  // The name of the built-in brush preset.
  std::string preset{};
  // Distance between stamps.
  double spacing = 1.5;
  double size_jitter = 0;
  double rotation_jitter = 0;
  // Random sideways offset of stamps.
  double scatter = 0;
  std::uint32_t seed = 0;

  // Every field brought into its range; strokes are drawn from this.
  Brush sanitized() const;
  // How many stroke widths a brush stroke can cover.
  double reach() const;

  friend bool operator==(const Brush&, const Brush&) = default;
};

// The properties that all strokes of a layer share.
struct StrokeProps {
  double weight = 1;
  StrokeAlign align = StrokeAlign::Inside;
  // Top, right, bottom, left: per-side weights of a box-shaped layer in place
  // of `weight`.
  std::optional<std::array<double, 4>> sides{};
  StrokeCap cap_start = StrokeCap::None;
  StrokeCap cap_end = StrokeCap::None;
  StrokeJoin join = StrokeJoin::Miter;
  // Ratio above which a miter join is drawn as a bevel.
  double miter_limit = 4;
  // Dash lengths; empty for a solid stroke.
  std::vector<double> dashes{};
  // None is a uniform stroke.
  std::optional<WidthProfile> width_profile{};
  std::optional<Brush> brush{};

  friend bool operator==(const StrokeProps&, const StrokeProps&) = default;
};

// Equality that the node record's comparison calls by name.
inline bool strokes_eq(const StrokeProps& a, const StrokeProps& b) { return a == b; }

}  // namespace sketvane::doc
