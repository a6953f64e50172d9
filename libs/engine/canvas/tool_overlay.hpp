#pragma once

// The engine's tool overlay: what the canvas draws over the document for
// the current tool and which cursor it shows, one record per engine, and
// the "tool" report that control clients read from the editor's UI state.

#include <optional>
#include <span>
#include <vector>

#include "base/json/value.hpp"
#include "engine/canvas/corner_handles.hpp"
#include "engine/core/overlay_json.hpp"
#include "engine/core/tab_state.hpp"

namespace sketvane::engine {

class Engine;

// The cursor a tool shows while nothing is hovered or dragged.
Cursor default_cursor(Tool tool);
// The empty overlay of a tool: nothing to draw, the tool's cursor, and the
// shape builder's mode when the tool is the shape builder.
ToolOverlay empty_tool_overlay(Tool tool, bool builder_remove);
// Empties the engine's overlay for its current tool, showing the shape
// builder's chosen mode when that is the tool.
void reset_tool_overlay(Engine& engine);

// The corner handles the canvas shows: only with the Move tool, outside a
// text or vector edit session and any drag but their own, for the active
// tab's selection at its zoom.
std::vector<CornerHandle> overlay_shape_handles(const Engine& engine);

// The arc handles the canvas shows: under the same conditions, for the
// active tab's one selected ellipse at its zoom; hidden during any drag
// but an arc or corner-radius one.
std::optional<ArcHandles> overlay_arc_handles(const Engine& engine);

// {"tool", "busy", "overlay", "arcHandles", "shapeHandles"}; "busy" while
// a pointer drag is in progress.
base::json::Value tool_overlay_json(const Engine& engine);

}  // namespace sketvane::engine
