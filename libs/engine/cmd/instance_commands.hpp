#pragma once

// The handlers of "instance.place" and "instance.swapAt", for the library
// commands that bring a library component into the document and then place
// it or Alt-drop it onto an instance, with the same JSON arguments as the
// commands: {component, x, y}, a point on the current page.

#include "base/json/value.hpp"
#include "engine/core/registry.hpp"

namespace sketvane::engine {

[[nodiscard]] CommandResult instance_place(Engine& engine, const base::json::Value& args);
[[nodiscard]] CommandResult instance_swap_at(Engine& engine, const base::json::Value& args);

}  // namespace sketvane::engine
