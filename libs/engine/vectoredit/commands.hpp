#pragma once

namespace sketvane::engine {

class CommandRegistry;

// The vector edit commands whose handlers exist, in their table order:
// "vector.edit.begin", "vector.edit.end", "vector.edit.state",
// "vector.edit.tool", "vector.edit.select", "vector.edit.selectAll" and
// "vector.edit.lasso".
void register_vector_edit_commands(CommandRegistry& r);

}  // namespace sketvane::engine
