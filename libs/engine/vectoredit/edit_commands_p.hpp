#pragma once

// The handlers of the vector edit commands that change the edited networks:
// moving points, handles and curves, deleting points, per-point corner
// radius, caps and joins, and connecting two points. Each runs on the
// dispatcher's copy of the document as one undo step under its label.

#include "base/json/value.hpp"
#include "engine/core/registry.hpp"

namespace sketvane::engine {
class Engine;
}

namespace sketvane::engine::vectoredit {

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
