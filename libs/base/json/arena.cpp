#include "base/json/arena.hpp"
#include "base/json/large_reads.hpp"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <new>
#include <utility>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace sketvane::base::json::detail {

namespace {
// Large blocks are mapped on their own, aligned to and advised for huge
// pages: a large text's tree then faults in a few pages, not thousands.
constexpr std::size_t kHugePage = std::size_t{2} << 20;
constexpr std::size_t kMapFrom = std::size_t{4} << 20;

Arena::Block* mapped_block(std::size_t bytes) {
#if defined(__linux__)
  const std::size_t size = (bytes + kHugePage - 1) & ~(kHugePage - 1);
  void* p = ::mmap(nullptr, size + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) return nullptr;
  const auto start = reinterpret_cast<std::uintptr_t>(p);
  const std::uintptr_t aligned = (start + kHugePage - 1) & ~std::uintptr_t{kHugePage - 1};
  if (aligned > start) ::munmap(p, aligned - start);
  const std::uintptr_t tail = start + size + kHugePage - (aligned + size);
  if (tail > 0) ::munmap(reinterpret_cast<void*>(aligned + size), tail);
  ::madvise(reinterpret_cast<void*>(aligned), size, MADV_HUGEPAGE);
  auto* b = reinterpret_cast<Arena::Block*>(aligned);
  b->next = nullptr;
  b->bytes = size;
  b->mapped = true;
  return b;
#else
  (void)bytes;
  return nullptr;
#endif
}

void unmap_block(Arena::Block* b) noexcept {
#if defined(__linux__)
  ::munmap(b, b->bytes);
#else
  (void)b;
#endif
}

// The largest mapped block freed lately, kept for the next large text read
// on any thread (a document is often read on one thread and its tree freed
// on another). Mapping fresh huge pages for every large text costs little
// while the host has memory to spare, but while it reclaims memory every
// fault of a huge page waits for it to be found, and a read costs several
// times the parse. The kept block's pages are handed to the system as free
// to take back (MADV_FREE): while memory is plentiful the next text writes
// into them without a fault, and when it runs short they go first, at no
// cost, so the block holds nothing the host needs.
std::atomic<Arena::Block*> g_spare_mapped{nullptr};

void offer_spare(Arena::Block* b) noexcept {
#if defined(__linux__) && defined(MADV_FREE)
  ::madvise(b, b->bytes, MADV_FREE);
#endif
  Arena::Block* old = g_spare_mapped.exchange(b, std::memory_order_acq_rel);
  if (old == nullptr) return;
  // The larger of the two serves more texts; every block is either kept or
  // unmapped, once, whatever other threads do meanwhile.
  if (old->bytes > b->bytes) old = g_spare_mapped.exchange(old, std::memory_order_acq_rel);
  if (old != nullptr) unmap_block(old);
}

Arena::Block* take_spare(std::size_t bytes) noexcept {
  Arena::Block* b = g_spare_mapped.exchange(nullptr, std::memory_order_acq_rel);
  if (b == nullptr) return nullptr;
  if (b->bytes < bytes) {
    // The block mapped for this text is larger, and takes its place once
    // freed.
    unmap_block(b);
    return nullptr;
  }
  b->next = nullptr;
  return b;
}

// The mapped block kept while a LargeReads lives on the thread.
thread_local int t_large_reads = 0;
thread_local Arena::Block* t_kept_mapped = nullptr;

Arena::Block* take_kept_mapped(std::size_t bytes) noexcept {
  Arena::Block* b = t_kept_mapped;
  if (b == nullptr || b->bytes < bytes) return nullptr;
  t_kept_mapped = nullptr;
  b->next = nullptr;
  return b;
}

void release_mapped(Arena::Block* b) noexcept {
  if (t_large_reads > 0) {
    // The larger of the two serves more texts.
    Arena::Block* old = t_kept_mapped;
    if (old == nullptr || old->bytes < b->bytes) {
      t_kept_mapped = b;
      b = old;
    }
    if (b == nullptr) return;
  }
  offer_spare(b);
}

// One freed heap block kept per thread for the next parse there: reading
// small texts one after another (messages, records, history entries) then
// takes no allocation for the tree beyond the first. Blocks up to
// kThreadSpareMax are kept. Beside it, the thread's KeptArena keeps the
// last freed arena of one such block whole; this frees both as the thread
// ends.
constexpr std::size_t kThreadSpareMax = Arena::kKeepBlockMax;
// Mapped blocks are larger than any kept one, so a block small enough to
// keep came from the heap.
static_assert(kMapFrom > kThreadSpareMax);
// A kept block serves only texts that take four times their bytes.
static_assert(kThreadSpareMax / 4 <= Arena::kDenseTextMax);
struct ThreadSpare {
  Arena::Block* block = nullptr;
  ThreadSpare() = default;
  ThreadSpare(const ThreadSpare&) = delete;
  ThreadSpare& operator=(const ThreadSpare&) = delete;
  ~ThreadSpare();
};
// Set once the thread's spare is gone: a tree freed later in the thread's
// exit frees its blocks plainly.
thread_local bool t_spare_gone = false;
thread_local ThreadSpare t_spare;
ThreadSpare::~ThreadSpare() {
  std::free(block);
  block = nullptr;
  KeptArena& k = t_kept_arena;
  if (k.arena != nullptr) std::free(k.arena->blocks);
  k = KeptArena{};
  t_spare_gone = true;
}

// Lets the thread keep a freed arena, once its exit is set to free it.
void open_kept_arena() noexcept {
  KeptArena& k = t_kept_arena;
  if (k.vacant || k.arena != nullptr || t_spare_gone) return;
  // The first use of the spare sets its destructor to run as the thread
  // ends.
  static_cast<void>(t_spare.block);
  k.vacant = true;
}

Arena::Block* new_block(std::size_t bytes) {
  if (bytes <= kThreadSpareMax && !t_spare_gone) {
    Arena::Block* b = t_spare.block;
    if (b != nullptr && b->bytes >= bytes) {
      t_spare.block = nullptr;
      b->next = nullptr;
      return b;
    }
  }
  if (bytes >= kMapFrom) {
    if (Arena::Block* b = take_kept_mapped(bytes)) return b;
    if (Arena::Block* b = take_spare(bytes)) return b;
    if (Arena::Block* b = mapped_block(bytes)) return b;
  }
  void* p = std::malloc(bytes);
  if (p == nullptr) throw std::bad_alloc();
  auto* b = static_cast<Arena::Block*>(p);
  b->next = nullptr;
  b->bytes = bytes;
  b->mapped = false;
  return b;
}

void free_block(Arena::Block* b) noexcept {
  if (b->mapped) {
    release_mapped(b);
    return;
  }
  if (b->bytes <= kThreadSpareMax && !t_spare_gone) {
    // The larger of the two serves more texts.
    Arena::Block* old = t_spare.block;
    if (old == nullptr || old->bytes < b->bytes) {
      t_spare.block = b;
      b = old;
    }
  }
  std::free(b);
}

constexpr std::size_t round8(std::size_t n) { return (n + 7) & ~std::size_t{7}; }
static_assert(Arena::kHead == round8(sizeof(Arena::Block)) + round8(sizeof(Arena)));
}  // namespace

}  // namespace sketvane::base::json::detail

namespace sketvane::base::json {

LargeReads::LargeReads() noexcept { ++detail::t_large_reads; }

LargeReads::~LargeReads() {
  if (--detail::t_large_reads > 0) return;
  if (detail::Arena::Block* b = std::exchange(detail::t_kept_mapped, nullptr)) detail::offer_spare(b);
}

}  // namespace sketvane::base::json

namespace sketvane::base::json::detail {

std::size_t kept_large_block_bytes() noexcept { return t_kept_mapped != nullptr ? t_kept_mapped->bytes : 0; }

std::size_t spare_large_block_bytes() noexcept {
  const Arena::Block* b = g_spare_mapped.load(std::memory_order_acquire);
  return b != nullptr ? b->bytes : 0;
}

void drop_spare_large_block() noexcept {
  if (Arena::Block* b = g_spare_mapped.exchange(nullptr, std::memory_order_acq_rel)) unmap_block(b);
}

Arena* Arena::create_new(std::size_t text_bytes) {
  open_kept_arena();
  const std::size_t want = first_want(text_bytes);
  Block* b = new_block(kHead + want);
  auto* a = new (reinterpret_cast<char*>(b) + round8(sizeof(Block))) Arena();
  a->blocks = b;
  a->cur = reinterpret_cast<char*>(b) + kHead;
  a->end = reinterpret_cast<char*>(b) + b->bytes;
  a->next_block = std::min(want * 2, kBlockMax);
  if (b->bytes <= kThreadSpareMax) a->serves_below = (b->bytes - kHead) / 4 + 1;
  return a;
}

void Arena::destroy_other(Arena* a) noexcept {
  open_kept_arena();
  if (a->serves_below != 0 && t_kept_arena.vacant) {
    destroy(a);
    return;
  }
  Block* b = a->blocks;
  a->~Arena();
  while (b != nullptr) {
    Block* next = b->next;
    free_block(b);
    b = next;
  }
}

void Arena::grow(std::size_t bytes) {
  const std::size_t head = round8(sizeof(Block));
  Block* b = new_block(std::max(next_block, bytes + head));
  // The first block holds the arena itself: new blocks go after it.
  b->next = blocks->next;
  blocks->next = b;
  serves_below = 0;
  cur = reinterpret_cast<char*>(b) + head;
  end = reinterpret_cast<char*>(b) + b->bytes;
  next_block = std::min(next_block * 2, kBlockMax);
}

}  // namespace sketvane::base::json::detail
