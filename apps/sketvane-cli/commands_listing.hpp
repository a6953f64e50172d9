#pragma once

// The `commands` subcommand: lists the engine's command table, as text for
// people or as JSON for tools, optionally narrowed by a filter text.

#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/registry.hpp"

namespace sketvane::cli {

// One row of the keyboard shortcut table as the listing reads it: the
// command and its two lists of key texts ("Cmd+K"; the platform list holds
// keys such as "F11" that take precedence).
struct ShortcutRow {
  std::string_view command_id;
  std::span<const std::string_view> keys;
  std::span<const std::string_view> platform_keys;
};

// One row of the menu table: menu name, item label ("-" for a separator)
// and command.
struct MenuRow {
  std::string_view menu;
  std::string_view label;
  std::string_view command_id;
};

// What a listing is made from, each in its defined order.
struct CommandTables {
  std::span<const engine::CommandEntry> commands;
  std::span<const ShortcutRow> shortcuts;
  std::span<const MenuRow> menus;
};

// The process-wide tables.
CommandTables command_tables();

// The --filter value lower-cased (full Unicode case mapping); empty without
// the option.
std::string command_filter(const std::optional<std::string>& filter);

// Whether the entry's id, label or parameter help, lower-cased, contains the
// already lower-cased filter. An empty filter matches every entry.
bool command_matches(const engine::CommandEntry& entry,
                     std::string_view filter);

// The matching entries in table order.
std::vector<const engine::CommandEntry*> filter_commands(
    std::span<const engine::CommandEntry> commands, std::string_view filter);

// The key text shown for a command: of the first row for it that has any key
// text, its first platform key, else its first key.
std::optional<std::string_view> command_shortcut(
    std::span<const ShortcutRow> shortcuts, std::string_view command_id);

// The menu name of the first menu row for the command.
std::optional<std::string_view> command_menu(std::span<const MenuRow> menus,
                                             std::string_view command_id);

// The whole listing as printed: two lines per command, or a pretty JSON
// array and a line break.
std::string format_commands(const CommandTables& tables, bool as_json,
                            const std::optional<std::string>& filter);

// Prints the listing of the process-wide tables to `out`; a failed write is
// ignored.
void print_commands(bool json, const std::optional<std::string>& filter,
                    std::FILE* out);

}  // namespace sketvane::cli
