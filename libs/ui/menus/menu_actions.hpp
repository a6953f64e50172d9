#pragma once

// Every entry of the menus, the actions palette, the keyboard shortcuts and
// the control protocol's "ui.menu.invoke" ends in `run_menu_action`. Most
// ids are engine commands run with {}; a fixed set is done here first
// because it needs the system clipboard, a file dialog or a dialog of the
// editor.

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/json/value.hpp"
#include "doc/tree/document.hpp"
#include "engine/core/engine.hpp"
#include "ui/menus/clipboard.hpp"

namespace sketvane::ui {

class EditorApp;

// What the actions reach. An empty hook means this build cannot do that
// action yet: the action then says so in a notice.
struct MenuActionHost {
  engine::Engine* engine = nullptr;
  SystemClipboard* clipboard = nullptr;
  // What the last copy or cut put on the system clipboard.
  std::optional<std::string>* copied_text = nullptr;

  // The command runner: failures are shown there.
  std::function<std::optional<base::json::Value>(std::string_view id, const base::json::Value& args)> run_command;
  std::function<void(std::string text)> set_notice;
  // An action this build can't do, or one that failed (a copy the
  // clipboard did not take): shown and reported like a failed command.
  std::function<void(std::string text)> refuse;
  // The display form of a key text ("Cmd+S" → "⌘S" on a Mac).
  std::function<std::string(std::string_view keys)> key_label;
  // The first built-in shortcut text of a command.
  std::function<std::optional<std::string>(std::string_view command)> command_shortcut;

  std::function<void()> open_file;
  std::function<void()> save_active_file;
  std::function<void()> save_as;
  std::function<void(bool place_image)> import_file;
  std::function<void()> open_export_dialog;
  // "Export layers": asks where and writes the layers' own exports.
  std::function<void()> export_layers;
  // The version history in the left panel with an empty form for saving a
  // version, or for creating a branch.
  std::function<void(bool branch)> open_version_history;
  std::function<void(std::string_view code)> open_join_dialog;
  std::function<void()> open_publish_dialog;
  std::function<void()> import_plugin;
  // The plugins window, opened through "plugins.manage".
  std::function<void()> open_plugins_window;
  std::function<void()> open_find_replace;
  // The CSS of one layer.
  std::function<std::optional<std::string>(const doc::Document&, doc::NodeId)> generate_css;
};

// The hooks this build has for the application: the runner, the notice,
// the refusal and the file actions. `clipboard` and
// `copied_text` must outlive the host.
MenuActionHost menu_action_host(EditorApp& app, SystemClipboard& clipboard, std::optional<std::string>& copied_text);

// The 13 action ids done here that are not engine commands.
std::span<const std::string_view> ui_side_action_ids();

// False for an empty id; true for a registered command or a UI-side id.
bool is_menu_action(std::string_view id);

void run_menu_action(const MenuActionHost& host, std::string_view id);

// The paste: `text` is the window system's paste event's text, none from
// the menu.
void paste_from_clipboard(const MenuActionHost& host, std::optional<std::string> text);

// The SVG markup of the layers, or none.
std::optional<std::string> selection_svg_text(const doc::Document& document, std::span<const doc::NodeId> ids);

}  // namespace sketvane::ui
