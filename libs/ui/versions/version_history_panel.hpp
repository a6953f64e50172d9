#pragma once

// The version history panel, which takes the whole left panel while it is
// open: its header with "Save version" and the close button, the save
// form, then in one scrolling list the Branches section and the timeline of
// the active tab's history ("Current version", the saved versions newest
// first, autosave runs folded). Every click becomes the frame's one action,
// carried out after the list is drawn.

#include "ui/window_model.hpp"

namespace sketvane::ui {

class EditorApp;

void version_history_panel(EditorApp& app, const Rect& area);

}  // namespace sketvane::ui
