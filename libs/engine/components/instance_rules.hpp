#pragma once

// Which layers an instance locks. A layer inside an instance copies its
// structure from the main component, so it takes no moved layers and can't
// be reordered, unless it is slot content: a slot frame bound to a slot
// property of its component opens its subtree again.

#include <optional>
#include <string>
#include <vector>

#include "doc/tree/document.hpp"
#include "engine/core/core_types.hpp"

namespace sketvane::engine {

// The layer itself or its nearest ancestor that is a main component (no
// stop at slots); none when there is none.
std::optional<NodeId> owning_component(const doc::Document& document, NodeId id);

// The slot property a frame stands for, with its preferred list: the frame
// (or, following `source` links, at most 16 layers it copies) is bound
// through "slot" in its property references to a slot property of its
// owning component. None for anything else.
struct SlotBinding {
  std::string name;
  std::vector<NodeId> preferred;
};
std::optional<SlotBinding> containing_slot(const doc::Document& document, NodeId id);

// Whether the layer is a slot frame or lies in one below its nearest
// instance (the instance itself is not tested): that slot frame, or none.
std::optional<NodeId> is_in_slot(const doc::Document& document, NodeId id);

// The layer is an instance or lies inside one within its scope chain, and
// is not in a slot.
bool is_instance_locked(const doc::Document& document, NodeId id);

// The first layer of the scope chain, the layer itself first, that is an
// instance.
std::optional<NodeId> enclosing_instance(const doc::Document& document, NodeId id);

}  // namespace sketvane::engine
