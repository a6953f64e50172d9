#pragma once

// Handlers of the edit list that run other commands or keep history state:
// repeat, command batches and the default-properties slot.

#include <cstdint>

#include "base/json/value.hpp"
#include "engine/core/registry.hpp"

namespace sketvane::engine::history_cmd {

// How deep command batches may nest inside one another.
inline constexpr std::uint32_t kMaxBatchDepth = 8;

[[nodiscard]] CommandResult edit_repeat(Engine& engine, const base::json::Value& args);
[[nodiscard]] CommandResult command_batch(Engine& engine, const base::json::Value& args);
[[nodiscard]] CommandResult set_default_properties(Engine& engine, const base::json::Value& args);

}  // namespace sketvane::engine::history_cmd
