#include "base/node_blocks.hpp"

#include <new>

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
      ::operator delete(blocks[s][i]);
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
  return ::operator new((s + 1) * kStep);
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
  ::operator delete(block);
}

}  // namespace sketvane::base
