#pragma once

// The vector edit commands that open, erase and fill the active layer's
// network: the paint bucket, cutting paths (at a point, inside a segment,
// or along a line, moving the pieces that come apart to layers of their
// own) and erasing under a brush. The canvas tools call the cores directly.

#include <cstdint>
#include <expected>
#include <span>
#include <vector>

#include "base/json/value.hpp"
#include "doc/tree/document.hpp"
#include "doc/vector/vector_network.hpp"
#include "engine/core/core_types.hpp"
#include "engine/core/registry.hpp"
#include "geom/point.hpp"

namespace sketvane::engine {
class Engine;
}

namespace sketvane::engine::vectoredit {

// The layer's network for writing (the layer recorded as changed), or
// "not a vector" for a missing or non-vector layer.
[[nodiscard]] std::expected<doc::VectorNetwork*, CommandError> vector_network_mut(doc::Document& document, NodeId id);

// Toggles the closed area under the first point (layer coordinates) that
// lies in one, and gives every later area the state it took; the layer is
// refitted. Gives true when the areas were filled (a layer with no visible
// fill then gets one solid #D9D9D9 fill), false when emptied; "click inside
// a closed area" when no point lay in any.
[[nodiscard]] std::expected<bool, CommandError> paint_faces(doc::Document& document, NodeId id,
                                                          std::span<const geom::Point> points);

// Cuts the active layer wherever the line between the page points crosses
// it; when that leaves pieces apart, each piece after the first (in the
// order of its lowest point) moves to a copy of the layer placed right after
// it. Gives the cut layer followed by the new layers; "drag across a path
// to cut it" when nothing was crossed.
[[nodiscard]] std::expected<std::vector<NodeId>, CommandError> vector_cut(Engine& engine, geom::Point from,
                                                                         geom::Point to);

// "vector.edit.paint", "vector.edit.cut" and "vector.edit.erase".
CommandResult paint_command(Engine& engine, const base::json::Value& args);
CommandResult cut_command(Engine& engine, const base::json::Value& args);
CommandResult erase_vector_command(Engine& engine, const base::json::Value& args);

}  // namespace sketvane::engine::vectoredit
