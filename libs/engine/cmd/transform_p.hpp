#pragma once

// The one way commands move a layer by a page-space offset.

#include <expected>

#include "doc/tree/document.hpp"
#include "engine/core_types.hpp"

namespace sketvane::engine {

// Moves the layer by (dx, dy) in page coordinates: its transform T becomes
// M⁻¹ · Translate(dx, dy) · M · T, M being its parent's page transform.
// Neither auto layout nor constraints are applied.
[[nodiscard]] std::expected<void, CommandError> move_by_page_offset(doc::Document& document, NodeId id, double dx,
                                                                    double dy);

}  // namespace sketvane::engine
