#pragma once

// Helpers the plugin host, runs and installed plugins share.

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json/value.hpp"
#include "engine/core/engine.hpp"
#include "engine/plugins/sandbox.hpp"

namespace sketvane::engine::plugin_host_detail {

inline CommandError invalid(std::string_view command, std::string detail) {
  return CommandError::invalid_params_with(command, std::move(detail));
}

// The active tab's selected layer ids in selection order; empty without a
// tab.
base::json::Value selection_json(const Engine& engine);

// A run's output text as a result shows it: read as JSON when the whole
// text is one JSON value, else the text itself.
base::json::Value output_json(const std::string& output);
// Texts as a JSON array, in order.
base::json::Value text_list(const std::vector<std::string>& texts);

// The engine's sandbox when it can load and run plugins.
inline const PluginSandbox* sandbox_of(const Engine& engine) {
  const auto& s = engine.services().plugins;
  return s && s->load_plugin && s->run_plugin ? s.get() : nullptr;
}

// A caller can only lower the budget, and never below 1,000.
inline std::uint64_t fuel_budget(std::optional<double> fuel) {
  constexpr std::uint64_t kFuelMin = 1'000;
  constexpr std::uint64_t kFuelMax = 1'000'000'000;
  if (!fuel) return kFuelMax;
  const double f = std::max(*fuel, static_cast<double>(kFuelMin));
  return f >= static_cast<double>(kFuelMax) ? kFuelMax : std::max(kFuelMin, static_cast<std::uint64_t>(f));
}

}  // namespace sketvane::engine::plugin_host_detail
