#pragma once

// The text command module's table: every text command with its id, label,
// parameter help and flags, in the module's fixed order. Only the rows whose
// handlers exist are registered.

#include <span>
#include <string_view>

#include "engine/registry.hpp"

namespace sketvane::engine::text_cmd {

struct TextCommandRow {
  std::string_view id;
  std::string_view label;
  std::string_view params_help;
  bool edits_document = false;
  // Shows or ends the text preview.
  bool text_preview = false;
  // Null while the command's handler is not built.
  CommandHandler handler = nullptr;
};

std::span<const TextCommandRow> text_command_table();

CommandResult text_set(Engine& engine, const base::json::Value& args);
CommandResult text_style(Engine& engine, const base::json::Value& args);

}  // namespace sketvane::engine::text_cmd
