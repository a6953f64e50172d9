#pragma once

// Stepping from thread to thread of the comments panel's list, by the
// arrow keys under the Comment tool or a control client's "ui.key".

#include <optional>

#include "base/json/value.hpp"

struct ImGuiContext;

namespace sketvane::ui {

class EditorApp;

// Opens the next (1) or previous (-1) thread of the panel's list over every
// page, with the view centred on its pin, and hands the keyboard to its
// reply box. The command's result, or none when it failed (an empty list):
// the failure is not shown, stepping past nothing is no mistake.
std::optional<base::json::Value> comment_navigation(EditorApp& app, int direction);

// Once a frame: Arrow Down and Up step while the Comment tool is current,
// nothing is being composed or edited, no mention list shows, and the
// keyboard is free or on the open thread's empty reply box.
void comment_arrow_keys(EditorApp& app, ImGuiContext* context);

// Whether the arrow keys may step now; `focused` is the toolkit id of the
// widget that holds the keyboard (0 for none).
bool comment_keys_free(const EditorApp& app, ImGuiContext* context);

}  // namespace sketvane::ui
