#pragma once

// What properties a component defines, as one JSON answer: the variant
// properties of its set first, then its own definitions with their
// defaults, and for an instance the values it shows. The command
// "component.properties", dev mode's component playground and the design
// panel read it.

#include "base/json/value.hpp"
#include "doc/tree/document.hpp"
#include "engine/core/core_types.hpp"

namespace sketvane::engine {

// {"component", "conflicts", "properties", "set"} for a component, a set
// (its default variant), an instance or a layer inside a component;
// {"properties": []} for a layer outside any component; null for a layer
// not in the document.
json::Value component_properties_json(const doc::Document& document, NodeId id);

}  // namespace sketvane::engine
