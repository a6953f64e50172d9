#pragma once

// The hatching the canvas draws over the selected and hovered filled
// regions of the vector being edited, as screen-space line segments, and
// the region under the pointer. The stripes keep their spacing and anchor
// within a power-of-two step of the zoom and move with the layer, so they
// do not shimmer while panning or zooming.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "doc/tree/document.hpp"
#include "engine/core/tab_state.hpp"
#include "geom/bounds.hpp"
#include "geom/point.hpp"
#include "geom/transform.hpp"

namespace sketvane::engine {
class Engine;
}

namespace sketvane::engine::vectoredit {

// One stroke of the hatching, in screen coordinates.
struct HatchSegment {
  double x0 = 0;
  double y0 = 0;
  double x1 = 0;
  double y1 = 0;
  friend bool operator==(const HatchSegment&, const HatchSegment&) = default;
};

// One line of the pattern across a box, with its step k along the normal.
struct HatchLine {
  double x0 = 0;
  double y0 = 0;
  double x1 = 0;
  double y1 = 0;
  std::int64_t k = 0;
  friend bool operator==(const HatchLine&, const HatchLine&) = default;
};

// The hatching of the active tab's highlighted regions through the view
// (page to screen), inside the clip rectangle when one is given; the
// hovered region is left out while a pointer drag is in progress. Empty
// outside vector edit mode.
std::vector<HatchSegment> vector_region_hatching(const Engine& engine, const geom::Transform& view,
                                                 const std::optional<geom::Bounds>& clip);

// The selected regions and, unless suppressed, the hovered one: ascending,
// without repeats.
std::vector<std::uint64_t> highlighted_regions(const VectorEditSession& session, bool suppress_hover);

// The hatching of the listed regions of the session's active layer.
std::vector<HatchSegment> region_hatching(const doc::Document& document, const VectorEditSession& session,
                                          std::span<const std::uint64_t> regions, const geom::Transform& view,
                                          const std::optional<geom::Bounds>& clip);

// The pattern's lines across the box: spacing apart along the normal of
// the direction, counted from the anchor; nothing for more than 20,001.
std::vector<HatchLine> hatch_lines(const geom::Bounds& box, geom::Point anchor, geom::Point direction, double spacing);

// The parts of the segment inside the closed polylines' area.
std::vector<HatchSegment> clip_segment_to_fill(std::span<const std::vector<geom::Point>> polylines,
                                               const HatchSegment& segment, bool even_odd);

// The topmost filled region of the active layer under the page point;
// none near a point (3.5 screen points) or a segment (2), on a layer
// without a visible fill, or at a zoom that is not a positive number.
std::optional<std::uint64_t> hovered_region(const doc::Document& document, const VectorEditSession& session,
                                            double x, double y, double zoom);

}  // namespace sketvane::engine::vectoredit
