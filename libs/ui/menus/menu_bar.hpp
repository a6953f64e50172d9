#pragma once

// The menus of the menu table as popups: the rows of one named menu with
// their shortcut texts, check marks and enabled states, separators, rows
// that open submenus, and the "Open recent" list. The main menu and the
// canvas context menu are built from the same pieces (main_menu.hpp,
// context_menu.hpp). Also here: the join dialog's opening from the File
// menu and its closing with Escape.

#include <array>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/json/value.hpp"
#include "ui/theme.hpp"
#include "ui/window_model.hpp"

namespace sketvane::engine {
class Engine;
}

namespace sketvane::ui {

class EditorApp;
class WidgetMemory;

// What the menu bodies reach of the editor. Hooks left empty fall back as
// each says.
struct MenuBodyHost {
  engine::Engine* engine = nullptr;
  // Whether a command can run from a menu; `is_menu_action` when empty.
  std::function<bool(std::string_view command)> available;
  // Whether a view or preference toggle is on, for check marks; nothing is
  // checked when empty.
  std::function<bool(std::string_view command)> toggle_on;
  // The shortcut text of a command on this platform; the built-in table's
  // when empty.
  std::function<std::optional<std::string>(std::string_view command)> shortcut;
  // Performs a menu action (`run_menu_action`).
  std::function<void(std::string_view command)> run_action;
  // The command runner; none when the command failed (the runner showed
  // why).
  std::function<std::optional<base::json::Value>(std::string_view id, const base::json::Value& args)> run_command;
  // The toolkit shows every window inside the main one (one-window mode),
  // so "New window" cannot open one.
  bool windows_embedded = false;
  // The recent files, most recent first.
  std::vector<std::string> recent_files;
  // Leaves the home screen (a recent file was opened).
  std::function<void()> leave_home;
  // The installed plugins' rows at the top of "Plugins"; true when one was
  // chosen (and started).
  std::function<bool()> plugin_rows;
  // Opens the actions palette with the query given (empty from a click on
  // "Actions…", the letters typed while the main menu was open otherwise).
  std::function<void(std::string query)> open_palette;
  // The canvas rectangle in screen points.
  Rect canvas_rect;
};

// The host over the editor: its engine, command runner, recent files, home
// screen, palette and canvas; `run_action` performs menu actions.
MenuBodyHost menu_body_host(EditorApp& app, std::function<void(std::string_view command)> run_action);

inline constexpr float kMinMenuWidth = 240.0f;

// Whether a menu row of the command is enabled: it can run, and "New
// window" only when windows are not embedded.
bool menu_command_enabled(const MenuBodyHost& host, std::string_view command);
// The command's shortcut text as the host gives it.
std::optional<std::string> menu_shortcut(const MenuBodyHost& host, std::string_view command);

// At the start of every menu body: the larger of 240 and the widest row
// noted in this language becomes the exact width of the body's rows.
// Returns that width.
float menu_width_setup();

// The rows of the menu at `menu` ("File", "Edit/Copy as"); true when a row
// was chosen (and its command started) in this frame.
bool menu_contents(const MenuBodyHost& host, std::string_view menu);

// The body of one submenu of the menu bar.
bool menu_bar_submenu(const MenuBodyHost& host, std::string_view menu);

// A submenu row labelled `label` inside the open menu `parent`: hovering
// it makes `path` the parent's open submenu, and while it is open `body`
// fills its popup. Hands back what `body` returned, false while closed.
bool menu_submenu(std::string_view parent, const std::string& path, std::string_view label,
                  const std::function<bool()>& body);

// The body of "Open recent": one row per path, enabled when the file
// exists, then "Clear recent". {"index": n} or {"clear": true} for a click,
// none otherwise.
std::optional<base::json::Value> recent_files_menu(std::span<const std::string> recent_paths, const UiTokens& tokens);

// The label of a recent file: its file name, or the whole path when it
// has none.
std::string recent_file_label(std::string_view path);

// Where a submenu opens beside the row that leads to it: `gap` points right
// of the row's right edge and 8 points above its top.
std::array<float, 2> submenu_origin(const Rect& row, float gap);

// The popups that menus opened this frame beside themselves (submenus),
// so that a press inside one counts as a press inside its menu.
void note_submenu_rect(WidgetMemory& memory, int frame, const Rect& rect);
bool pointer_over_submenu(const WidgetMemory& memory, int frame, float x, float y);

// The join dialog's fields: the link typed into it (present while it is
// open), what it is waiting for while a join runs, and a request to focus
// the link field once.
struct JoinDialogState {
  std::optional<std::string> text;
  std::optional<std::string> pending;
  bool focus_link = false;
};

// Opens the dialog with `text` in its link field, focused on its next frame.
void open_join_dialog(JoinDialogState& dialog, std::string_view text);

// While the dialog is open, takes this frame's Escape presses out of the
// input and, when there was one, closes it, keeping nothing typed. True
// when it closed.
bool close_join_dialog_on_escape(JoinDialogState& dialog);
// The same decision with the key press already read.
bool close_join_dialog_on_escape(JoinDialogState& dialog, const std::function<bool()>& take_escape);

}  // namespace sketvane::ui
