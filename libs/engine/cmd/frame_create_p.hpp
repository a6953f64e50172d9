#pragma once

// The frame commands and the table of device and page formats behind them.

#include <span>
#include <string_view>

#include "base/json/value.hpp"
#include "engine/core/registry.hpp"

namespace sketvane::engine {

// One device or page format, in document units.
struct FramePreset {
  std::string_view category;
  std::string_view name;
  double width = 0;
  double height = 0;
};

// The 35 formats in their fixed order.
std::span<const FramePreset> frame_presets();
// The format whose name equals `name` ignoring ASCII letter case, or null.
const FramePreset* find_frame_preset(std::string_view name);

[[nodiscard]] CommandResult create_frame(Engine& engine, const base::json::Value& args);
[[nodiscard]] CommandResult list_frame_presets(Engine& engine, const base::json::Value& args);
[[nodiscard]] CommandResult swap_orientation(Engine& engine, const base::json::Value& args);

}  // namespace sketvane::engine
