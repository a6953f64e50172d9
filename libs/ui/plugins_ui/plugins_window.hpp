#pragma once

// The editor's plugin interface outside the panels plugins draw: the
// floating "Plugins" window with the installed plugins, the import of a
// development plugin from its manifest, and the plugin entries at the top
// of the main menu's "Plugins" menu. Nothing here changes plugins itself:
// every change is an engine command run through the command runner.

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "engine/core/prefs_defaults.hpp"
#include "engine/json/plugin_manifest.hpp"
#include "ui/theme.hpp"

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
  std::variant<std::monostate, Remove, ImportManifest> value;
};

// The "Installed" view: one row per plugin with "Remove", then the import
// button; fills `action`.
void installed_plugins_body(const std::vector<InstalledView>& plugins, const UiTokens& tokens,
                            PluginsAction& action);

// Per frame of a window: the "Plugins" window while it is open, and what
// its body reported.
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

// Starts a plugin command from the interface. A command that asks for
// parameters needs the parameters form, which this build does not draw
// yet: it refuses instead of running with values nobody chose.
void run_plugin_from_ui(EditorApp& app, std::string_view plugin, std::string_view command);

}  // namespace sketvane::ui
