#pragma once

#include "engine/core/core_types.hpp"
#include "engine/core/tab_state.hpp"

namespace sketvane::engine {

class Engine;

// Makes `tool` current and brings the tool state back to rest: no drag, an
// empty overlay with the tool's cursor, no vector edit mode for tools that
// don't work in it, no text editing for tools other than Move and Text.
// Defined with the canvas tools; the live layer switches a view-only file
// to the Move tool with it.
void reset_tool_state(Engine& engine, Tool tool);

}  // namespace sketvane::engine
