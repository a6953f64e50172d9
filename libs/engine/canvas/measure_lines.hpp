#pragma once

// Dimension lines of the canvas in page coordinates, labelled with their
// length: the spacing from a dragged selection to its neighbours.

#include <span>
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

}  // namespace sketvane::engine
