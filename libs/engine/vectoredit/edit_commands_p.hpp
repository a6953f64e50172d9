#pragma once

// The handlers of the vector edit commands that change the edited networks:
// moving points, handles and curves, deleting points, per-point corner
// radius, caps and joins, and connecting two points. Each runs on the
// dispatcher's copy of the document as one undo step under its label.

#include <cstdint>
#include <expected>
#include <optional>
#include <span>

#include "base/json/value.hpp"
#include "doc/vector/vector_network.hpp"
#include "geom/point.hpp"
#include "geom/transform.hpp"
#include "engine/core/core_types.hpp"
#include "engine/core/registry.hpp"

namespace sketvane::engine {
class Engine;
}

namespace sketvane::engine::vectoredit {

// An offset through the inverse of the transform's linear part; none when
// the transform cannot be inverted (|det| <= 1e-12) or the result is not
// finite, in which case nothing moves.
std::optional<geom::Point> local_offset(const geom::Transform& t, geom::Point offset);
// A page point in the layer's own coordinates, under the same rule.
std::optional<geom::Point> local_point(const geom::Transform& t, geom::Point page);
// Adds the offset to each listed vertex once, skipping indices past the end.
// When a moved point would not be finite no point moves, and the move is
// refused: "the move would take the points out of range".
[[nodiscard]] std::expected<void, CommandError> move_points(doc::VectorNetwork& network,
                                                            std::span<const std::uint64_t> vertices,
                                                            geom::Point offset);

CommandResult move_vertices_command(Engine& engine, const base::json::Value& args);
CommandResult nudge_command(Engine& engine, const base::json::Value& args);
CommandResult position_command(Engine& engine, const base::json::Value& args);
CommandResult set_handle_command(Engine& engine, const base::json::Value& args);
CommandResult move_handles_command(Engine& engine, const base::json::Value& args);
CommandResult mirroring_command(Engine& engine, const base::json::Value& args);
CommandResult smooth_command(Engine& engine, const base::json::Value& args);
CommandResult bend_command(Engine& engine, const base::json::Value& args);
CommandResult add_vertex_command(Engine& engine, const base::json::Value& args);
CommandResult delete_heal_command(Engine& engine, const base::json::Value& args);
CommandResult delete_command(Engine& engine, const base::json::Value& args);
CommandResult corner_radius_command(Engine& engine, const base::json::Value& args);
CommandResult stroke_cap_command(Engine& engine, const base::json::Value& args);
CommandResult stroke_join_command(Engine& engine, const base::json::Value& args);
CommandResult connect_command(Engine& engine, const base::json::Value& args);

}  // namespace sketvane::engine::vectoredit
