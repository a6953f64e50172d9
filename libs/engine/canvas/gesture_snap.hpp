#pragma once

// Snapping the pointer of a gesture (the pen, in and outside vector edit
// mode) to the targets of the current page, with the snap lines to show.
// Building the targets of a page is the costly part, so the engine keeps
// those of the last call and reuses them while the tab's document instance
// (not its content: every edit makes a new one), the page, the layer left
// out and the extra points (bit for bit) are the same.

#include <expected>
#include <optional>
#include <span>
#include <vector>

#include "engine/core/core_types.hpp"
#include "engine/core/overlay_json.hpp"
#include "engine/core/pointer_event.hpp"
#include "geom/point.hpp"

namespace sketvane::engine {

class Engine;

struct GestureSnap {
  geom::Point point;
  std::vector<MeasureLine> lines;
};

// The event's page point snapped to objects (the tab's "snap to objects"
// unless Cmd is held) and whole pixels (the tab's "snap to pixels"). With
// `layer`, that layer is left out of the object targets and its own
// vertices and parent become targets; `extra_points` are further point
// targets. No open document is the only error.
[[nodiscard]] std::expected<GestureSnap, CommandError> snap_gesture(Engine& engine, const PointerEvent& event,
                                                                    std::optional<NodeId> layer,
                                                                    std::span<const geom::Point> extra_points);

}  // namespace sketvane::engine
