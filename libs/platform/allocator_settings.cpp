#include "platform/allocator_settings.hpp"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <stop_token>
#include <system_error>

#include "base/thread.hpp"

#if __has_include(<malloc.h>)
#include <malloc.h>
#endif
#if __has_include(<sys/mman.h>) && __has_include(<unistd.h>)
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace sketvane::platform {

bool keep_freed_memory() {
#if defined(M_TRIM_THRESHOLD) && defined(M_MMAP_THRESHOLD)
  // Setting either fixes both: the allocator otherwise raises them itself
  // only after a mapped block has been freed, which a run of small records
  // never does.
  const bool trim = mallopt(M_TRIM_THRESHOLD, static_cast<int>(kKeptFreeBytes)) == 1;
  const bool mapped = mallopt(M_MMAP_THRESHOLD, static_cast<int>(kMappedBlockBytes)) == 1;
  return trim && mapped;
#else
  return false;
#endif
}

bool give_back_freed_memory() {
#if defined(__GLIBC__)
  (void)malloc_trim(0);
  return true;
#else
  return false;
#endif
}

namespace {

#if defined(__GLIBC__) && defined(M_TOP_PAD) && defined(MADV_HUGEPAGE)
constexpr std::uintptr_t kHugePage = std::uintptr_t{2} << 20;
// The allocator's own padding, which mallopt(3) gives and which is restored.
constexpr int kDefaultTopPad = 128 * 1024;
// Blocks below any threshold from which the allocator maps a block on its
// own, taken to use up the free stretch at the top, and how many at most.
constexpr std::size_t kGrowBlock = 64 * 1024;
constexpr std::size_t kGrowBlocks = 1024;
// What the allocator adds to a block it hands out, at most.
constexpr std::size_t kBlockHeader = 32;

// Faults in the huge pages from `begin` to `end`, the marked stretch below
// the break at `brk`, kFaultAheadBytes ahead of the top of the heap, one
// page a step so that a stop waits for one page at most.
void fault_ahead(std::stop_token stop, char* begin, char* end, char* brk) {
#if defined(MADV_POPULATE_WRITE)
  std::mutex m;
  std::condition_variable_any woken;
  for (char* next = begin; next < end && !stop.stop_requested();) {
    // The top chunk's start is where the allocations have reached.
    const char* top = brk - std::min<std::size_t>(mallinfo2().keepcost, static_cast<std::size_t>(brk - begin));
    if (next < top + HugeHeapStretch::kFaultAheadBytes) {
      // A kernel without the advice refuses it: the pages then fault in as
      // they are written, as without this thread.
      if (madvise(next, kHugePage, MADV_POPULATE_WRITE) != 0) return;
      next += kHugePage;
      continue;
    }
    // A huge page of records lasts a reading thread a few milliseconds.
    std::unique_lock lock(m);
    woken.wait_for(lock, stop, std::chrono::microseconds(200), [] { return false; });
  }
#else
  (void)stop, (void)begin, (void)end, (void)brk;
#endif
}
#endif

}  // namespace

HugeHeapStretch::HugeHeapStretch([[maybe_unused]] std::size_t bytes, [[maybe_unused]] FaultAhead ahead) {
#if defined(__GLIBC__) && defined(M_TOP_PAD) && defined(MADV_HUGEPAGE)
  const std::size_t pad = std::min<std::size_t>(bytes, std::size_t{1} << 30);
  // Only the first thread's allocations come from the program break.
  if (pad < 2 * kHugePage || gettid() != getpid()) return;
  // Frees at the top now keep the stretch rather than give it back, and a
  // heap that grows takes all of it at once.
  if (mallopt(M_TOP_PAD, static_cast<int>(pad)) != 1) return;
  padded_ = true;
  auto* const brk = static_cast<char*>(sbrk(0));
  if (brk == reinterpret_cast<char*>(-1)) return;
  // The allocator's statistics walk every free block of the heap, which
  // after a large document was freed are millions: they are asked once,
  // and the top's size is then followed from where the blocks below land.
  std::size_t top = mallinfo2().keepcost;
  if (top < pad) {
    // Blocks that use up the free stretch at the top until the heap grows,
    // by the pad beyond the last; freed, they join the top again. Only
    // their headers are written, so the pages between stay untouched. An
    // earlier stretch may have left that free top marked, and there each
    // header faults a huge page in: the blocks are as large as still comes
    // from the heap (below the mapping size the settings give), the last
    // just larger than what is left. Where the allocator maps such a block
    // on its own (above the break: the settings were not taken), 64 KiB.
    std::size_t block = static_cast<std::size_t>(kMappedBlockBytes) - kGrowBlock;
    void* blocks[kGrowBlocks];
    std::size_t taken = 0;
    while (taken < kGrowBlocks && static_cast<char*>(sbrk(0)) == brk) {
      const std::size_t size = std::min(block, top + kGrowBlock);
      char* const got = static_cast<char*>(std::malloc(size));
      blocks[taken++] = got;
      if (got > brk) {
        block = kGrowBlock;
      } else if (got != nullptr && got >= brk - top) {
        // Split off the top's low end: the top now begins past the block
        // and its header.
        top = static_cast<std::size_t>(brk - std::min(brk, got + size + kBlockHeader));
      }
    }
    while (taken > 0) std::free(blocks[--taken]);
  }
  auto* const end = static_cast<char*>(sbrk(0));
  if (end == reinterpret_cast<char*>(-1) || end < brk) return;
  // The free stretch at the top runs from where it begins to the break; its
  // whole huge pages are marked.
  const auto b = (reinterpret_cast<std::uintptr_t>(end - mallinfo2().keepcost) + kHugePage - 1) & ~(kHugePage - 1);
  const auto e = reinterpret_cast<std::uintptr_t>(end) & ~(kHugePage - 1);
  if (e <= b) return;
  if (madvise(reinterpret_cast<void*>(b), e - b, MADV_HUGEPAGE) != 0) return;
  marked_ = e - b;
  if (ahead == FaultAhead::Yes) {
    // A process that may start no more threads reads as it would without.
    try {
      faulting_ = base::start_named_thread("heap faulting", fault_ahead, reinterpret_cast<char*>(b),
                                           reinterpret_cast<char*>(e), end);
    } catch (const std::system_error&) {
    }
  }
#endif
}

HugeHeapStretch::~HugeHeapStretch() {
  if (faulting_.joinable()) {
    faulting_.request_stop();
    faulting_.join();
  }
#if defined(__GLIBC__) && defined(M_TOP_PAD) && defined(MADV_HUGEPAGE)
  if (padded_) mallopt(M_TOP_PAD, kDefaultTopPad);
#endif
}

}  // namespace sketvane::platform
