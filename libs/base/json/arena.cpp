#include "base/json/arena.hpp"
#include "base/json/large_reads.hpp"

#include <algorithm>
#include <cstdlib>
#include <new>
#include <utility>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace sketvane::base::json::detail {

namespace {
constexpr std::size_t kFirstBlockMin = 512;
constexpr std::size_t kDenseTextMax = std::size_t{64} << 10;
constexpr std::size_t kBlockMax = std::size_t{64} << 20;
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

// A freed mapped block goes straight back to the system: a process reads a
// large text rarely (a document as it opens), and a block kept for the next
// one would stay resident, tens of megabytes held for nothing, until memory
// ran short.
void unmap_block(Arena::Block* b) noexcept {
#if defined(__linux__)
  ::munmap(b, b->bytes);
#else
  (void)b;
#endif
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
  unmap_block(b);
}

// One freed heap block kept per thread for the next parse there: reading
// small texts one after another (messages, records, history entries) then
// takes no allocation for the tree beyond the first. Blocks up to
// kThreadSpareMax are kept, the size a text of 16 KB starts with.
constexpr std::size_t kThreadSpareMax = std::size_t{64} << 10;
// Beside it, the last freed arena of one such block is kept whole: the next
// small text starts on it without laying out a new arena.
struct ThreadSpare {
  Arena::Block* block = nullptr;
  Arena* arena = nullptr;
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
  if (arena != nullptr) std::free(std::exchange(arena, nullptr)->blocks);
  t_spare_gone = true;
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
}  // namespace

}  // namespace sketvane::base::json::detail

namespace sketvane::base::json {

LargeReads::LargeReads() noexcept { ++detail::t_large_reads; }

LargeReads::~LargeReads() {
  if (--detail::t_large_reads > 0) return;
  if (detail::Arena::Block* b = std::exchange(detail::t_kept_mapped, nullptr)) detail::unmap_block(b);
}

}  // namespace sketvane::base::json

namespace sketvane::base::json::detail {

std::size_t kept_large_block_bytes() noexcept { return t_kept_mapped != nullptr ? t_kept_mapped->bytes : 0; }

Arena* Arena::create(std::size_t text_bytes) {
  // A parsed tree takes up to about twice the bytes of its text; pages of a
  // block that are never written cost nothing. Later blocks double. A small
  // text of short numbers and keys (a message, a record) takes up to four
  // times its bytes: its first block holds that much, so reading it takes
  // one allocation, not two.
  const std::size_t factor = text_bytes <= kDenseTextMax ? 4 : 2;
  const std::size_t want = std::clamp(text_bytes * factor, kFirstBlockMin, kBlockMax);
  const std::size_t head = round8(sizeof(Block)) + round8(sizeof(Arena));
  if (Arena* kept = t_spare.arena; kept != nullptr && kept->blocks->bytes >= head + want) {
    // Its one block, its count at zero and its end are as they were.
    t_spare.arena = nullptr;
    kept->cur = reinterpret_cast<char*>(kept->blocks) + head;
    kept->next_block = std::min(want * 2, kBlockMax);
    return kept;
  }
  Block* b = new_block(head + want);
  auto* a = new (reinterpret_cast<char*>(b) + round8(sizeof(Block))) Arena();
  a->blocks = b;
  a->cur = reinterpret_cast<char*>(b) + head;
  a->end = reinterpret_cast<char*>(b) + b->bytes;
  a->next_block = std::min(want * 2, kBlockMax);
  return a;
}

void Arena::destroy(Arena* a) noexcept {
  Block* b = a->blocks;
  if (b->next == nullptr && !b->mapped && b->bytes <= kThreadSpareMax && t_spare.arena == nullptr &&
      !t_spare_gone) {
    t_spare.arena = a;
    return;
  }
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
  cur = reinterpret_cast<char*>(b) + head;
  end = reinterpret_cast<char*>(b) + b->bytes;
  next_block = std::min(next_block * 2, kBlockMax);
}

}  // namespace sketvane::base::json::detail
