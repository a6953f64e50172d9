#pragma once

// The one way layers are moved, scaled and turned, shared by the transform
// commands and the canvas tools' drags.

#include <expected>

#include "doc/tree/document.hpp"
#include "engine/core/core_types.hpp"
#include "geom/transform.hpp"

namespace sketvane::engine {

// Moves the layer by (dx, dy) in page coordinates: its transform T becomes
// M⁻¹ · Translate(dx, dy) · M · T, M being its parent's page transform.
// Neither auto layout nor constraints are applied.
[[nodiscard]] std::expected<void, CommandError> move_by_page_offset(doc::Document& document, NodeId id, double dx,
                                                                    double dy);

// Gives the layer the page transform t, through the inverse of its parent's.
// A parent squashed flat, or a transform the layer can't hold in finite
// numbers, is refused and the layer stays as it was.
[[nodiscard]] std::expected<void, CommandError> set_page_transform(doc::Document& document, NodeId id,
                                                                  const geom::Transform& t);

// Scales the layer and everything under it by the factor, as the scale tool
// does: sizes, positions inside it, strokes, corners, effects, grids, guides,
// auto-layout spacing, text sizes and vector points. The layer keeps its own
// position; rotation and skew never change. A factor that is not a finite
// number above 0 changes nothing.
[[nodiscard]] std::expected<void, CommandError> scale_layer(doc::Document& document, NodeId id, double factor);

// Turns the layer about the page point (px, py); positive degrees turn
// counter-clockwise on the page.
[[nodiscard]] std::expected<void, CommandError> rotate_layer_about(doc::Document& document, NodeId id, double px,
                                                                   double py, double degrees);

}  // namespace sketvane::engine
