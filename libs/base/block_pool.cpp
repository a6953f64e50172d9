#include "base/block_pool.hpp"

#include <sys/mman.h>

#include <algorithm>
#include <bit>
#include <chrono>
#include <condition_variable>
#include <limits>
#include <new>
#include <stop_token>
#include <system_error>

#include "base/one_thread.hpp"
#include "base/poison_p.hpp"
#include "base/prefetch.hpp"
#include "base/thread.hpp"

#ifdef SKETVANE_ASAN
#include <sanitizer/lsan_interface.h>
#endif

namespace sketvane::base {
namespace {

// A block is poisoned while it is in the pool, so that a block used after
// it was given back is still reported.
using detail::poison;
using detail::unpoison;

// A slab holds as many blocks as fit in 64 KiB, about a hundred of a layer's
// kind data or 255 layer records (and at least sixteen blocks of any size),
// and nothing beside them but its header. A region holds 2 MiB of slabs, or
// one slab where a slab is larger: few enough that a small document's
// records leave most of its pages untouched (a slab's pages come in when it
// is first used), many enough that a large one's lie in a few hundred
// regions.
constexpr std::size_t kSlabBytes = std::size_t{64} << 10;
constexpr std::size_t kRegionBytes = std::size_t{2} << 20;
constexpr std::size_t kMinAlign = 16;
constexpr std::size_t kMinBlocks = 16;
// How far ahead of the block it gives a take asks for the block it will
// give then (four of a layer's records), and for how many of its lines: a
// layer's record whole, the first lines of a larger block, the next few
// of smaller ones.
constexpr std::size_t kWriteAheadBytes = 1024;
constexpr std::size_t kWriteAheadLines = 4;
constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();

std::size_t round_up(std::size_t n, std::size_t align) { return (n + align - 1) / align * align; }

// Memory the pool maps holds the only pointers to much of what the general
// allocator holds (a record's fields), so the leak checker, which looks
// for pointers in the allocator's own blocks and not in other mappings, is
// told to look in it too.
void watch(std::byte* base, std::size_t bytes) {
#ifdef SKETVANE_ASAN
  __lsan_register_root_region(base, bytes);
#else
  (void)base, (void)bytes;
#endif
}
void unwatch(std::byte* base, std::size_t bytes) {
#ifdef SKETVANE_ASAN
  __lsan_unregister_root_region(base, bytes);
#else
  (void)base, (void)bytes;
#endif
}

// Every pool of the program, for BlockPool::taken_bytes_of_all().
constinit std::mutex pools_mutex;
constinit BlockPool* first_pool = nullptr;

}  // namespace

struct BlockPool::Slab {
  // The slab's place in slabs_.
  std::size_t index;
  std::size_t free;
  // No word of free bits before this one has a bit set.
  std::size_t low_word;
};

BlockPool::BlockPool(std::size_t block_bytes, std::size_t align, std::size_t kept_idle_bytes)
    : align_(std::max(align, kMinAlign)),
      kept_idle_bytes_(kept_idle_bytes),
      bytes_(round_up(std::max<std::size_t>(block_bytes, 1), align_)) {
  slab_bytes_ = std::bit_ceil(std::max(kSlabBytes, kMinBlocks * bytes_ + kSlabBytes / 8));
  region_shift_ = static_cast<std::size_t>(std::countr_zero(std::max<std::size_t>(1, kRegionBytes / slab_bytes_)));
  write_ahead_ = std::max<std::size_t>(1, kWriteAheadBytes / bytes_) * bytes_;
  growing_ = kNone;
  // The header holds a bit for each block; fewer blocks fit the larger it
  // is, so its size is found from above.
  header_bytes_ = round_up(sizeof(Slab) + sizeof(std::uint64_t), align_);
  while (true) {
    per_slab_ = (slab_bytes_ - header_bytes_) / bytes_;
    words_ = (per_slab_ + 63) / 64;
    const std::size_t need = round_up(sizeof(Slab) + words_ * sizeof(std::uint64_t), align_);
    if (need <= header_bytes_) break;
    header_bytes_ = need;
  }
  const std::lock_guard lock(pools_mutex);
  next_ = first_pool;
  if (next_) next_->prev_ = this;
  first_pool = this;
}

BlockPool::~BlockPool() {
  {
    const std::lock_guard lock(pools_mutex);
    (prev_ ? prev_->next_ : first_pool) = next_;
    if (next_) next_->prev_ = prev_;
  }
  for (const Region& r : regions_) {
    if (r.base) unmap(r.base);
  }
}

std::uint64_t* BlockPool::free_bits(Slab* slab) const { return reinterpret_cast<std::uint64_t*>(slab + 1); }

std::byte* BlockPool::first_block(Slab* slab) const { return reinterpret_cast<std::byte*>(slab) + header_bytes_; }

void* BlockPool::take() {
  if (one_thread()) return take_locked();
  const std::lock_guard lock(lock_);
  return take_locked();
}

void BlockPool::take_some(std::span<void*> out) {
  std::unique_lock lock(lock_, std::defer_lock);
  if (!one_thread()) lock.lock();
  std::size_t taken = 0;
  try {
    for (; taken < out.size(); ++taken) out[taken] = take_locked();
  } catch (...) {
    for (std::size_t i = 0; i < taken; ++i) give_locked(out[i]);
    throw;
  }
}

void BlockPool::give(void* block) noexcept {
  if (!block) return;
  if (one_thread()) return give_locked(block);
  const std::lock_guard lock(lock_);
  give_locked(block);
}

std::size_t BlockPool::live() const {
  const std::lock_guard lock(lock_);
  return live_;
}

std::size_t BlockPool::mapped_bytes() const {
  const std::lock_guard lock(lock_);
  return mapped_regions_ * (slab_bytes_ << region_shift_);
}

std::size_t BlockPool::taken_bytes_of_all() {
  const std::lock_guard lock(pools_mutex);
  std::size_t bytes = 0;
  for (const BlockPool* pool = first_pool; pool; pool = pool->next_) bytes += pool->live() * pool->bytes_;
  return bytes;
}

std::size_t BlockPool::map_region(Pages pages) {
  // Room first, so that a region is never mapped without a place to keep
  // it: the lowest free place, or a new one at the end.
  std::size_t place = 0;
  while (place < regions_.size() && regions_[place].base) ++place;
  if (place == regions_.size()) {
    regions_.push_back(Region{nullptr, 0, 0});
    slabs_.resize(regions_.size() << region_shift_, nullptr);
    open_.resize((slabs_.size() + 63) / 64, 0);
  }
  // Mapped twice the region's size, so that a run of it aligned to its
  // size, and so to a slab's, lies within; the ends beyond go back at once
  // (none of it was touched).
  const std::size_t region_bytes = slab_bytes_ << region_shift_;
  const std::size_t span = 2 * region_bytes;
  void* mapped = ::mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) throw std::bad_alloc();
  auto* at = static_cast<std::byte*>(mapped);
  const std::size_t head = (region_bytes - reinterpret_cast<std::uintptr_t>(at) % region_bytes) % region_bytes;
  std::byte* base = at + head;
  const std::size_t tail = span - head - region_bytes;
  // Cutting the ends off a mapping only shrinks it; should the system
  // refuse even that, the mapping goes back whole and the take fails as it
  // would without memory (unmapping all of a mapping splits nothing, which
  // is what the system can refuse).
  if (head != 0 && ::munmap(at, head) != 0) {
    ::munmap(at, span);
    throw std::bad_alloc();
  }
  if (tail != 0 && ::munmap(base + region_bytes, tail) != 0) {
    ::munmap(base, region_bytes + tail);
    throw std::bad_alloc();
  }
  watch(base, region_bytes);
#ifdef MADV_HUGEPAGE
  // Beyond its first region a pool holds the blocks of a large document,
  // which a pass reads and writes all over: in small pages each of them
  // is an entry of the processor's address cache, which holds far fewer
  // than a few hundred regions' pages, so that nearly every block a pass
  // reaches costs a walk of the page tables as well as its miss. A region
  // on a huge page's bounds, marked before anything in it is written,
  // comes in as one huge page where the system hands them out (which also
  // costs the system one page to find and zero instead of 512). The first
  // region stays in small pages, so that a small document's blocks leave
  // most of its pages untouched.
  if (region_shift_ > 0 && (mapped_regions_ > 0 || pages == Pages::Huge)) {
    ::madvise(base, region_bytes, MADV_HUGEPAGE);
  }
#endif
  regions_[place] = Region{base, 0, 0};
  ++mapped_regions_;
  return place;
}

std::size_t BlockPool::slabs_brought_in_by_takes() const {
  const std::lock_guard lock(lock_);
  return brought_in_by_takes_;
}

void BlockPool::bring_in(std::byte* slab) noexcept {
#ifdef MADV_POPULATE_WRITE
  // The slab's pages come in together, in one call rather than one fault
  // each as its blocks are first written, and so mostly as one physical run
  // (which the processor's address cache can hold in fewer entries than
  // pages faulted in one by one between other memory: a second pass over a
  // row of 10^3 layers ran 30 % longer with the slabs of the first region
  // faulted in as written). A pool holds at most one slab more than it
  // fills (beyond its first region, a region more, where the region comes
  // in as one huge page). A kernel without the advice refuses it, and the
  // pages then come in as they are written.
  ::madvise(slab, slab_bytes_, MADV_POPULATE_WRITE);
#else
  (void)slab;
#endif
}

std::shared_ptr<BlockPool::Run> BlockPool::reserve(std::size_t blocks) {
  const std::lock_guard lock(lock_);
  std::vector<std::byte*> slabs;
  if (run_) return std::make_shared<Run>(std::move(slabs), slab_bytes_, slab_bytes_ << region_shift_);
  std::size_t made = 0;
  for (const Region& r : regions_) made += r.made;
  const std::size_t free = made * per_slab_ - live_;
  const std::size_t need = blocks > free ? (blocks - free + per_slab_ - 1) / per_slab_ : 0;
  const std::size_t per_region = std::size_t{1} << region_shift_;
  slabs.reserve(need);
  // The slabs the takes make next: the rest of the growing region, then
  // regions mapped now, which the takes begin in this order.
  if (growing_ != kNone) {
    const Region& r = regions_[growing_];
    for (std::size_t i = r.made; i < per_region && slabs.size() < need; ++i) slabs.push_back(r.base + i * slab_bytes_);
  }
  for (const std::size_t place : pending_) {
    const Region& r = regions_[place];
    for (std::size_t i = 0; i < per_region && slabs.size() < need; ++i) slabs.push_back(r.base + i * slab_bytes_);
  }
  while (slabs.size() < need) {
    pending_.reserve(pending_.size() + 1);
    // A region of the run is brought in whole, ahead of the takes, and so
    // as one huge page even where it is the pool's first.
    const std::size_t place = map_region(Pages::Huge);
    pending_.push_back(place);
    const Region& r = regions_[place];
    for (std::size_t i = 0; i < per_region && slabs.size() < need; ++i) slabs.push_back(r.base + i * slab_bytes_);
  }
  run_ = std::make_shared<Run>(std::move(slabs), slab_bytes_, slab_bytes_ << region_shift_);
  run_made_ = 0;
  return run_;
}

void BlockPool::close(const std::shared_ptr<Run>& run) noexcept {
  const std::lock_guard lock(lock_);
  if (!run || run != run_) return;
  // Pages brought in for slabs no take made go back; the next take that
  // makes one brings it in again. They are first marked for small pages:
  // in a region marked for huge ones the system's collapsing thread would
  // otherwise soon bring the whole region back in as one huge page, and
  // with it every page given back.
  const std::size_t claimed = std::min(run->next_.load(std::memory_order_acquire), run->slabs());
  for (std::size_t k = run_made_; k < claimed;) {
    std::size_t end = k + 1;
    while (end < claimed && run->slabs_[end] == run->slabs_[end - 1] + slab_bytes_) ++end;
#ifdef MADV_NOHUGEPAGE
    ::madvise(run->slabs_[k], (end - k) * slab_bytes_, MADV_NOHUGEPAGE);
#endif
    ::madvise(run->slabs_[k], (end - k) * slab_bytes_, MADV_DONTNEED);
    k = end;
  }
  // Regions none of whose slabs were made go back to the system; the
  // next region mapped takes the lowest free place, as without the run.
  for (const std::size_t place : pending_) {
    Region& r = regions_[place];
    unmap(r.base);
    r = Region{nullptr, 0, 0};
    --mapped_regions_;
  }
  pending_.clear();
  run_.reset();
  run_made_ = 0;
}

std::span<std::byte> BlockPool::Run::claim(std::size_t ahead) {
  std::size_t k = next_.load(std::memory_order_relaxed);
  while (k < slabs_.size() && k < made_.load(std::memory_order_relaxed) + ahead) {
    // The slabs of a region lie one after another; the next region's first
    // lies on its bounds.
    std::size_t end = k + 1;
    while (end < slabs_.size() && reinterpret_cast<std::uintptr_t>(slabs_[end]) % region_bytes_ != 0) ++end;
    if (next_.compare_exchange_weak(k, end, std::memory_order_acq_rel)) return {slabs_[k], (end - k) * slab_bytes_};
  }
  return {};
}

bool BlockPool::Run::claim_for_take(std::size_t k) {
  // The takes make the slabs in order and claim each they make, so nobody
  // has claimed beyond k unless the run's thread has claimed k itself.
  std::size_t next = next_.load(std::memory_order_relaxed);
  while (next <= k) {
    if (next_.compare_exchange_weak(next, k + 1, std::memory_order_acq_rel)) {
      made_.store(k + 1, std::memory_order_relaxed);
      return true;
    }
  }
  made_.store(k + 1, std::memory_order_relaxed);
  return false;
}

namespace {

// Brings in the run's slabs as they are claimed, waiting while it is far
// enough ahead of the takes. A slab the system refuses to bring in faults
// in as written.
void bring_in_ahead(std::stop_token stop, std::shared_ptr<BlockPool::Run> run, std::size_t ahead) {
#ifdef MADV_POPULATE_WRITE
  std::mutex m;
  std::condition_variable_any woken;
  while (!stop.stop_requested() && !run->done()) {
    const std::span<std::byte> slab = run->claim(ahead);
    if (!slab.empty()) {
      if (::madvise(slab.data(), slab.size(), MADV_POPULATE_WRITE) != 0) return;
      continue;
    }
    // A region of records lasts a reading thread a few milliseconds; the
    // thread wakes seldom, as it may share a core with the reading.
    std::unique_lock lock(m);
    woken.wait_for(lock, stop, std::chrono::microseconds(500), [] { return false; });
  }
#else
  (void)stop, (void)run, (void)ahead;
#endif
}

}  // namespace

BlockPool::PagesAhead::PagesAhead(BlockPool& pool, std::size_t blocks) : pool_(pool) {
  // Without the memory for the regions, or a thread, the takes bring their
  // slabs in as they would without.
  try {
    run_ = pool.reserve(blocks);
    if (run_->slabs() == 0) return;
    thread_ = start_named_thread("pages ahead", bring_in_ahead, run_,
                                 std::max<std::size_t>(1, kAheadBytes / pool.slab_bytes_));
  } catch (const std::bad_alloc&) {
  } catch (const std::system_error&) {
  }
}

BlockPool::PagesAhead::~PagesAhead() {
  if (thread_.joinable()) {
    thread_.request_stop();
    thread_.join();
  }
  pool_.close(run_);
}

BlockPool::Slab* BlockPool::make_slab() {
  if (growing_ == kNone) {
    if (pending_.empty()) {
      growing_ = map_region();
    } else {
      growing_ = pending_.front();
      pending_.erase(pending_.begin());
    }
  }
  Region& r = regions_[growing_];
  const std::size_t index = (growing_ << region_shift_) + r.made;
  std::byte* at = r.base + r.made * slab_bytes_;
  // A slab of the open run that its thread has claimed is being brought in
  // there; any other is brought in here.
  if (run_ && run_made_ < run_->slabs()) {
    if (run_->claim_for_take(run_made_++)) {
      bring_in(at);
      ++brought_in_by_takes_;
    }
  } else {
    bring_in(at);
    ++brought_in_by_takes_;
  }
  auto* slab = new (at) Slab{index, per_slab_, 0};
  std::uint64_t* bits = free_bits(slab);
  std::fill(bits, bits + words_, ~std::uint64_t{0});
  if (per_slab_ % 64 != 0) bits[words_ - 1] = (std::uint64_t{1} << (per_slab_ % 64)) - 1;
  poison(first_block(slab), per_slab_ * bytes_);
  slabs_[index] = slab;
  // A region mapped in a place left free lies before the slabs after it.
  open_[index / 64] |= std::uint64_t{1} << (index % 64);
  first_open_word_ = std::min(first_open_word_, index / 64);
  const bool was_idle = idle(r);
  ++r.made;
  ++r.empty;
  idle_regions_ += static_cast<std::size_t>(idle(r)) - static_cast<std::size_t>(was_idle);
  if (r.made == std::size_t{1} << region_shift_) growing_ = kNone;
  return slab;
}

void* BlockPool::take_locked() {
  // The first slab with a free block, found in the bits of the slabs
  // instead of in their headers: after a block comes back to an early slab
  // and is taken again, the next take would otherwise read the header of
  // every full slab after it.
  std::size_t word = first_open_word_;
  while (word < open_.size() && open_[word] == 0) ++word;
  first_open_word_ = word;
  Slab* slab = word == open_.size()
                   ? make_slab()
                   : slabs_[word * 64 + static_cast<std::size_t>(std::countr_zero(open_[word]))];
  std::uint64_t* bits = free_bits(slab);
  std::size_t w = slab->low_word;
  while (bits[w] == 0) ++w;
  slab->low_word = w;
  const std::size_t i = w * 64 + static_cast<std::size_t>(std::countr_zero(bits[w]));
  bits[w] &= bits[w] - 1;
  if (slab->free == per_slab_) {
    Region& r = regions_[slab->index >> region_shift_];
    idle_regions_ -= static_cast<std::size_t>(idle(r));
    --r.empty;
  }
  if (--slab->free == 0) open_[slab->index / 64] &= ~(std::uint64_t{1} << (slab->index % 64));
  ++live_;
  std::byte* block = first_block(slab) + i * bytes_;
  unpoison(block, bytes_);
  // The takes of a pass come one after another from blocks that lie one
  // after another, so the block a few takes on is asked for now, for
  // writing: a copy into a block that has left the caches otherwise waits
  // for the block's lines to be read in before its stores can finish, one
  // block at a time. Past the slab's end the lines may not be there at
  // all, which a prefetch only skips.
  const std::byte* ahead = block + write_ahead_;
  static_assert(kWriteAheadLines == 4);
  prefetch_for_write(ahead);
  prefetch_for_write(ahead + kCacheLine);
  prefetch_for_write(ahead + 2 * kCacheLine);
  prefetch_for_write(ahead + 3 * kCacheLine);
  return block;
}

void BlockPool::give_locked(void* block) noexcept {
  auto* slab = reinterpret_cast<Slab*>(reinterpret_cast<std::uintptr_t>(block) & ~(slab_bytes_ - 1));
  const std::size_t i = static_cast<std::size_t>(static_cast<std::byte*>(block) - first_block(slab)) / bytes_;
  free_bits(slab)[i / 64] |= std::uint64_t{1} << (i % 64);
  slab->low_word = std::min(slab->low_word, i / 64);
  if (slab->free++ == 0) open_[slab->index / 64] |= std::uint64_t{1} << (slab->index % 64);
  first_open_word_ = std::min(first_open_word_, slab->index / 64);
  --live_;
  poison(block, bytes_);
  if (slab->free == per_slab_) {
    const std::size_t place = slab->index >> region_shift_;
    Region& r = regions_[place];
    ++r.empty;
    if (idle(r) && ++idle_regions_ > kept_idle_bytes_ / (slab_bytes_ << region_shift_)) release(place);
  }
}

void BlockPool::release(std::size_t place) noexcept {
  Region& r = regions_[place];
  // The rest of the growing region belongs to the open run, whose thread
  // may be bringing it in.
  if (run_ && place == growing_ && run_made_ < run_->slabs()) return;
  // A region the system does not take back (it would have to split a
  // mapping beyond its limit of them) stays with the pool, idle, and is
  // tried again when the next region falls idle.
  if (::munmap(r.base, slab_bytes_ << region_shift_) != 0) return;
  unpoison(r.base, slab_bytes_ << region_shift_);
  unwatch(r.base, slab_bytes_ << region_shift_);
  const std::size_t first = place << region_shift_;
  for (std::size_t index = first; index < first + r.made; ++index) {
    slabs_[index] = nullptr;
    open_[index / 64] &= ~(std::uint64_t{1} << (index % 64));
  }
  if (growing_ == place) growing_ = kNone;
  r = Region{nullptr, 0, 0};
  --idle_regions_;
  --mapped_regions_;
}

void BlockPool::unmap(std::byte* base) noexcept {
  unpoison(base, slab_bytes_ << region_shift_);
  unwatch(base, slab_bytes_ << region_shift_);
  ::munmap(base, slab_bytes_ << region_shift_);
}

}  // namespace sketvane::base
