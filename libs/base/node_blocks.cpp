#include "base/node_blocks.hpp"

#include <new>

#include "base/block_pool.hpp"
#include "base/poison_p.hpp"

namespace sketvane::base {
namespace {

// Under the address sanitizer a kept block is poisoned until it is taken
// again, so that a node used after it was freed is still reported.
using detail::poison;
using detail::unpoison;

// Sizes are kept in steps of 64 bytes up to 1 KiB; a block of a step is
// allocated at the step's full size so that any block of it serves.
constexpr std::size_t kStep = 64;
constexpr std::size_t kSteps = 16;

// Beyond the blocks a thread keeps, each step's blocks come from a pool of
// their own (BlockPool), on cache-line bounds, rather than from the general
// allocator. A change to a large shared container copies one leaf for every
// few entries it writes (a pass over 10^5 layers copies some 6000 leaves of
// the layer map) and dropping the version before frees as many: the general
// allocator's bins at these sizes read and write the headers of each block's
// neighbours to merge free blocks, in a container larger than the caches a
// miss or two a block, and hand the next blocks out wherever the merges left
// room, where a pool gives back the lowest free block, so that the leaves a
// pass copies one after another lie one after another, and spends a bit in
// its slab's header on each.
//
// Each pool keeps at most kStepIdleBytes of regions with no block handed
// out, a quarter of what the records' pool keeps: sixteen steps, of which a
// document's nodes use a few, would otherwise keep up to a gigabyte after a
// large document is dropped. That still holds the leaves a pass over a few
// hundred thousand layers copies and then drops, so that the next pass
// takes them again rather than mapping new ones.
constexpr std::size_t kStepIdleBytes = BlockPool::kKeptIdleBytes / 4;

BlockPool& step_pool(std::size_t s) {
  // Made once and kept for the program's life, so that a node freed by a
  // destructor of another static still goes back.
  static BlockPool* const* const pools = [] {
    auto** made = new BlockPool*[kSteps];
    for (std::size_t i = 0; i < kSteps; ++i) made[i] = new BlockPool((i + 1) * kStep, kStep, kStepIdleBytes);
    return made;
  }();
  return *pools[s];
}

// Enough for the nodes an edit of a large container frees: one a level of
// each copied path.
constexpr int kKept = 32;

struct KeptBlocks {
  void* blocks[kSteps][kKept];
  int count[kSteps] = {};
  ~KeptBlocks();
};

// Set once this thread's kept blocks are gone, for nodes freed by later
// thread-exit destructors.
thread_local bool t_closed = false;
thread_local KeptBlocks t_kept;

KeptBlocks::~KeptBlocks() {
  t_closed = true;
  for (std::size_t s = 0; s < kSteps; ++s) {
    for (int i = 0; i < count[s]; ++i) {
      unpoison(blocks[s][i], (s + 1) * kStep);
      step_pool(s).give(blocks[s][i]);
    }
    count[s] = 0;
  }
}

std::size_t step_of(std::size_t bytes) { return bytes == 0 ? 0 : (bytes - 1) / kStep; }

}  // namespace

void* take_node_block(std::size_t bytes) {
  const std::size_t s = step_of(bytes);
  if (s >= kSteps) return ::operator new(bytes);
  if (!t_closed) {
    KeptBlocks& kept = t_kept;
    if (kept.count[s] > 0) {
      void* block = kept.blocks[s][--kept.count[s]];
      unpoison(block, (s + 1) * kStep);
      return block;
    }
  }
  return step_pool(s).take();
}

void give_node_block(void* block, std::size_t bytes) noexcept {
  const std::size_t s = step_of(bytes);
  if (s < kSteps && !t_closed) {
    KeptBlocks& kept = t_kept;
    if (kept.count[s] < kKept) {
      poison(block, (s + 1) * kStep);
      kept.blocks[s][kept.count[s]++] = block;
      return;
    }
  }
  if (s < kSteps) return step_pool(s).give(block);
  ::operator delete(block);
}

}  // namespace sketvane::base
