#pragma once

#include <span>
#include <vector>

#include "doc/tree/document.hpp"
#include "doc/tree/node_id.hpp"

namespace sketvane::pathops {

// The order in which the commit after an edit lays out the frames it lays
// out one call each (`frames`: ascending, each once). Every frame comes
// after every one of the frames below it, since a frame that hugs its
// content must see its children's final sizes. A few frames are taken
// deepest first; more are taken by subtrees, each frame right after the
// frames below it (those below a frame's children in ascending order),
// so that the records a frame's call wrote are still in the caches when
// its parent's call reads them again. Where the parent links lead round in
// a cycle or further than walks up the tree follow, deepest first again.
std::vector<doc::NodeId> layout_order(const doc::Document& d, std::span<const doc::NodeId> frames);

}  // namespace sketvane::pathops
