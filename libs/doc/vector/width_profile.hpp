#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

namespace sketvane::doc {

// One point of a variable-width stroke.
struct WidthPoint {
  // Position along the path, 0..1.
  double t = 0;
  // Total width there as a multiple of the stroke weight, 0..1000.
  double scale = 1;
  // How the width is shared, -1..1: the left side gets scale * (1 - bias), the
  // right side scale * (1 + bias); 0 is symmetric.
  double bias = 0;

  friend bool operator==(const WidthPoint&, const WidthPoint&) = default;
};

enum class WidthPreset : std::uint8_t { Uniform, Wedge, Taper, Eye, Rounded, Pinch };

// The name used in command arguments, e.g. "taper".
std::string_view width_preset_name(WidthPreset preset);
// The name shown in the interface, e.g. "Taper both ends".
std::string_view width_preset_label(WidthPreset preset);

// Reads a preset name or label in any case, ignoring everything but ASCII
// letters and digits; "bulge" names the eye.
std::optional<WidthPreset> parse_width_preset(std::string_view text);

// Which side of a variable-width stroke a command names: "left" or "right" in
// any ASCII case. The value is true for the right side.
std::optional<bool> side_from_name(std::string_view text);

// How a stroke's width varies along its path. Points stay in ascending order
// of t.
struct WidthProfile {
  std::vector<WidthPoint> points{};

  // Drops points whose t or scale is not finite, clamps t to 0..1, scale to
  // 0..1000 and bias to -1..1 (not finite: 0), keeps the first 64 and sorts
  // them by t, equal positions keeping their order.
  static std::vector<WidthPoint> normalized_points(std::span<const WidthPoint> points);
  // The points of a preset, normalised; none for uniform.
  static std::optional<std::vector<WidthPoint>> preset(WidthPreset preset);
  // (0, 1, 0) and (1, 1, 0): where width editing starts from.
  static std::vector<WidthPoint> default_points();

  // The preset whose points equal these exactly (never uniform).
  std::optional<WidthPreset> matching_preset() const;
  // The (left, right) widths at t, as multiples of the stroke weight.
  std::pair<double, double> width_at(double t) const;
  // Inserts a symmetric point after every point at or before t; returns its
  // index.
  std::size_t insert_point(double t, double scale);
  // Inserts a point at t that keeps the current widths there; returns its
  // index.
  std::size_t split_at(double t);
  // Sets one side's width of a point, keeping the other side's; false when
  // the index does not exist.
  bool set_width(std::size_t index, bool right, double width);
  // Moves a point between its neighbours and/or sets its (symmetric) scale;
  // false when the index does not exist.
  bool update_point(std::size_t index, bool set_t, double t, bool set_scale, double scale);

  friend bool operator==(const WidthProfile&, const WidthProfile&) = default;
};

}  // namespace sketvane::doc
