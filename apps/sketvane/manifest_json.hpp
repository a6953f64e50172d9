#pragma once

// The JSON form of a plugin manifest as the preferences keep it.

#include <expected>
#include <string>

#include "base/json/value.hpp"
#include "engine/json/plugin_manifest.hpp"

namespace sketvane::app {

[[nodiscard]] std::expected<engine::Manifest, std::string> manifest_from_value(const base::json::Value& v);

// Leaves out an empty description and author, a false widget, an empty list
// of permitted commands, a command's empty parameter list, and a
// parameter's empty label, empty options and absent default, min and max.
base::json::Value manifest_to_value(const engine::Manifest& m);

}  // namespace sketvane::app
