#pragma once

// Drawing with the pen into the active edited vector layer: one click adds a
// point joined from the pen's open end, joins the open end to an existing
// point, or drops a point onto a segment; a drag gives the new point a
// symmetric pair of handles.

#include <cstdint>
#include <optional>
#include <utility>

#include "base/json/value.hpp"
#include "doc/vector/vector_network.hpp"
#include "engine/core/registry.hpp"
#include "engine/vectoredit/session.hpp"

namespace sketvane::engine {
class Engine;
}

namespace sketvane::engine::vectoredit {

// One pen click on the network, in the layer's local units. The segment
// from the open end leaves it with `pen_handle` and arrives against `drag`.
// A new point with a drag mirrors its handles by angle and length; closing
// onto an open end with a drag turns that end's old handle along the drag.
// Gives whether the click took effect and the point that is now the pen's
// end (the new point, the existing point, or the point made by the split).
std::pair<bool, std::uint64_t> pen_add_point(doc::VectorNetwork& network, const PenTarget& target,
                                             std::optional<std::pair<double, double>> pen_handle,
                                             std::optional<std::pair<double, double>> drag);

// "vector.edit.pen": {x, y (page), dx?, dy? (a handle drag in page units)}
// → {"vertex": index or null}.
CommandResult pen_command(Engine& engine, const base::json::Value& args);
// "vector.edit.penEnd": ends the pen path without joining it → {"ok": true}.
CommandResult pen_end_command(Engine& engine, const base::json::Value& args);

}  // namespace sketvane::engine::vectoredit
