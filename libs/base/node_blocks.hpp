#pragma once

// Memory for the nodes of the persistent containers (PersistentMap,
// PersistentVector).
//
// A change to a shared container makes a new node for each level of its
// path, and dropping the version before frees about as many, all of a few
// sizes. Each thread keeps a few dozen freed blocks of each size for the
// next change instead of handing every one back to the general allocator,
// whose per-thread cache holds only a handful of blocks a size. A block may
// be freed on another thread than the one that took it.

#include <cstddef>

namespace sketvane::base {

// A block of at least `bytes`, aligned for any scalar type.
void* take_node_block(std::size_t bytes);
// Returns a block from take_node_block with the same `bytes`.
void give_node_block(void* block, std::size_t bytes) noexcept;

}  // namespace sketvane::base
