#pragma once

// The snapshot of a layer's appearance that the property copy stores and
// that pasting applies: paints, stroke weight and alignment, effects,
// opacity, blend and corners, plus a text layer's base typography, as a
// JSON object in the property vocabulary of the property setter.

#include "base/json/value.hpp"
#include "doc/tree/document.hpp"
#include "engine/core/core_types.hpp"

namespace sketvane::engine {

// Null for a layer missing from the document; never fails.
base::json::Value property_snapshot(const doc::Document& document, NodeId id);

}  // namespace sketvane::engine
