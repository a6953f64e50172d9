#pragma once

// Blocks of one size kept together, apart from everything else a program
// allocates.
//
// The general allocator carves blocks from its heap in the order they are
// asked for, so a block that belongs beside each of many records (a layer's
// kind data beside its layer record) ends up between those records, and a
// walk over the records reads them spread over more pages and lines than
// they fill. A pool carves its blocks from slabs of its own and keeps the
// blocks given back for the next ones it is asked for. A block may be given
// back on another thread than the one that took it.
//
// The pool hands out the free block lowest in the oldest slab that has one,
// whatever order the blocks came back in: the blocks a pass takes one after
// another lie one after another, as they do when carved from a fresh slab,
// where handing back the block given back last would scatter them once the
// order of the frees differs from that of the takes (a document dropped in
// id order whose records a walk made in tree order).
//
// The slabs lie in regions that the pool maps from the system itself, many
// slabs one after another and nothing else between them: a slab is aligned
// to its size, which the general allocator gives only by leaving unused
// memory beside it. A region's pages come in as its slabs are first used. A
// region whose blocks have all come back stays with the pool for the next
// pass while the pool keeps fewer than kKeptIdleBytes of such regions, and
// goes back to the system otherwise, so that a large document dropped does
// not leave all of its records' memory with the pool.

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

namespace sketvane::base {

class BlockPool {
 public:
  // The regions with no block handed out that a pool keeps at most, in
  // bytes: what a pass over a document of a few hundred thousand layers
  // copies and then drops, as much as the programs set the general
  // allocator to keep of what is freed.
  static constexpr std::size_t kKeptIdleBytes = std::size_t{64} << 20;

  // Blocks of `block_bytes` rounded up to a multiple of `align`, each
  // aligned to it: 16 (any scalar type) or a larger power of two, such as
  // a cache line's 64, so that a block of a few lines spans no more lines
  // than it fills.
  explicit BlockPool(std::size_t block_bytes, std::size_t align = 16);
  BlockPool(const BlockPool&) = delete;
  BlockPool& operator=(const BlockPool&) = delete;
  // The regions go back to the system with the pool: every block must be
  // back by then.
  ~BlockPool();

  // A block of the pool's size: the free one lowest in the oldest slab
  // that has one. Throws std::bad_alloc when the system has no memory for
  // another region.
  void* take();
  // Gives back a block that take() returned.
  void give(void* block) noexcept;

  std::size_t block_bytes() const { return bytes_; }
  // The blocks taken and not given back.
  std::size_t live() const;
  // The bytes of the regions the pool holds, in use or not.
  std::size_t mapped_bytes() const;
  // The bytes of the blocks handed out by every pool of the program and not
  // given back: what the pools hold for their users, as the general
  // allocator's count of bytes in use gives what it holds for its own.
  static std::size_t taken_bytes_of_all();

 private:
  struct Slab;
  struct Region {
    // Null while the place in regions_ is free.
    std::byte* base;
    // The slabs made so far, from the region's start.
    std::size_t made;
    // Of those, the slabs with every block free.
    std::size_t empty;
  };

  void* take_locked();
  void give_locked(void* block) noexcept;
  Slab* make_slab();
  void map_region();
  // Whether a region keeps no block handed out.
  static bool idle(const Region& r) { return r.made != 0 && r.empty == r.made; }
  void release(std::size_t region) noexcept;
  void unmap(std::byte* base) noexcept;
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
  // A region holds 2^region_shift_ slabs.
  std::size_t region_shift_;
  mutable std::mutex mutex_;
  // The regions by place; a slab's index is its region's place times the
  // slabs a region holds, plus its own place in the region.
  std::vector<Region> regions_;
  // The slabs by index, null where none is made.
  std::vector<Slab*> slabs_;
  // A bit for each slab of slabs_, set while it has a free block.
  std::vector<std::uint64_t> open_;
  // No word of open_ before this one has a bit set.
  std::size_t first_open_word_ = 0;
  // The region whose slabs are not all made yet, if any (regions_.size()
  // when none): new slabs come from it before another region is mapped.
  std::size_t growing_ = 0;
  std::size_t idle_regions_ = 0;
  std::size_t mapped_regions_ = 0;
  std::size_t live_ = 0;
  // The pools of the program, for taken_bytes_of_all().
  BlockPool* prev_ = nullptr;
  BlockPool* next_ = nullptr;
};

}  // namespace sketvane::base
