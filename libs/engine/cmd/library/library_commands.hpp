#pragma once

// The team-library commands: "libraries.publish" and the "library.*"
// commands, in the order the command list shows them.

#include <vector>

#include "engine/core/registry.hpp"

namespace sketvane::engine {

// Every library command in its fixed order, built or not: an entry whose
// handler does not exist yet has a null handler.
[[gnu::cold]] std::vector<CommandEntry> library_command_table();

// Adds the entries of `library_command_table` that have a handler, in order.
// Cold as the other modules' entry points (see cmd/modules.hpp).
[[gnu::cold]] void register_library_commands(CommandRegistry& r);

}  // namespace sketvane::engine
