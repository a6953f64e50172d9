#pragma once

// The editor's plugin interface outside the panels plugins draw: the
// floating "Plugins" window with the installed plugins, the import of a
// development plugin from its manifest, and the plugin entries at the top
// of the main menu's "Plugins" menu. Nothing here changes plugins itself:
// every change is an engine command run through the command runner.

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/json/value.hpp"
#include "engine/core/prefs_defaults.hpp"
#include "engine/json/plugin_manifest.hpp"
#include "ui/theme.hpp"
#include "ui/window_model.hpp"

namespace sketvane::ui {

class EditorApp;

// An installed plugin as the window and the menu show it: its checked
// manifest and where it came from. Plugins whose stored manifest no longer
// passes the check are left out.
struct InstalledView {
  engine::Manifest manifest;
  std::optional<std::string> path;
  std::optional<std::string> source;
};
std::vector<InstalledView> installed_views(const std::vector<engine::InstalledPlugin>& plugins);

// The one line under an installed plugin's name: its version (when it has
// one), what it may do with the document and where it came from, joined
// with " · ".
std::string plugin_origin_label(const InstalledView& plugin);

// What the window's body reports in one frame; a later report replaces an
// earlier one.
struct PluginsAction {
  struct Remove {
    std::string id;
  };
  struct ImportManifest {};
  // Lists a team server's directory; the address is trimmed and never empty.
  struct Browse {
    std::string server;
  };
  // Opens the install confirmation of a directory plugin.
  struct AskInstall {
    std::string id;
  };
  struct CancelFetch {};
  std::variant<std::monostate, Remove, ImportManifest, Browse, AskInstall, CancelFetch> value;
};

// The "Installed" view: one row per plugin with "Remove", then the import
// button; fills `action`.
void installed_plugins_body(const std::vector<InstalledView>& plugins, const UiTokens& tokens,
                            PluginsAction& action);

// Carries out what the window's body reported. Listing a directory first
// abandons a running install and closes its confirmation.
void carry_out_plugins_action(EditorApp& app, const PluginsAction& action);

// Closes the "Plugins" window: the directory requests still running are
// abandoned with their continuations and the install confirmation closes.
void close_plugins_window(EditorApp& app);

// Per frame of a window: the "Plugins" window while it is open and what
// its body reported, then the open parameters form and the plugin panels
// the engine holds open.
void plugins_window(EditorApp& app);

// Asks for a manifest file and imports the plugin it describes; a
// cancelled dialog does nothing.
void import_plugin_form(EditorApp& app);

// What the "Plugins" menu offers for the installed plugins, in their order:
// a plugin with one command is one row (its name, with "…" when the command
// asks for parameters), one with several a submenu of the command labels;
// the plugins that draw widgets are gathered under "Widgets".
struct PluginMenuRow {
  std::string plugin;
  std::string label;
  struct Command {
    std::string id;
    std::string label;
    bool has_params = false;
  };
  std::vector<Command> commands;
};
struct PluginMenuModel {
  std::vector<PluginMenuRow> rows;
  // Widget plugins: id and name.
  std::vector<std::pair<std::string, std::string>> widgets;
  // Whether the menu shows the separator before its own entries.
  bool separator = false;
};
PluginMenuModel plugin_menu_model(const std::vector<InstalledView>& plugins);

// Draws the plugin entries into the open "Plugins" menu and carries out a
// choice; true when one was chosen.
bool plugin_menu_entries(EditorApp& app, const UiTokens& tokens);

// Starts a plugin command from the interface: a command that asks for
// parameters opens its form (replacing any open one, starting from the
// defaults), any other runs at once; a plugin or command that is not
// installed is still sent, so the engine's refusal reaches the user.
// False when the run failed.
bool run_plugin_from_ui(EditorApp& app, std::string_view plugin, std::string_view command);

// Runs a plugin command through the command runner; on success a
// non-blank "output" text of the result becomes the toast, cut to 200
// characters, unless the command set the toast itself.
std::optional<base::json::Value> run_plugin_ui_command(EditorApp& app, std::string_view id,
                                                      const base::json::Value& args);

// The form's title: the command label without its trailing "." and "…",
// trimmed, prefixed with the plugin's name and ": " unless it names it.
std::string plugin_form_title(std::string_view label, std::string_view plugin_name);

// The top-right corner of the i-th plugin panel window: three columns
// leftwards from the screen's right edge, each further row 28 points lower.
std::array<float, 2> panel_window_corner(float screen_right, std::size_t i);

// How the colour picker delivers a colour for a plugin control: into the
// open form of that plugin, sending nothing; else to the plugin at once
// as "plugin.event".
void set_plugin_control_value(EditorApp& app, std::string_view plugin, std::string_view control,
                              const std::string& text);
// The control's current text value: from the plugin's open form, else from
// its first open panel; none when it is not a text.
std::optional<std::string> plugin_control_text(const EditorApp& app, std::string_view plugin,
                                               std::string_view control);

// The rectangle of the window that holds the plugin's controls: its open
// form, else its panel window; none when neither was drawn.
std::optional<Rect> plugin_window_rect(const EditorApp& app, std::string_view plugin);

}  // namespace sketvane::ui
