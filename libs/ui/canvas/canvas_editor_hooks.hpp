#pragma once

// The canvas hooks that the editor application can already serve: the
// command runner, notices, UI requests, the screen colour conversion and the
// accessibility record. The frame adds the overlays, the engine's pointer
// entry and its cursor as they arrive.

#include "base/json/value.hpp"
#include "ui/canvas/canvas_panel.hpp"

namespace sketvane::ui {

class EditorApp;

// The hooks bound to the application and the toolkit context; both must
// outlive the hooks.
CanvasHooks editor_canvas_hooks(EditorApp& app, ImGuiContext* context);

// The picture's work as control clients read it: {"kind": "reused"},
// {"kind": "partial", "pixels": n} or {"kind": "full"}.
base::json::Value render_work_to_value(const RenderWork& work);

}  // namespace sketvane::ui
