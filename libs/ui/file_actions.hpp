#pragma once

// Opening, importing and saving files from the interface: each action asks
// the host for a path with a file dialog when it needs one, runs the file
// command through the command runner and reports success with a notice.
// Also the home screen's sort order of recent files.

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/prefs_defaults.hpp"

namespace sketvane::ui {

class EditorApp;
class DialogRunner;

// A dialog's answer: the chosen path, none when the user cancelled, or why
// no dialog could be shown.
using DialogAnswer = std::expected<std::optional<std::string>, std::string>;
// What is done with a dialog's answer, on the UI thread, once it has one.
using DialogReply = std::function<void(EditorApp&, DialogAnswer)>;
// What is done with a chosen path, on the UI thread.
using PathChosen = std::function<void(EditorApp&, const std::string& path)>;

// What a dialog is asked to show.
struct DialogRequest {
  enum class Kind : std::uint8_t { OpenFile, SaveFile, PickFolder };
  Kind kind = Kind::OpenFile;
  std::string title;
  // The name proposed by a save dialog.
  std::string suggested_name;
  std::vector<std::string> extensions;
  // The window system's id of the window the dialog belongs to; 0 when
  // unknown.
  std::uint64_t parent_window = 0;
};

struct FileDialogs {
  // Dialogs that answer at once (stand-ins that tests and hosts set); when
  // any is set they are the ones used, and a missing one fails with
  // kNoFileDialog.
  std::function<DialogAnswer(std::string_view title, std::span<const std::string> extensions)> open_file;
  std::function<DialogAnswer(std::string_view title, std::string_view default_name,
                             std::span<const std::string> extensions)>
      save_file;
  std::function<DialogAnswer(std::string_view title)> pick_folder;
  // Otherwise the desktop's dialogs, which answer in a later frame.
  std::shared_ptr<DialogRunner> runner;
};

// What a missing dialog reports.
inline constexpr std::string_view kNoFileDialog =
    "No file dialog available (zenity is not installed): pass the path on the command line or through the control "
    "protocol";

// The desktop's dialogs through the dialog program on PATH (`program`),
// which wake the window through `wake` when they answer; every dialog
// fails with kNoFileDialog when the program is not there.
FileDialogs desktop_file_dialogs(std::function<void()> wake, std::string program = "zenity");
// Whether `program` names an executable file on the PATH in `path_value`
// (a name with a slash is taken as a path).
bool program_on_path(std::string_view program, std::string_view path_value);

// The extension lists of the four dialogs, in their order.
std::span<const std::string> open_extensions();
std::span<const std::string> import_extensions();
std::span<const std::string> place_image_extensions();
std::span<const std::string> save_as_extensions();

// Shows the dialog the request describes (its title translated here, its
// parent the window being drawn) and gives `reply` the answer once the
// dialog has one: at once from a stand-in, in a later frame from the
// desktop's dialogs. A dialog that cannot be shown answers with the reason.
void ask_dialog(EditorApp& app, DialogRequest request, DialogReply reply);
// The path chosen in the save dialog goes to `then`; a cancel does
// nothing, and a dialog that cannot be shown or that fails says so in the
// notice.
void ask_save_path(EditorApp& app, std::string_view title, std::string_view proposed,
                   std::span<const std::string> extensions, PathChosen then);
// The same for the open dialog.
void ask_open_path(EditorApp& app, std::string_view title, std::span<const std::string> extensions, PathChosen then);
// The same for a folder.
void ask_folder(EditorApp& app, std::string_view title, PathChosen then);

void open_file(EditorApp& app);
void import_file(EditorApp& app, bool place_image);
// `then` runs once the document is saved, not after a cancel or a failure.
void save_as(EditorApp& app, std::function<void(EditorApp&)> then = {});
// After a save as: the active tab's document takes the file's name (its
// stem), so that the tab and the window title read what the file is
// called; the file is saved again to hold it.
void follow_file_name(EditorApp& app, std::string_view path);
// Saves where the file is (the main file of a branch tab), else asks;
// `then` as for save_as. When another program changed the file since the
// tab read or wrote it, nothing is written yet: the window asks whether to
// overwrite it, save as another file, or cancel (`answer_changed_file`).
void save_active_file(EditorApp& app, std::function<void(EditorApp&)> then = {});

enum class ChangedFileChoice : std::uint8_t { Overwrite, SaveAs, Cancel };

// Answers the window's question about a file another program changed:
// Overwrite writes the tab's file over the other program's change, Save as
// asks for another file, Cancel leaves the tab unsaved. The question is
// closed either way; `then` runs only once the document is saved.
void answer_changed_file(EditorApp& app, ChangedFileChoice choice);

// 0 "name", 1 "created", 2 "modified" and the order into the preferences
// (memory only). A key above 2 is taken as 2.
void set_recents_sort(bool descending, std::uint8_t key, engine::Prefs& prefs);
// The key of an exact, case-sensitive name; none for any other text.
std::optional<std::uint8_t> recents_sort_key(std::string_view text);

// The last component of a path as text; empty when it has none.
std::string path_file_name(std::string_view path);
// A path as text: bytes that are not UTF-8 become U+FFFD.
std::string path_text(std::string_view path);

}  // namespace sketvane::ui
