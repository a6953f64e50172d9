#pragma once

// A team server's directory entry of a published plugin, as the engine hands
// it out: every element of "plugins" in the plugin.directory.list answer
// (with "installed" and "update" beside the entry's own keys) and the
// "published" of the plugin.directory.publish answer. Written only.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json/value.hpp"
#include "collab/wire_records.hpp"
#include "engine/json/plugin_manifest.hpp"

namespace sketvane::engine {

struct PluginEntry {
  std::string id;
  std::string name;
  // The latest published version.
  std::string version;
  std::string description;
  std::string author;
  // The plugin interface version it is written for.
  std::uint32_t api = 0;
  // The permissions of its manifest. No commands means any command its
  // access allows.
  PluginAccess access = PluginAccess::Read;
  std::vector<std::string> commands;
  bool widget = false;
  // Size and SHA-256 digest of its bundle, which the installer checks.
  std::uint64_t bytes = 0;
  std::string sha256;
  // When it was published, as the directory server sent it.
  std::uint64_t published = 0;
  // The versions the directory holds.
  std::vector<std::string> versions;
  friend bool operator==(const PluginEntry&, const PluginEntry&) = default;
};

// The 13 keys of the entry, all written.
base::json::Value plugin_listing_to_value(const PluginEntry& entry);

// One element of the plugin.directory.list answer: the entry's keys, then
// "installed" (the installed version with the same id, or null) and
// "update" (true when one is installed and the entry's version is newer by
// the plugin version comparison).
base::json::Value plugin_directory_list_entry_to_value(const PluginEntry& entry,
                                                       std::optional<std::string_view> installed);

// The entry a team server sent, read into the engine's form; none when its
// access is neither "read" nor "write".
std::optional<PluginEntry> plugin_entry_from_wire(const collab::PluginEntry& entry);

// A wire entry as the directory commands show it: the 13 keys, or only
// "id" for an entry the engine's form cannot hold.
base::json::Value wire_plugin_listing_to_value(const collab::PluginEntry& entry);
// The same with "installed" and "update" added, as in the listing.
base::json::Value wire_plugin_directory_list_entry_to_value(const collab::PluginEntry& entry,
                                                            std::optional<std::string_view> installed);

}  // namespace sketvane::engine
