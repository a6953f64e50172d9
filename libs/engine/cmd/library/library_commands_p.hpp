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

}  // namespace sketvane::engine
