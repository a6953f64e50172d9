#pragma once

// The pointer in vector edit mode. While the active tab edits vectors and
// the Move or Scale tool is current, every pointer event goes here first: a
// press hit-tests the edited networks and starts the drag of the session's
// vector tool (points, handles, segments, bends, marquee and lasso of
// points, the box of selected points), each move recomputes the drag's
// whole edit from the gesture's start, the release makes it one undo step
// or a click, and hovers and double clicks show and do what a press would.

#include <array>
#include <expected>
#include <optional>
#include <vector>

#include "engine/core/core_types.hpp"
#include "engine/core/overlay_json.hpp"
#include "engine/core/pointer_event.hpp"
#include "geom/point.hpp"
#include "geom/transform.hpp"

namespace sketvane::engine {

class Engine;

namespace vectoredit {

// True when the event was dealt with; false when the tab has no vector
// edit session after all (also after a press far from every edited layer
// that left the mode), so the event goes on as outside vector edit mode.
[[nodiscard]] std::expected<bool, CommandError> pointer_drag(Engine& engine, const PointerEvent& event);

// The snap lines of vector edit mode in screen coordinates (`view` maps the
// page onto the screen), cut to the visible rectangle (min x, min y, max x,
// max y); empty outside vector edit mode.
std::vector<MeasureLine> vector_edit_guides(const Engine& engine, const geom::Transform& view,
                                            const std::array<double, 4>& visible);

}  // namespace vectoredit
}  // namespace sketvane::engine
