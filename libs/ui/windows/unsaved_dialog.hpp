#pragma once

// The body of the "Unsaved changes" dialog that closing a window with
// unsaved documents opens, and its Save choice: the question naming the
// documents and a row of the widget kit's buttons, all translated.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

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

}  // namespace sketvane::ui
