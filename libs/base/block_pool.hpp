#pragma once

// Blocks of one size kept together, apart from everything else a program
// allocates.
//
// The general allocator carves blocks from its heap in the order they are
// asked for, so a block that belongs beside each of many records (a layer's
// kind data beside its layer record) ends up between those records, and a
// walk over the records reads them spread over more pages and lines than
// they fill. A pool carves its blocks from slabs of its own, one after the
// other, and keeps the blocks given back for the next ones it is asked for;
// the slabs stay with the pool until the program ends. A block may be given
// back on another thread than the one that took it.

#include <cstddef>
#include <mutex>

namespace sketvane::base {

class BlockPool {
 public:
  // Blocks of `block_bytes` (rounded up to a multiple of 16), aligned for
  // any scalar type.
  explicit BlockPool(std::size_t block_bytes);
  BlockPool(const BlockPool&) = delete;
  BlockPool& operator=(const BlockPool&) = delete;
  // The slabs are freed with the pool: every block must be back by then.
  ~BlockPool();

  // A block of the pool's size; the block given back last comes first.
  void* take();
  // Gives back a block that take() returned.
  void give(void* block) noexcept;

  std::size_t block_bytes() const { return bytes_; }
  // The blocks taken and not given back.
  std::size_t live() const;

 private:
  struct Free {
    Free* next;
  };
  struct Slab;

  void* take_locked();
  void give_locked(void* block) noexcept;

  std::size_t bytes_;
  std::size_t slab_bytes_;
  mutable std::mutex mutex_;
  Free* free_ = nullptr;
  // The part of the newest slab not yet carved.
  std::byte* carve_ = nullptr;
  std::byte* end_ = nullptr;
  Slab* slabs_ = nullptr;
  std::size_t live_ = 0;
};

}  // namespace sketvane::base
