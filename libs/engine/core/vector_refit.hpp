#pragma once

// Fitting a vector layer's box to its drawing after its network changed.

#include <expected>

#include "doc/tree/document.hpp"
#include "engine/core/core_types.hpp"

namespace sketvane::engine {

// For a vector layer whose network gives a non-empty path (curves
// included): the network is shifted so that its bounds start at (0, 0), the
// layer's transform moves to match (the drawing stays in place), and the
// layer's size becomes the bounds' size. Other layers, and a network without
// segments, are only recorded as changed. A missing layer: no such node.
// Bounds, a transform or a size that would not be finite are refused, "the
// points would take the layer out of range", before the layer changes.
[[nodiscard]] std::expected<void, CommandError> refit_vector_layer(doc::Document& document, NodeId id);

}  // namespace sketvane::engine
