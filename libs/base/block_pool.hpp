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
// memory beside it. A region's pages come in as its slabs are first used:
// in the pool's first region as small pages, and in every region beyond it
// as one huge page where the system hands them out, so that the blocks of
// a large document, which a pass reaches all over, take few entries of the
// processor's address cache. A region whose blocks have all come back
// stays with the pool for the next pass while the pool keeps fewer than
// kKeptIdleBytes of such regions, and goes back to the system otherwise,
// so that a large document dropped does not leave all of its records'
// memory with the pool.
//
// A slab's pages are brought in by the take that makes it, or, for a build
// that knows about how many blocks it will take, ahead of the takes by a
// thread of their own (BlockPool::PagesAhead), in huge pages where the
// system has them: the system finds and zeroes each page as it first comes
// in, which a build of 10^5 records otherwise waits for on its own thread,
// 4 KiB at a time.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <thread>
#include <vector>

#include "base/short_lock.hpp"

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
  // `kept_idle_bytes` bounds the regions with no block handed out that the
  // pool keeps (kKeptIdleBytes by default).
  explicit BlockPool(std::size_t block_bytes, std::size_t align = 16, std::size_t kept_idle_bytes = kKeptIdleBytes);
  BlockPool(const BlockPool&) = delete;
  BlockPool& operator=(const BlockPool&) = delete;
  // The regions go back to the system with the pool: every block must be
  // back by then.
  ~BlockPool();

  class Run;
  class PagesAhead;

  // Maps the regions that `blocks` more blocks need beyond the free ones,
  // and gives the slabs not made yet that those blocks will come from, in
  // the order the takes will make them. Each is brought in once, by
  // whoever claims it first: the run's thread (Run::claim) or the take that
  // makes it. Nothing of a run is written by the pool until a take makes
  // its slab. Throws std::bad_alloc when the system has no memory for the
  // regions. At most one run is open at a time: a second one is empty.
  std::shared_ptr<Run> reserve(std::size_t blocks);
  // Closes a run that reserve() gave, once nothing claims from it any more:
  // the pages brought in for slabs not made go back to the system, and the
  // regions of which no slab was made are unmapped.
  void close(const std::shared_ptr<Run>& run) noexcept;

  // A block of the pool's size: the free one lowest in the oldest slab
  // that has one. Throws std::bad_alloc when the system has no memory for
  // another region.
  void* take();
  // Fills `out` with blocks, each as take() would give it, holding the lock
  // once for all of them. Throws std::bad_alloc as take() does, having
  // given back the blocks it took.
  void take_some(std::span<void*> out);
  // Gives back a block that take() returned.
  void give(void* block) noexcept;

  std::size_t block_bytes() const { return bytes_; }
  // The bytes of a slab: a power of two, 64 KiB or more.
  std::size_t slab_bytes() const { return slab_bytes_; }
  // The blocks taken and not given back.
  std::size_t live() const;
  // The bytes of the regions the pool holds, in use or not.
  std::size_t mapped_bytes() const;
  // The slabs whose pages a take brought in itself, as it made them.
  std::size_t slabs_brought_in_by_takes() const;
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
  void bring_in(std::byte* slab) noexcept;
  void give_locked(void* block) noexcept;
  Slab* make_slab();
  // Small pages in the first region unless asked for huge ones, huge
  // pages beyond it.
  enum class Pages : bool { AsPlaced, Huge };
  std::size_t map_region(Pages pages = Pages::AsPlaced);
  // Whether a region keeps no block handed out.
  static bool idle(const Region& r) { return r.made != 0 && r.empty == r.made; }
  void release(std::size_t region) noexcept;
  void unmap(std::byte* base) noexcept;
  std::uint64_t* free_bits(Slab* slab) const;
  std::byte* first_block(Slab* slab) const;

  std::size_t align_;
  std::size_t kept_idle_bytes_;
  std::size_t bytes_;
  // Slabs are this large and aligned to it (a power of two), so that a
  // block's slab is its address rounded down.
  std::size_t slab_bytes_;
  // The slab's header with its bits of free blocks, before the first block.
  std::size_t header_bytes_;
  std::size_t per_slab_;
  std::size_t words_;
  // How far beyond the block it gives a take asks for the next ones.
  std::size_t write_ahead_;
  // A region holds 2^region_shift_ slabs.
  std::size_t region_shift_;
  mutable ShortLock lock_;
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
  // Regions mapped for a run whose slabs are not begun, in the order new
  // slabs come from them.
  std::vector<std::size_t> pending_;
  // The open run, and how many of its slabs are made.
  std::shared_ptr<Run> run_;
  std::size_t run_made_ = 0;
  std::size_t brought_in_by_takes_ = 0;
  std::size_t idle_regions_ = 0;
  std::size_t mapped_regions_ = 0;
  std::size_t live_ = 0;
  // The pools of the program, for taken_bytes_of_all().
  BlockPool* prev_ = nullptr;
  BlockPool* next_ = nullptr;
};

// Blocks of one pool for one thread, taken from it some at a time: threads
// that take blocks side by side, each for records of its own, otherwise meet
// at the pool's lock for every block. The blocks not handed out go back to
// the pool with the batch.
class BlockBatch {
 public:
  explicit BlockBatch(BlockPool& pool) : pool_(pool) {}
  BlockBatch(const BlockBatch&) = delete;
  BlockBatch& operator=(const BlockBatch&) = delete;
  ~BlockBatch() {
    while (next_ < count_) pool_.give(blocks_[next_++]);
  }

  BlockPool& pool() const { return pool_; }
  void* take() {
    if (next_ == count_) {
      pool_.take_some(blocks_);
      next_ = 0;
      count_ = kBlocks;
    }
    return blocks_[next_++];
  }

 private:
  static constexpr std::size_t kBlocks = 32;
  BlockPool& pool_;
  void* blocks_[kBlocks] = {};
  std::size_t next_ = 0;
  std::size_t count_ = 0;
};

// The slabs of a reservation, for a thread that brings their pages in ahead
// of the takes. It reads only what reserve() fixed and its own counters,
// never the pool's slabs or bits, so it may run beside any take.
class BlockPool::Run {
 public:
  Run(std::vector<std::byte*> slabs, std::size_t slab_bytes, std::size_t region_bytes)
      : slabs_(std::move(slabs)), slab_bytes_(slab_bytes), region_bytes_(region_bytes) {}

  // The slabs of the run, claimed or not.
  std::size_t slabs() const { return slabs_.size(); }
  // The slabs from the first one nobody has claimed to the end of its
  // region (or of the run), now claimed by the caller, which brings their
  // pages in; empty when every slab is claimed or when `ahead` slabs
  // beyond those the takes have made already are.
  std::span<std::byte> claim(std::size_t ahead);
  // Whether every slab is claimed.
  bool done() const { return next_.load(std::memory_order_relaxed) >= slabs_.size(); }

 private:
  friend class BlockPool;
  // Claims slab `k` for the take that makes it: false when another caller
  // has already claimed it.
  bool claim_for_take(std::size_t k);

  const std::vector<std::byte*> slabs_;
  const std::size_t slab_bytes_;
  const std::size_t region_bytes_;
  // The first slab nobody has claimed.
  std::atomic<std::size_t> next_{0};
  // The slabs the takes have made.
  std::atomic<std::size_t> made_{0};
};

// While it lives, a thread of its own brings in the pages of the slabs that
// `blocks` more blocks of `pool` need, ahead of the takes: the rest of a
// region at once (a whole region as one huge page, where the system has
// one), as soon as the takes come within kAheadBytes of what it has brought
// in. When it ends (the build is done or stopped), the thread stops and the
// pages it brought in for slabs not made go back, so what it brings in
// beyond the build's blocks, at most a region and kAheadBytes, is resident
// only while it lives. A process that cannot start a thread takes as it
// would without.
class BlockPool::PagesAhead {
 public:
  // How near the takes may come to the slabs brought in before the thread
  // brings in the next region: a millisecond of a large read, twice the
  // thread's wait between looks.
  static constexpr std::size_t kAheadBytes = std::size_t{512} << 10;

  PagesAhead(BlockPool& pool, std::size_t blocks);
  ~PagesAhead();
  PagesAhead(PagesAhead&&) = delete;
  PagesAhead& operator=(PagesAhead&&) = delete;

 private:
  BlockPool& pool_;
  std::shared_ptr<Run> run_;
  std::jthread thread_;
};

}  // namespace sketvane::base
