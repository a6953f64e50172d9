#pragma once

#include <cstddef>
#include <expected>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/json/value.hpp"
#include "doc/tree/errors.hpp"

namespace sketvane::engine {

class Engine;

using CommandResult = std::expected<base::json::Value, doc::CommandError>;
using CommandHandler = CommandResult (*)(Engine&, const base::json::Value& args);

// One command. Its texts are constants that live for the process.
struct CommandEntry {
  std::string_view id;
  std::string_view label;
  std::string_view params_help;
  CommandHandler handler = nullptr;
  // A plain undoable edit: a successful run records an undo step titled with
  // the label and becomes the command that "edit.repeat" repeats.
  bool edits_document = false;
};

// Every command in registration order, with an index by exact id.
class CommandRegistry {
 public:
  // Appends an entry; a repeated id keeps both entries, the later one wins
  // lookups, and a warning is logged.
  void add(const CommandEntry& entry);

  const CommandEntry* find(std::string_view id) const;
  const std::vector<CommandEntry>& entries() const { return entries_; }

 private:
  struct Hash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  std::vector<CommandEntry> entries_;
  std::unordered_map<std::string_view, std::size_t, Hash, std::equal_to<>> index_;
};

// A new registry holding every command module's entries in their fixed order.
CommandRegistry build_command_registry();
// The process-wide registry, built once on first use (thread-safe).
const CommandRegistry& command_registry();
// Lookup in the process-wide registry.
const CommandEntry* find_command(std::string_view id);

}  // namespace sketvane::engine
