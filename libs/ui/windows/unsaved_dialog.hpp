#pragma once

// The body of the "Unsaved changes" dialog that closing a window with
// unsaved documents opens, and its Save choice: the question naming the
// documents and a row of the widget kit's buttons, all translated.

#include <string>
#include <vector>

#include "ui/theme.hpp"

namespace sketvane::ui {

struct EditorApp;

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

// Saves every document of the window being drawn that has unsaved changes,
// asking for a file where one has none; a cancelled question leaves that
// document unsaved.
void save_unsaved_tabs(EditorApp& app);

}  // namespace sketvane::ui
