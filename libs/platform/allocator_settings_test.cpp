#include "platform/allocator_settings.hpp"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace sketvane::platform {
namespace {

long minor_faults() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_minflt;
}

// `count` blocks of `bytes` each, written, as a pass writes its records.
std::vector<void*> take_records(std::size_t count, std::size_t bytes) {
  std::vector<void*> blocks;
  blocks.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    void* p = std::malloc(bytes);
    std::memset(p, 0x5a, bytes);
    blocks.push_back(p);
  }
  return blocks;
}

void give_back(std::vector<void*>& blocks) {
  for (auto it = blocks.rbegin(); it != blocks.rend(); ++it) std::free(*it);
  blocks.clear();
}

// The records of one pass, freed, serve the next pass without a page taken
// anew from the system; by default the allocator gives them back on the free
// and every page faults in again.
TEST(AllocatorSettings, FreedRecordsServeTheNextPassWithoutFaults) {
  if (!keep_freed_memory()) GTEST_SKIP() << "this allocator ignores the settings";
  // 16 MB in blocks too large for the allocator's per-thread cache, so that
  // each free reaches the heap.
  constexpr std::size_t kCount = 8 * 1024;
  constexpr std::size_t kBytes = 2000;
  std::vector<void*> blocks = take_records(kCount, kBytes);
  give_back(blocks);
  const long before = minor_faults();
  blocks = take_records(kCount, kBytes);
  const long faults = minor_faults() - before;
  give_back(blocks);
  // 4,000 pages without the settings; a few for the list of blocks.
  EXPECT_LT(faults, 64);
}

// A block above the mapping size still goes back to the system when freed,
// so a document's text read once does not stay resident: taken again, each
// of its pages faults in anew.
TEST(AllocatorSettings, LargeBlocksGoBackWhenFreed) {
  if (!keep_freed_memory()) GTEST_SKIP() << "this allocator ignores the settings";
  constexpr std::size_t kBytes = static_cast<std::size_t>(kMappedBlockBytes) + (8u << 20);
  for (int round = 0; round < 2; ++round) {
    const long before = minor_faults();
    auto* p = static_cast<char*>(std::malloc(kBytes));
    ASSERT_NE(p, nullptr);
    std::memset(p, 0x5a, kBytes);
    const long faults = minor_faults() - before;
    std::free(p);
    EXPECT_GT(faults, static_cast<long>(kBytes / static_cast<std::size_t>(sysconf(_SC_PAGESIZE)) / 2)) << round;
  }
}

}  // namespace
}  // namespace sketvane::platform
