#pragma once

// What kind of tool a `Tool` is, for the code that acts on keys and
// commands by the current tool.

#include "engine/core/tab_state.hpp"

namespace sketvane::engine {

// The tools whose click places a layer: Frame through Star.
bool is_placing_tool(Tool tool);

}  // namespace sketvane::engine
