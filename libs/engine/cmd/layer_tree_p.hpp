#pragma once

// Placing layers in the layer tree by id, and the layers panel's collapse.

#include <string>
#include <string_view>

#include "base/json/value.hpp"
#include "engine/core/registry.hpp"

namespace sketvane::engine::layer_tree_cmd {

[[nodiscard]] CommandResult layers_collapse_all(Engine& engine, const base::json::Value& args);
[[nodiscard]] CommandResult node_get(Engine& engine, const base::json::Value& args);
[[nodiscard]] CommandResult node_reparent(Engine& engine, const base::json::Value& args);
[[nodiscard]] CommandResult node_reorder(Engine& engine, const base::json::Value& args);
[[nodiscard]] CommandResult edit_duplicate(Engine& engine, const base::json::Value& args);

// A copy's name: a trailing " N" counts up ("Frame 007" gives "Frame 8"),
// any other name gets " 2".
std::string renumbered_name(std::string_view name);

}  // namespace sketvane::engine::layer_tree_cmd
