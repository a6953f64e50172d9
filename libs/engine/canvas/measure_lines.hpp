#pragma once

// Dimension lines of the canvas in page coordinates, labelled with their
// length: the spacing from a dragged selection to its neighbours, and the
// distances that hovering with Alt measures from the selection to a layer,
// a ruler guide or the padding and gaps of an auto-layout frame.

#include <optional>
#include <span>
#include <variant>
#include <vector>

#include "doc/tree/document.hpp"
#include "engine/core/core_types.hpp"
#include "engine/core/overlay_json.hpp"
#include "geom/bounds.hpp"

namespace sketvane::engine {

// Appends a labelled line when its length is finite and above 1e-6; the
// label is the length rounded to 2 decimals (`gap_label`).
void measure_line(std::vector<MeasureLine>& lines, double x0, double y0, double x1, double y1);

// The spacing while `ids` are dragged with the box `box` (page
// coordinates): on each side, left, right, top and bottom, a line from the
// facing edge of the nearest visible neighbour in the first layer's
// container (the page when it has none) that overlaps the box across that
// side, to the box's edge at the centre of the overlap; a side without one
// gets a line from the container's edge at the box's centre while the
// container (not the page) holds the box. At most 512 neighbours count.
std::vector<MeasureLine> drag_spacing_lines(const doc::Document& document, NodeId page, std::span<const NodeId> ids,
                                            const geom::Bounds& box);

// Appends an unlabelled dashed line when it is longer than 1e-6.
void dashed_line(std::vector<MeasureLine>& lines, double x0, double y0, double x1, double y1);

// The four lines from the inner box's sides to the outer box's, at the
// inner box's centre: left, right, top, bottom.
std::vector<MeasureLine> inset_lines(const geom::Bounds& inner, const geom::Bounds& outer);
// From the selection box to the target box: inset lines when one holds the
// other, like edges when they overlap, else the gaps across each axis with
// a dashed line along the target's edge where the boxes don't face.
std::vector<MeasureLine> box_distance_lines(const geom::Bounds& selection, const geom::Bounds& target);
// From the box to a guide (the line x = position when vertical).
std::vector<MeasureLine> guide_lines(const geom::Bounds& box, bool vertical, double position);
// The padding of an auto-layout frame and the gaps between its children,
// on the page; none for a frame without auto layout.
std::vector<MeasureLine> padding_lines(const doc::Document& document, NodeId frame);
// The layer when it has auto layout, else its parent when that has.
std::optional<NodeId> auto_layout_frame_of(const doc::Document& document, NodeId layer);

// A ruler guide on the page: the line x = position when vertical.
struct PageGuide {
  bool vertical = false;
  double position = 0;
};
// A frame's guide on the page under the frame's page transform, while the
// transform keeps it parallel to a page axis (a term below 1e-7 counts as
// zero); none when it turns askew or its position is not finite.
std::optional<PageGuide> frame_guide_in_page(const doc::Guide& guide, const geom::Transform& transform);

// From a guide being dragged through a frame (the line x = position when
// vertical, on the page) to the nearest edges on either side: those of the
// frame's visible children or, failing them, the frame's own. None unless
// the guide lies strictly inside the frame across its axis.
std::vector<MeasureLine> guide_distance_lines(const doc::Document& document, NodeId frame, bool vertical,
                                              double position);

// The nearest guide within the tolerance among the page's guides and those
// of the layers' top-level frames (on the page), the first on a tie.
std::optional<PageGuide> nearest_guide(const doc::Document& document, NodeId page, std::span<const NodeId> ids,
                                       double x, double y, double tolerance);

// What a measurement measures against: a layer, a guide or the padding of
// an auto-layout frame.
struct MeasureLayer {
  NodeId id = 0;
};
struct MeasurePadding {
  NodeId frame = 0;
};
using MeasureTarget = std::variant<MeasureLayer, PageGuide, MeasurePadding>;
struct MeasureResult {
  std::vector<MeasureLine> lines;
  std::optional<geom::Bounds> box;
};
// The lines from the selection to the target and the target's box.
MeasureResult distance_lines(const doc::Document& document, NodeId page, std::span<const NodeId> ids,
                             const MeasureTarget& target);

}  // namespace sketvane::engine
