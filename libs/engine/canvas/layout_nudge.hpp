#pragma once

// Arrow-key nudges of layers that an auto layout places: instead of moving
// by the nudge amount they change their place in the flow (a swap with the
// neighbour, the next wrapped row, the next grid cell) or move into the
// neighbouring auto-layout container of their parent.

#include <expected>
#include <span>

#include "doc/tree/document.hpp"
#include "engine/core/core_types.hpp"

namespace sketvane::engine {

// Gives the parent's children that appear in `order` the order of `order`;
// every other child keeps its slot. NoSuchNode for a missing parent.
[[nodiscard]] std::expected<void, CommandError> reorder_children_in_place(doc::Document& document, NodeId parent,
                                                                          std::span<const NodeId> order);

// Moves the listed flow children of the auto-layout parent one place:
// `horizontal` for the x axis, `forward` for right or down. True when their
// order, grid cells or parent changed.
[[nodiscard]] std::expected<bool, CommandError> nudge_selection(doc::Document& document, NodeId parent,
                                                                std::span<const NodeId> ids, bool horizontal,
                                                                bool forward);

}  // namespace sketvane::engine
