#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "doc/paint/stroke.hpp"
#include "geom/bezier_path.hpp"

namespace sketvane::pathops {

// One built-in brush.
struct BrushPreset {
  std::string_view id;
  std::string_view label;
  // Scattered brushes stamp their tip along the path; the others bend it
  // along the whole subpath.
  bool scattered = false;
};

inline constexpr std::array<BrushPreset, 8> kBrushPresets{{
    {"taper", "Taper", false},
    {"ink", "Ink", false},
    {"ribbon", "Ribbon", false},
    {"bristle", "Bristle", false},
    {"dots", "Dots", true},
    {"stars", "Stars", true},
    {"confetti", "Confetti", true},
    {"leaves", "Leaves", true},
}};

// The preset whose id equals the name exactly (case-sensitive).
std::optional<BrushPreset> brush_preset_by_name(std::string_view name);

// The tip of a preset in unit coordinates: for stretched presets x runs 0..1
// along the subpath and y across it in stroke widths; scattered tips are
// centred on the origin facing +x. Empty for an unknown id.
geom::BezierPath brush_tip(std::string_view preset_id);

// Flattening tolerance of tip curves, in tip units.
inline constexpr double kBrushTipTolerance = 0.002;
// Scattered brushes get no more than about this many stamps per path.
inline constexpr double kMaxBrushStamps = 5000;
// A brush outline never grows beyond this many elements; beyond it the
// brush gives none and the plain stroke is drawn.
inline constexpr std::size_t kMaxBrushElements = 1'000'000;

// The three numbers in −1..1 (rotation, scatter, size) of stamp i: a
// stateless function of the counter and the seed.
struct StampNumbers {
  double rotation;
  double scatter;
  double size;
};
StampNumbers stamp_numbers(std::uint64_t i, std::uint32_t seed);

// The outline of a brush stroke (filled with the non-zero rule) at the given
// weight; the width profile of `stroke` scales it. None for an unknown
// preset, a path that cannot be flattened, or an outline over the element
// limit.
std::optional<geom::BezierPath> brush_stroke(const geom::BezierPath& path, double weight,
                                             const doc::StrokeProps& stroke, const doc::Brush& brush);

}  // namespace sketvane::pathops
