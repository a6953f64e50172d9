#pragma once

// Layer creation: the one routine that turns command arguments into a new
// layer, shared by node.create, its shortcuts and the frame commands.

#include <string_view>
#include <vector>

#include "base/json/value.hpp"
#include "engine/core/registry.hpp"

namespace sketvane::engine {

class Engine;

// The handler of "node.create": reads the type word, parent, position,
// size, name and kind data, inserts the new layer, applies "props" through
// the property setter and selects it. Answers {"id": <new id>}. Errors
// always name "node.create", whichever command asked.
[[nodiscard]] CommandResult create_node(Engine& engine, const base::json::Value& args);

// create_node with "type" forced to `type_word` when the arguments are an
// object (any other value is passed on and fails for its missing type).
[[nodiscard]] CommandResult create_node_as(Engine& engine, const base::json::Value& args, std::string_view type_word);

// Entries defined beside the frame and image handlers, placed by
// register_node_create_commands at their fixed positions in its list.
CommandEntry frame_create_entry();
CommandEntry image_place_entry();
CommandEntry frame_swap_orientation_entry();
CommandEntry frame_presets_entry();

// The creation commands in their fixed order.
[[gnu::cold]] std::vector<CommandEntry> node_create_entries();

}  // namespace sketvane::engine
