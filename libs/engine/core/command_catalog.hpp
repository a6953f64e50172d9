#pragma once

// The command catalogue as outside programs read it: one object per command
// of the engine's table, with its label, menu path, shortcut, parameter help
// and whether it edits the document. The editor's control server and the
// MCP server's headless session answer "engine.commands" with it.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "base/json/value.hpp"

namespace sketvane::engine {

class Engine;

// The menu path that shows a command, or none.
using MenuOfCommand = std::function<std::optional<std::string>(std::string_view command)>;

// The menu path of the first main-menu row that runs the command.
std::optional<std::string_view> main_menu_of_command(std::string_view command);

// {"id", "label", "menu", "params", "shortcut", "undoable"} per command of
// the engine's registry, in table order. The shortcut is the text shown on
// platforms other than the Mac (a row's other-platform text, else its Mac
// text); the menu is null when `menu_of` is empty or knows none.
base::json::Value command_catalog_json(const Engine& engine, const MenuOfCommand& menu_of);

}  // namespace sketvane::engine
