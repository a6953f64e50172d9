#pragma once

// The geometry helpers of the gap handles: a rectangle of a frame's own
// coordinates on the screen, and the dropping of handles too thin to grab.

#include <vector>

#include "geom/transform.hpp"
#include "ui/overlays/gap_handles.hpp"

namespace sketvane::ui {

// Removes, in place and keeping the order, the handles whose rectangle is
// not more than half a point wide and high (a NaN extent counts as thin).
void prune_gap_handles(std::vector<GapHandle>& handles);

// The screen rectangle spanned by (x0, y0) and (x1, y1), local coordinates
// of a frame that `transform` maps to the page. A NaN coordinate of the
// second point yields the first point's.
Rect local_rect_to_screen(const geom::Transform& transform, const CanvasContext& ctx, double x0, double y0, double x1,
                          double y1);

}  // namespace sketvane::ui
