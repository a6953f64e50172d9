#pragma once

// The plugins section at the end of the Inspect tab: one row per command
// of the installed plugins that only read the document, each starting that
// command as the "Plugins" menu does. Nothing at all when there is none.

#include <string>
#include <vector>

#include "engine/core/prefs_defaults.hpp"

namespace sketvane::ui {
class EditorApp;
}

namespace sketvane::ui::dev_mode {

// A command a read-only plugin offers: the plugin's id, the command's id
// and the row's label (the plugin's name, with " · " and the command's
// label when the plugin has several), in the order of the plugins and of
// their manifests.
struct PluginCommandRow {
  std::string plugin;
  std::string command;
  std::string label;
  friend bool operator==(const PluginCommandRow&, const PluginCommandRow&) = default;
};
std::vector<PluginCommandRow> plugin_command_rows(const std::vector<engine::InstalledPlugin>& plugins);

void inspect_plugin_commands(EditorApp& app);

}  // namespace sketvane::ui::dev_mode
