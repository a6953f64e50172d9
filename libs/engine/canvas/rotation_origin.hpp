#pragma once

// Where a selection turns: a point the user placed, kept for exactly the
// selection it was placed for and following its first layer, or else the
// centre of the selection's box. The record lives in the tab and is never
// saved.

#include <expected>
#include <optional>
#include <string_view>

#include "engine/core/engine.hpp"
#include "geom/point.hpp"

namespace sketvane::engine {

// The tab's record, made (centre, hidden) for the current selection when it
// is absent or belongs to another one; raises the tab's change counter.
// Fails with NotAvailable "nothing is selected" for an empty selection.
[[nodiscard]] std::expected<RotationOrigin*, CommandError> selection_rotation_origin(OpenDoc& tab,
                                                                                     std::string_view command);

// Stores a page point as the custom origin, in the first selected layer's
// coordinates; a layer whose transform cannot be undone (determinant within
// 1e-12 of 0), or no point, leaves the centre.
void set_rotation_origin_point(RotationOrigin& record, const doc::Document& document,
                               std::optional<geom::Point> page_point);

// Places the custom origin of the selection on a page point, or with none
// brings it back to the centre, as dragging the marker does; raises the
// tab's change counter. Fails with NotAvailable "nothing is selected" for
// an empty selection.
[[nodiscard]] std::expected<void, CommandError> place_rotation_origin(OpenDoc& tab,
                                                                      std::optional<geom::Point> page_point);

// The custom origin in page coordinates, while it belongs to the selection
// and maps to finite numbers; otherwise none.
std::optional<geom::Point> rotation_origin(const OpenDoc& tab);
// The custom origin, else the centre of the selection's box; none without one.
std::optional<geom::Point> rotation_origin_point(const OpenDoc& tab);
// Where the draggable marker is drawn: only while shown for this selection,
// outside text editing and vector edit mode.
std::optional<geom::Point> rotation_origin_marker(const OpenDoc& tab);

}  // namespace sketvane::engine
