#pragma once

// Opening, importing and saving files from the interface: each action asks
// the host for a path with a file dialog when it needs one, runs the file
// command through the command runner and reports success with a notice.
// Also the home screen's sort order of recent files.

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "engine/core/prefs_defaults.hpp"

namespace sketvane::ui {

class EditorApp;

// A dialog's answer: the chosen path, none when the user cancelled, or why
// no dialog could be shown.
using DialogAnswer = std::expected<std::optional<std::string>, std::string>;

struct FileDialogs {
  std::function<DialogAnswer(std::string_view title, std::span<const std::string> extensions)> open_file;
  std::function<DialogAnswer(std::string_view title, std::string_view default_name,
                             std::span<const std::string> extensions)>
      save_file;
  std::function<DialogAnswer(std::string_view title)> pick_folder;
};

// What a missing dialog reports.
inline constexpr std::string_view kNoFileDialog =
    "No file dialog available (zenity is not installed): pass the path on the command line or through the control "
    "protocol";

// The desktop's dialogs through the dialog program on PATH (`program`);
// every call fails with kNoFileDialog when the program is not there.
FileDialogs desktop_file_dialogs(std::string program = "zenity");
// Whether `program` names an executable file on the PATH in `path_value`
// (a name with a slash is taken as a path).
bool program_on_path(std::string_view program, std::string_view path_value);

// The extension lists of the four dialogs, in their order.
std::span<const std::string> open_extensions();
std::span<const std::string> import_extensions();
std::span<const std::string> place_image_extensions();
std::span<const std::string> save_as_extensions();

// The path chosen in the save dialog (`title` translated here), or none
// after a cancel; a dialog that cannot be shown says so in the notice.
std::optional<std::string> ask_save_path(EditorApp& app, std::string_view title, std::string_view proposed,
                                         std::span<const std::string> extensions);
// The path chosen in the open dialog (`title` translated here), or none, as
// above.
std::optional<std::string> ask_open_path(EditorApp& app, std::string_view title,
                                         std::span<const std::string> extensions);
// The same for a folder.
std::optional<std::string> ask_folder(EditorApp& app, std::string_view title);

void open_file(EditorApp& app);
void import_file(EditorApp& app, bool place_image);
void save_as(EditorApp& app);
// After a save as: the active tab's document takes the file's name (its
// stem), so that the tab and the window title read what the file is
// called; the file is saved again to hold it.
void follow_file_name(EditorApp& app, std::string_view path);
// Saves where the file is (the main file of a branch tab), else asks.
void save_active_file(EditorApp& app);

// 0 "name", 1 "created", 2 "modified" and the order into the preferences
// (memory only). A key above 2 is taken as 2.
void set_recents_sort(bool descending, std::uint8_t key, engine::Prefs& prefs);
// The key of an exact, case-sensitive name; none for any other text.
std::optional<std::uint8_t> recents_sort_key(std::string_view text);

// The last component of a path as text; empty when it has none.
std::string path_file_name(std::string_view path);

}  // namespace sketvane::ui
