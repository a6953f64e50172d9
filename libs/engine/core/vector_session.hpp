#pragma once

// Keeping a tab's vector edit session in step with its document: the prune
// that runs with the selection's after every command, undo, redo and
// installed document.

#include "doc/tree/document.hpp"
#include "doc/vector/vector_network.hpp"
#include "engine/core/tab_state.hpp"

namespace sketvane::engine {

// Drops what lies past the end of the active layer's network: vertices,
// segments and handles out of range, an anchor out of range (with its pen
// handle), the region selection and hover when the network's content hash
// is no longer the one they were chosen on, and region points that are no
// longer selected (all of them when no region is selected).
// The network of a vector layer; none when the layer is missing or is not
// a vector.
const doc::VectorNetwork* vector_network_of(const doc::Document& document, NodeId id);

void prune_vector_selection(VectorEditSession& session, const doc::VectorNetwork& network);

// Ends the session when its active layer is missing, not a vector, or not on
// `page`; otherwise prunes it and drops the other edited layers that are no
// longer vectors, keeping only their indices in range. False when the session
// was ended.
bool prune_vector_session(VectorEditSession& session, const doc::Document& document, std::optional<NodeId> page);

}  // namespace sketvane::engine
