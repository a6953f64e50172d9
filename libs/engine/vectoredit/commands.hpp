#pragma once

namespace sketvane::engine {

class CommandRegistry;

// The vector edit commands whose handlers exist, in their table order: the
// mode, tool and state, selecting points, moving points, handles and
// curves, deleting, per-point corner radius, caps and joins, connecting two
// points, and the lasso.
// Cold as the other modules' entry points (see cmd/modules.hpp).
[[gnu::cold]] void register_vector_edit_commands(CommandRegistry& r);

}  // namespace sketvane::engine
