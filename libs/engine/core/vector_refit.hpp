#pragma once

// Fitting a vector layer's box to its drawing after its network changed.

#include <expected>

#include "doc/tree/document.hpp"
#include "engine/core/core_types.hpp"

namespace sketvane::engine {

// For a vector layer whose network gives a non-empty path with finite bounds
// (curves included): the network is shifted so that those bounds start at
// (0, 0), the layer's transform moves to match (the drawing stays in place),
// and the layer's size becomes the bounds' size. Other layers are only
// recorded as changed. A missing layer: no such node. A transform or size
// that would not be finite is refused, "the points would take the layer out
// of range", before the layer changes.
[[nodiscard]] std::expected<void, CommandError> refit_vector_layer(doc::Document& document, NodeId id);

}  // namespace sketvane::engine
