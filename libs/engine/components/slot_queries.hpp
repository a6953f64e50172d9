#pragma once

// Where slots are: which frames of a tree stand for slot properties, and
// whether a layer takes layers dropped into it. The canvas draws the slot
// marks and searches drop targets with these, so that it and the instance
// tree builder agree on what a slot is.

#include <string>
#include <utility>
#include <vector>

#include "doc/tree/document.hpp"
#include "engine/core/core_types.hpp"

namespace sketvane::engine {

// Whether a layer refuses layers dropped into it, given the answer for its
// parent (asked layer by layer from the top down): an instance is closed; a
// slot frame opens a closed subtree again; anything else follows its
// parent, and a missing layer under a closed parent is closed.
bool closed_to_drops(const doc::Document& document, NodeId id, bool parent_closed);

// The slot frames below the root (the root itself not examined) with their
// property names, depth first in child order. Nested instances and
// replaced slot content are not entered; at most 1,000,000 ids are taken.
std::vector<std::pair<NodeId, std::string>> find_slots(const doc::Document& document, NodeId root);

// The nested instance copies below the layer (itself not examined) whose
// source layer is marked exposed, depth first in child order: a visible one
// is listed and searched further, any other instance is neither; every
// other layer is searched, visible or not. At most 100,000 layers are
// looked at.
std::vector<NodeId> exposed_instances(const doc::Document& document, NodeId layer);

}  // namespace sketvane::engine
