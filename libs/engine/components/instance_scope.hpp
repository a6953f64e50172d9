#pragma once

// Whether a layer's properties come from a main component through an
// instance above it.

#include "doc/tree/document.hpp"
#include "engine/core/core_types.hpp"

namespace sketvane::engine {

// True when an ancestor of the layer is an instance (up to 10,000 levels;
// the layer itself does not count). False for a missing layer.
bool is_inside_instance(const doc::Document& document, NodeId id);

}  // namespace sketvane::engine
