#pragma once

// A plugin's manifest: who it is, which WebAssembly module to run, what it
// may do, and the commands it offers with their parameters. Which values
// the fields may take is settled by the plugin code's manifest check; these
// records hold whatever they were given.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json/value.hpp"

namespace sketvane::engine {

// The plugin data keys a widget leaves in a document: on the widget frame
// the id of the plugin that draws it and its state (a JSON object as
// text), on a layer inside it the name of the click target it is. Only the
// widget commands write them; plugins cannot.
inline constexpr std::string_view kWidgetDataKey = "sketvane.widget";
inline constexpr std::string_view kWidgetStateKey = "sketvane.widget.state";
inline constexpr std::string_view kWidgetTargetKey = "sketvane.widget.target";

// What a plugin may do to the document: read it, or read and write it.
enum class PluginAccess : std::uint8_t { Read, Write };

struct Permissions {
  PluginAccess access = PluginAccess::Read;
  // The commands the plugin may call.
  std::vector<std::string> commands;
  friend bool operator==(const Permissions&, const Permissions&) = default;
};

enum class ParamType : std::uint8_t { Text, Number, Boolean, Select, Color, List, Button, Note };

struct Param {
  std::string name;
  std::string label;
  ParamType type = ParamType::Text;
  std::optional<base::json::Value> default_value;  // "default": any JSON value, null included
  std::vector<std::string> options;
  std::optional<double> min;
  std::optional<double> max;
  friend bool operator==(const Param&, const Param&) = default;
};

struct PluginCommand {
  std::string id;
  std::string label;
  std::vector<Param> params;
  friend bool operator==(const PluginCommand&, const PluginCommand&) = default;
};

struct Manifest {
  std::string id;
  std::string name;
  std::string version;
  std::string description;
  std::string author;
  // The module's path inside the plugin.
  std::string main;
  // The plugin interface version.
  std::uint32_t api = 1;
  Permissions permissions;
  std::vector<PluginCommand> commands;
  bool widget = false;
  friend bool operator==(const Manifest&, const Manifest&) = default;
};

}  // namespace sketvane::engine
