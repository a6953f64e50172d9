#pragma once

// Helpers the plugin host, runs and installed plugins share.

#include <string>
#include <string_view>

#include "base/json/value.hpp"
#include "engine/core/engine.hpp"

namespace sketvane::engine::plugin_host_detail {

inline CommandError invalid(std::string_view command, std::string detail) {
  return CommandError::invalid_params_with(command, std::move(detail));
}

// The active tab's selected layer ids in selection order; empty without a
// tab.
base::json::Value selection_json(const Engine& engine);

}  // namespace sketvane::engine::plugin_host_detail
