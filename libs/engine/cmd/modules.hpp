#pragma once

namespace sketvane::engine {

class CommandRegistry;

// One entry point per command module, called by the registry in its fixed
// order.
void register_edit_commands(CommandRegistry& r);

}  // namespace sketvane::engine
