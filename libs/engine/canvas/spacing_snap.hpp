#pragma once

// Snapping a moved selection's box as a whole: its edges and centre lines
// to the targets, and besides to the positions that make the gaps to its
// neighbours equal, centred between two of them or continuing the spacing
// of two on one side. The lines of a spacing carry the gap as a label.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/canvas/snapping.hpp"

namespace sketvane::engine {

// The axis gaps are measured along; the other is the cross axis.
enum class SpacingAxis : std::uint8_t { X, Y };

// A box read along an axis: main start, cross start, main end, cross end.
struct AxisRect {
  double m0 = 0;
  double c0 = 0;
  double m1 = 0;
  double c1 = 0;
  friend bool operator==(const AxisRect&, const AxisRect&) = default;
};

// One gap along the main axis, drawn at the cross position.
struct SpacingGap {
  double start = 0;
  double end = 0;
  double cross = 0;
  friend bool operator==(const SpacingGap&, const SpacingGap&) = default;
};

// A position of equal spacing: the offset from the box's main start, and
// its two equal gaps.
struct SpacingCandidate {
  double offset = 0;
  SpacingGap first;
  SpacingGap second;
  friend bool operator==(const SpacingCandidate&, const SpacingCandidate&) = default;
};

// The box read along the axis.
AxisRect axis_rect(const geom::Bounds& box, SpacingAxis axis);

// The drag's page offset (dx, dy) snapped: the correction to add to it, in
// page units, and the lines to draw. The tolerance is in snap units.
SnapResult snap_moved_box(const SnapTargets& targets, double dx, double dy, double tolerance);

// The neighbours overlapping the moved box across the axis, before it and
// after it (by their centres), in their order.
std::pair<std::vector<AxisRect>, std::vector<AxisRect>> split_rects_around(std::span<const geom::Bounds> boxes,
                                                                            const geom::Bounds& moved,
                                                                            SpacingAxis axis);
// Centred between the nearest neighbours on either side, continuing the
// spacing of the two nearest before, and of the two nearest after.
std::vector<SpacingCandidate> spacing_candidates(std::span<const geom::Bounds> boxes, const geom::Bounds& moved,
                                                 SpacingAxis axis);
// Two labelled lines per spacing the box sits at exactly, among the target
// set's neighbours.
std::vector<GuideLine> spacing_guide_lines(const SnapTargets& targets, const geom::Bounds& moved, SpacingAxis axis);
// A gap's label: rounded half away from zero at two decimals, whole
// numbers without a point ("12.13", "12").
std::string gap_label(double length);

}  // namespace sketvane::engine
