#pragma once

// The handlers of the align, distribute and arrange commands that the
// arrange list registers, and the one way they move, scale and turn a layer.

#include <expected>

#include "base/json/value.hpp"
#include "doc/tree/document.hpp"
#include "engine/core/core_types.hpp"
#include "engine/canvas/layer_transform.hpp"
#include "engine/core/registry.hpp"

namespace sketvane::engine {

// Align, distribute, pack, tidy, round to pixels and stacking (align.cpp).
namespace arrange_cmd {

using base::json::Value;

[[nodiscard]] CommandResult align_left(Engine& engine, const Value& args);
[[nodiscard]] CommandResult align_hcenter(Engine& engine, const Value& args);
[[nodiscard]] CommandResult align_right(Engine& engine, const Value& args);
[[nodiscard]] CommandResult align_top(Engine& engine, const Value& args);
[[nodiscard]] CommandResult align_vcenter(Engine& engine, const Value& args);
[[nodiscard]] CommandResult align_bottom(Engine& engine, const Value& args);
[[nodiscard]] CommandResult distribute_horizontal(Engine& engine, const Value& args);
[[nodiscard]] CommandResult distribute_vertical(Engine& engine, const Value& args);
[[nodiscard]] CommandResult tidy(Engine& engine, const Value& args);
[[nodiscard]] CommandResult pack_horizontal(Engine& engine, const Value& args);
[[nodiscard]] CommandResult pack_vertical(Engine& engine, const Value& args);
[[nodiscard]] CommandResult round_to_pixels(Engine& engine, const Value& args);
[[nodiscard]] CommandResult bring_to_front(Engine& engine, const Value& args);
[[nodiscard]] CommandResult bring_forward(Engine& engine, const Value& args);
[[nodiscard]] CommandResult send_backward(Engine& engine, const Value& args);
[[nodiscard]] CommandResult send_to_back(Engine& engine, const Value& args);

}  // namespace arrange_cmd

}  // namespace sketvane::engine
