#pragma once

// The handlers of the library command table, one declaration each; every
// handler takes the engine and the JSON arguments.

#include "engine/core/registry.hpp"

namespace sketvane::engine {

// library_refs.cpp: asks the editor to open the publish form of the Assets panel.
CommandResult open_publish_form(Engine& engine, const base::json::Value& args);

// library_enable.cpp
CommandResult library_add(Engine& engine, const base::json::Value& args);
CommandResult library_list(Engine& engine, const base::json::Value& args);
CommandResult library_remove(Engine& engine, const base::json::Value& args);
CommandResult library_usage(Engine& engine, const base::json::Value& args);

// library_updates.cpp
CommandResult library_updates(Engine& engine, const base::json::Value& args);
CommandResult accept_library_updates(Engine& engine, const base::json::Value& args);

// library_assets.cpp: placing, importing and swapping to library components,
// applying library styles, and importing, binding, aliasing, choosing modes
// of and extending library variables and collections.
CommandResult place_library_component(Engine& engine, const base::json::Value& args);
CommandResult swap_instance_to_library_component(Engine& engine, const base::json::Value& args);
CommandResult import_library_component(Engine& engine, const base::json::Value& args);
CommandResult apply_library_style(Engine& engine, const base::json::Value& args);
CommandResult import_library_variable(Engine& engine, const base::json::Value& args);
CommandResult bind_library_variable(Engine& engine, const base::json::Value& args);
CommandResult alias_library_variable(Engine& engine, const base::json::Value& args);
CommandResult set_library_variable_mode(Engine& engine, const base::json::Value& args);
CommandResult extend_library_collection(Engine& engine, const base::json::Value& args);

// library_publish.cpp
CommandResult publish_library(Engine& engine, const base::json::Value& args);
CommandResult publish_library_to_server(Engine& engine, const base::json::Value& args);

// library_swap.cpp
CommandResult library_swap(Engine& engine, const base::json::Value& args);

}  // namespace sketvane::engine
