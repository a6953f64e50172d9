#pragma once

// The edit behind "shapeBuilder.merge" and "shapeBuilder.remove", and the
// pieces of it that make new layers from page outlines.

#include <expected>
#include <optional>
#include <string_view>

#include "base/json/value.hpp"
#include "doc/tree/document.hpp"
#include "doc/vector/vector_network.hpp"
#include "engine/core/registry.hpp"
#include "geom/bezier_path.hpp"
#include "geom/transform.hpp"

namespace sketvane::engine {

// Picks the regions (`regions` indices, then `points` inside regions) and
// edits the document; `merge` first makes one shape of them.
CommandResult shape_builder_apply(Engine& engine, std::string_view command, const base::json::Value& args,
                                  bool merge);

// The outline mapped by `t` as a network whose regions fill even-odd; none
// when a mapped coordinate is not finite.
std::optional<doc::VectorNetwork> outline_to_network(const geom::BezierPath& outline, const geom::Transform& t);

// A vector layer of the page outline styled like layer `style` (its stroke
// paints as the fill when `from_stroke`), directly above it.
[[nodiscard]] std::expected<NodeId, CommandError> make_builder_shape(doc::Document& d, NodeId style,
                                                                    bool from_stroke,
                                                                    const geom::BezierPath& outline);

}  // namespace sketvane::engine
