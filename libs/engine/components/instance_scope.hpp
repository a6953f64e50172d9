#pragma once

// Whether a layer's properties come from a main component through an
// instance above it.

#include "doc/tree/document.hpp"
#include "engine/core/core_types.hpp"

namespace sketvane::engine {

// True when a layer of the layer's instance scope chain above it is an
// instance: replaced slot content ends the chain, so it is not inside the
// instance that holds the slot. False for a missing layer.
bool is_inside_instance(const doc::Document& document, NodeId id);

}  // namespace sketvane::engine
