#pragma once

// The home screen: what a window shows when it owns no document or is asked
// to show it. A sidebar picks one of three pages (Recents, Online,
// Templates); the Recents page starts files, joins a live session by code,
// shows the "Getting started" tips, the open files and the recent files as
// a grid or a sortable list. Everything that changes a document runs an
// engine command through the command runner.

#include <cstdint>

#include "base/json/value.hpp"
#include "ui/window_model.hpp"

namespace sketvane::ui {

class EditorApp;

// Draws the whole home screen into `area` (window points).
void home_page(EditorApp& app, const Rect& area);

// "homeRecents" of "ui.inspect": the view, the sort and the listed files
// as the table shows them.
base::json::Value home_recents_json(const EditorApp& app);

// "online" of "ui.inspect": the online files page's rows and state.
base::json::Value online_files_state_json(const EditorApp& app);

// The online files' two dialogs (rename, remove), drawn every frame whether
// the home screen shows or not.
void online_file_dialogs(EditorApp& app);
// While either is open, an Escape press is taken and closes both; true
// when it did.
bool close_online_file_dialogs_on_escape(EditorApp& app);

}  // namespace sketvane::ui
