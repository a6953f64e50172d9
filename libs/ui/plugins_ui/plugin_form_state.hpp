#pragma once

// The open parameters form of a plugin command, kept in a window's UI
// state between frames.

#include <string>

#include "base/json/value.hpp"

namespace sketvane::ui {

struct PluginFormState {
  std::string plugin;
  // The command's id as it was asked for; empty means the first command.
  std::string command;
  // Parameter name -> value, an object (its keys in byte order).
  base::json::Value values;
};

}  // namespace sketvane::ui
