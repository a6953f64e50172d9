#pragma once

// Blocks of one size kept together, apart from everything else a program
// allocates.
//
// The general allocator carves blocks from its heap in the order they are
// asked for, so a block that belongs beside each of many records (a layer's
// kind data beside its layer record) ends up between those records, and a
// walk over the records reads them spread over more pages and lines than
// they fill. A pool carves its blocks from slabs of its own and keeps the
// blocks given back for the next ones it is asked for; the slabs stay with
// the pool until the program ends. A block may be given back on another
// thread than the one that took it.
//
// The pool hands out the free block lowest in the oldest slab that has one,
// whatever order the blocks came back in: the blocks a pass takes one after
// another lie one after another, as they do when carved from a fresh slab,
// where handing back the block given back last would scatter them once the
// order of the frees differs from that of the takes (a document dropped in
// id order whose records a walk made in tree order).

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

namespace sketvane::base {

class BlockPool {
 public:
  // Blocks of `block_bytes` rounded up to a multiple of `align`, each
  // aligned to it: 16 (any scalar type) or a larger power of two, such as
  // a cache line's 64, so that a block of a few lines spans no more lines
  // than it fills.
  explicit BlockPool(std::size_t block_bytes, std::size_t align = 16);
  BlockPool(const BlockPool&) = delete;
  BlockPool& operator=(const BlockPool&) = delete;
  // The slabs are freed with the pool: every block must be back by then.
  ~BlockPool();

  // A block of the pool's size: the free one lowest in the oldest slab
  // that has one.
  void* take();
  // Gives back a block that take() returned.
  void give(void* block) noexcept;

  std::size_t block_bytes() const { return bytes_; }
  // The blocks taken and not given back.
  std::size_t live() const;

 private:
  struct Slab;

  void* take_locked();
  void give_locked(void* block) noexcept;
  std::uint64_t* free_bits(Slab* slab) const;
  std::byte* first_block(Slab* slab) const;

  std::size_t align_;
  std::size_t bytes_;
  // Slabs are this large and aligned to it (a power of two), so that a
  // block's slab is its address rounded down.
  std::size_t slab_bytes_;
  // The slab's header with its bits of free blocks, before the first block.
  std::size_t header_bytes_;
  std::size_t per_slab_;
  std::size_t words_;
  mutable std::mutex mutex_;
  // In the order they were made.
  std::vector<Slab*> slabs_;
  // No slab before this one has a free block.
  std::size_t first_free_ = 0;
  std::size_t live_ = 0;
};

}  // namespace sketvane::base
