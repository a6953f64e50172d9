/*
 * Joins the engine's command registry, shortcut table and menu table into one printable text.
 * Control runs from print_commands through format_commands, which lower-cases the filter, keeps
 * pointers to the matching entries and hands them to the text or the JSON form. Both forms look up
 * a command's shortcut by its id, and the JSON form its menu too. Rows, spans and pointers are
 * views of the tables passed in, so those tables must outlive the call.
 */
#include "commands_listing.hpp"

#include <fmt/format.h>

#include <iterator>

#include "base/json/value.hpp"
#include "base/json/writer.hpp"
#include "base/utf8.hpp"
#include "engine/core/menu_table.hpp"
#include "engine/core/shortcut_table.hpp"

namespace sketvane::cli {

namespace json = base::json;

namespace {

// The engine's keyboard shortcut table in the listing's row form; the table
// is constant, so its rows are made once.
std::span<const ShortcutRow> shortcut_rows() {
  // A function-local static is initialised once even when threads race for it, and the vector is
  // not changed afterwards, so the returned span stays valid.
  static const std::vector<ShortcutRow> rows = [] {
    std::vector<ShortcutRow> out;
    // The mac keys become the row's keys and the other keys its platform_keys, the list
    // command_shortcut looks at first.
    for (const engine::ShortcutEntry& entry : engine::shortcut_table())
      out.push_back({entry.command, entry.mac_keys.view(), entry.other_keys.view()});
    return out;
  }();
  return rows;
}

// The menu table in the listing's row form, made once like the shortcuts.
std::span<const MenuRow> menu_rows() {
  static const std::vector<MenuRow> rows = [] {
    std::vector<MenuRow> out;
    for (const engine::MenuEntry& entry : engine::main_menu_entries())
      out.push_back({entry.menu, entry.label, entry.command});
    return out;
  }();
  return rows;
}

}  // namespace

CommandTables command_tables() {
  return CommandTables{engine::command_registry().entries(), shortcut_rows(), menu_rows()};
}

std::string command_filter(const std::optional<std::string>& filter) {
  return filter ? base::utf8::to_lower(*filter) : std::string();
}

bool command_matches(const engine::CommandEntry& entry,
                     std::string_view filter) {
  // Searching for an empty text would succeed anyway; returning here saves lower-casing three
  // texts.
  if (filter.empty()) return true;
  auto contains = [filter](std::string_view text) {
    // Only the entry's text is lower-cased here. A filter passed in as "Zoom" would miss the label
    // "Zoom in", so callers go through command_filter first.
    return base::utf8::to_lower(text).find(filter) != std::string::npos;
  };
  return contains(entry.id) || contains(entry.label) ||
         contains(entry.params_help);
}

std::vector<const engine::CommandEntry*> filter_commands(
    std::span<const engine::CommandEntry> commands, std::string_view filter) {
  // The pointers lead into the caller's span, not to copies.
  std::vector<const engine::CommandEntry*> kept;
  for (const auto& entry : commands)
    if (command_matches(entry, filter)) kept.push_back(&entry);
  return kept;
}

std::optional<std::string_view> command_shortcut(
    std::span<const ShortcutRow> shortcuts, std::string_view command_id) {
  for (const auto& row : shortcuts) {
    // A row for the command with both lists empty does not end the search, so a later row can
    // still supply the key.
    if (row.command_id != command_id) continue;
    if (!row.platform_keys.empty()) return row.platform_keys.front();
    if (!row.keys.empty()) return row.keys.front();
  }
  return std::nullopt;
}

std::optional<std::string_view> command_menu(std::span<const MenuRow> menus,
                                             std::string_view command_id) {
  for (const auto& row : menus)
    if (row.command_id == command_id) return row.menu;
  return std::nullopt;
}

namespace {

// Null stands for a missing menu or shortcut, so each JSON row has the same six keys.
json::Value text_or_null(std::optional<std::string_view> text) {
  return text ? json::Value(*text) : json::Value(nullptr);
}

std::string format_text(const CommandTables& tables,
                        std::span<const engine::CommandEntry* const> kept) {
  std::string out;
  for (const auto* entry : kept) {
    auto shortcut = command_shortcut(tables.shortcuts, entry->id);
    fmt::format_to(std::back_inserter(out), "{}{}  {}", entry->id,
                   entry->edits_document ? "*" : "", entry->label);
    if (shortcut) fmt::format_to(std::back_inserter(out), " ({})", *shortcut);
    // The help line is written even when the help is empty, as four spaces, which keeps the form
    // at two lines per command.
    fmt::format_to(std::back_inserter(out), "\n    {}\n", entry->params_help);
  }
  return out;
}

std::string format_json(const CommandTables& tables,
                        std::span<const engine::CommandEntry* const> kept) {
  json::Array rows;
  rows.reserve(kept.size());
  for (const auto* entry : kept) {
    rows.emplace_back(json::Object{
        {"id", json::Value(entry->id)},
        {"label", json::Value(entry->label)},
        {"menu", text_or_null(command_menu(tables.menus, entry->id))},
        {"params", json::Value(entry->params_help)},
        {"shortcut",
         text_or_null(command_shortcut(tables.shortcuts, entry->id))},
        {"undoable", json::Value(entry->edits_document)},
    });
  }
  return json::to_pretty_string(json::Value(std::move(rows)), "  ") + "\n";
}

}  // namespace

std::string format_commands(const CommandTables& tables, bool as_json,
                            const std::optional<std::string>& filter) {
  auto kept = filter_commands(tables.commands, command_filter(filter));
  return as_json ? format_json(tables, kept) : format_text(tables, kept);
}

void print_commands(bool json, const std::optional<std::string>& filter,
                    std::FILE* out) {
  // The parameter json hides the namespace alias of that name inside this function.
  auto text = format_commands(command_tables(), json, filter);
  (void)std::fwrite(text.data(), 1, text.size(), out);
}

}  // namespace sketvane::cli
