#pragma once

// The dialog host: once per frame of a window, after Escape had its chance
// to close one dialog, it draws the window's open dialogs in a fixed order
// (About, Preferences, the keyboard shortcuts, Find and replace, Rename
// layers, Colour profile, Export, then the plugins window), runs what
// their bodies report through the command runner and closes them. A dialog is open while its field of the
// window's UI state says so; the host never opens one.

#include <functional>
#include <optional>
#include <string>

#include "base/json/value.hpp"
#include "ui/dialogs/dialog_state.hpp"

namespace sketvane::ui {

class EditorApp;

// `shortcuts_window` draws the keyboard shortcuts window in its place.
void dialog_host(EditorApp& app, const std::function<void()>& shortcuts_window);

// The arguments of "object.batchRename" for the dialog's state: "ids",
// "regex", "start", then "find" and "replace" with a match, else "name".
base::json::Value rename_command_args(const RenameLayersState& state);

// The arguments of "edit.findReplace": a search over layer names too, or a
// replacement in texts only. None when the find text is empty.
std::optional<base::json::Value> find_replace_args(const FindReplaceState& state, bool replace_all);

// The toast after a search or replacement: the length of the result's
// "matches" array (0 without one) in the language's plural form.
std::string matches_toast(const base::json::Value& result);

}  // namespace sketvane::ui
