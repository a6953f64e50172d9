#pragma once

#include <vector>

#include "engine/core/engine.hpp"

namespace sketvane::engine {

// As set_selection, for ids of layers that the caller found, none of them a
// page, all with the same parent: the pruning asks of their parent alone
// whether it lies on the page, instead of looking each layer up again.
void set_sibling_selection(Engine& engine, std::vector<NodeId> ids);

}  // namespace sketvane::engine
