// The registry's own members and the process-wide registry. The product's
// list of command modules, `build_command_registry`, stands with the modules
// in cmd/modules.cpp, so that the core names no command module.

#include "base/log.hpp"
#include "engine/core/registry.hpp"

namespace sketvane::engine {

bool writes_files_with(const CommandEntry& entry, const base::json::Value& args) {
  if (entry.writes_files) return true;
  for (std::string_view name : entry.file_write_args) {
    if (name.empty()) continue;
    if (const base::json::Value* v = args.is_object() ? args.find(name) : nullptr; v && !v->is_null()) return true;
  }
  return false;
}

void CommandRegistry::add(const CommandEntry& entry) {
  std::size_t pos = entries_.size();
  entries_.push_back(entry);
  auto [it, added] = index_.try_emplace(entry.id, pos);
  if (added) return;
  it->second = pos;
  base::logger("sketvane_engine::cmd")->warn("duplicate command id {}", entry.id);
}

void CommandRegistry::add_built(std::span<const CommandEntry> table) {
  for (const CommandEntry& entry : table)
    if (entry.handler) add(entry);
}

const CommandEntry* CommandRegistry::find(std::string_view id) const {
  auto it = index_.find(id);
  if (it == index_.end() || it->second >= entries_.size()) return nullptr;
  return &entries_[it->second];
}

const CommandRegistry& command_registry() {
  // A function-local static is built exactly once, other threads waiting.
  static const CommandRegistry registry = build_command_registry();
  return registry;
}

const CommandEntry* find_command(std::string_view id) { return command_registry().find(id); }

}  // namespace sketvane::engine
