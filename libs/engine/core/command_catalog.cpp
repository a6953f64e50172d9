/*
 * Joins separate tables into one JSON list: the registry gives the commands and their order, the
 * shortcut table the key text, and a caller's function the menu path. The main-menu search is a
 * plain lookup with the right shape to serve as the base of such a function.
 */
#include "engine/core/command_catalog.hpp"

#include "engine/core/engine.hpp"
#include "engine/core/menu_table.hpp"
#include "engine/core/registry.hpp"
#include "engine/core/shortcut_table.hpp"

namespace sketvane::engine {

namespace json = base::json;

std::optional<std::string_view> main_menu_of_command(std::string_view command) {
  // Without this, an empty id would match a non-separator row whose command is empty.
  if (command.empty()) return std::nullopt;
  for (const MenuEntry& row : main_menu_entries())
    if (!row.is_separator() && row.command == command) return row.menu;
  return std::nullopt;
}

json::Value command_catalog_json(const Engine& engine, const MenuOfCommand& menu_of) {
  const CommandRegistry& registry = engine.commands ? *engine.commands : command_registry();
  json::Array out;
  out.reserve(registry.entries().size());
  for (const CommandEntry& entry : registry.entries()) {
    // Calling an empty std::function throws, so a missing lookup gives a null menu instead.
    const std::optional<std::string> menu = menu_of ? menu_of(entry.id) : std::nullopt;
    const std::optional<std::string_view> shortcut = shortcut_for_command(entry.id, true);
    out.emplace_back(json::Object{{"id", json::Value(entry.id)},
                                  {"label", json::Value(entry.label)},
                                  {"menu", menu ? json::Value(*menu) : json::Value()},
                                  {"params", json::Value(entry.params_help)},
                                  {"shortcut", shortcut ? json::Value(*shortcut) : json::Value()},
                                  {"undoable", json::Value(entry.edits_document)}});
  }
  return json::Value(std::move(out));
}

}  // namespace sketvane::engine
