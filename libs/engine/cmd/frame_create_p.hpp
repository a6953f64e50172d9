#pragma once

// The frame commands over the table of device and page formats.

#include <span>
#include <string_view>

#include "base/json/value.hpp"
#include "engine/cmd/frame_presets.hpp"
#include "engine/core/registry.hpp"

namespace sketvane::engine {

[[nodiscard]] CommandResult create_frame(Engine& engine, const base::json::Value& args);
[[nodiscard]] CommandResult list_frame_presets(Engine& engine, const base::json::Value& args);
[[nodiscard]] CommandResult swap_orientation(Engine& engine, const base::json::Value& args);

}  // namespace sketvane::engine
