#pragma once

// The selected points of the edited vector as one group that the move tool
// and the point transform commands scale, turn and map: the guard that a
// command has points to act on, the hit test of the group's box (the same
// handle geometry as the box around layers), and the commands
// "vector.edit.bounds", "vector.edit.resize", "vector.edit.rotate" and
// "vector.edit.transform".

#include <cstdint>
#include <expected>
#include <optional>
#include <string_view>
#include <utility>

#include "doc/tree/document.hpp"
#include "engine/core/core_types.hpp"
#include "engine/core/overlay_json.hpp"
#include "engine/core/tab_state.hpp"
#include "engine/vectoredit/point_edits.hpp"

namespace sketvane::engine {

class CommandRegistry;
class Engine;

namespace vectoredit {

// What lies under the pointer on the box of selected points.
enum class BoxHit : std::uint8_t { Nothing, Inside, Corner, Edge, Rotation };

// The active tab's session with the box of its touched points; the mode
// error, no open document, or "select points" under `command` when no
// point is touched.
[[nodiscard]] std::expected<std::pair<VectorEditSession, TouchedVertices>, CommandError> require_vertex_selection(
    const Engine& engine, std::string_view command);

// The box's handle (with its index) or its inside under the page point, for
// the move tool; the vector hit at the same point takes precedence: a
// tangent handle hides the box, a point shows only corners, a segment
// corners and edges. Nothing unless the move tool is on, no pen path is
// open, no other edited layer has a selection, and more than one touched
// point spans more than 1e-9 on some axis.
std::pair<BoxHit, std::uint8_t> vertex_selection_box_hit(const doc::Document& document,
                                                         const VectorEditSession& session,
                                                         const std::optional<VectorHover>& hit, double x, double y,
                                                         double zoom);

}  // namespace vectoredit

// The four point transform commands, in their table order.
[[gnu::cold]] void register_point_transform_commands(CommandRegistry& r);

}  // namespace sketvane::engine
