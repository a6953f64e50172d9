#pragma once

// The plugins section at the end of the Inspect tab: one row per command
// of the installed plugins, each running that command. Nothing at all when
// no installed plugin offers a command.

#include <string>
#include <vector>

#include "engine/core/prefs_defaults.hpp"

namespace sketvane::ui {
class EditorApp;
}

namespace sketvane::ui::dev_mode {

// A command an installed plugin offers: the plugin's id, the command's id
// and its label, in the order of the plugins and of their manifests.
struct PluginCommandRow {
  std::string plugin;
  std::string command;
  std::string label;
  friend bool operator==(const PluginCommandRow&, const PluginCommandRow&) = default;
};
std::vector<PluginCommandRow> plugin_command_rows(const std::vector<engine::InstalledPlugin>& plugins);

void plugins_section(EditorApp& app);

}  // namespace sketvane::ui::dev_mode
