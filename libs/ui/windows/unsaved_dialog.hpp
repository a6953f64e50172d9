#pragma once

// The body of the "Unsaved changes" dialog that closing a window with
// unsaved documents opens, and its Save choice: the question naming the
// documents and a row of the widget kit's buttons, all translated. And the
// dialog a save opens when another program changed the file.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/file_actions.hpp"
#include "ui/theme.hpp"

namespace sketvane::ui {

class EditorApp;

// What was clicked in this frame; at most one is set.
struct UnsavedDialogChoice {
  bool save = false;
  bool close = false;
  bool cancel = false;
};

// 340 points wide: the question with the names joined by ", " as a small
// label in the text colour, 12 points of space, then "Save" (primary),
// "Close without saving" and "Cancel".
UnsavedDialogChoice unsaved_dialog_body(const std::vector<std::string>& names, Rgba text_colour);

// Saves, one after another, every document of the window `window` that
// has unsaved changes, asking for a file where one has none (each question
// in turn, as its dialog answers); `then` runs once none is left. A
// cancelled question or a failed save ends the round with that document
// unsaved, and `then` does not run.
void save_unsaved_tabs(EditorApp& app, std::optional<std::uint64_t> window, std::function<void(EditorApp&)> then);

// 340 points wide: the question naming the file, 12 points of space, then
// "Overwrite" (primary), "Save as…" and "Cancel"; the choice clicked in this
// frame, if any.
std::optional<ChangedFileChoice> changed_file_dialog_body(std::string_view name, Rgba text_colour);

// The window's "File changed elsewhere" dialog, centred on the point, while a save
// waits for its answer (`EditorApp::changed_file_question`); closing it
// is a Cancel.
void changed_file_dialog(EditorApp& app, float centre_x, float centre_y, const UiTokens& tokens);

}  // namespace sketvane::ui
