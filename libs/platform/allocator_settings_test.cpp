#include "platform/allocator_settings.hpp"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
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

long resident_pages() {
  long size = 0;
  long resident = 0;
  if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld %ld", &size, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return resident;
}

// A block above the mapping size still goes back to the system when freed,
// so a document's text read once does not stay resident. Counted in resident
// pages rather than faults: where huge pages are always on, one fault brings
// in 2 MB and the fault count says nothing about what stays.
TEST(AllocatorSettings, LargeBlocksGoBackWhenFreed) {
  if (!keep_freed_memory()) GTEST_SKIP() << "this allocator ignores the settings";
  constexpr std::size_t kBytes = static_cast<std::size_t>(kMappedBlockBytes) + (8u << 20);
  const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  const long block_pages = static_cast<long>(kBytes / page);
  for (int round = 0; round < 2; ++round) {
    const long before = resident_pages();
    // A byte of each page written through a volatile, so that an optimising
    // compiler keeps the writes (and the block) it would otherwise drop as
    // never read.
    auto* const p = static_cast<volatile char*>(std::malloc(kBytes));
    ASSERT_NE(p, nullptr);
    for (std::size_t i = 0; i < kBytes; i += page) p[i] = 0x5a;
    const long written = resident_pages() - before;
    std::free(const_cast<char*>(p));
    const long kept = resident_pages() - before;
    EXPECT_GT(written, block_pages / 2) << round;
    EXPECT_LT(kept, block_pages / 8) << round;
  }
}

// Freed records that the settings keep go back to the system when asked,
// from the top of the heap and from between blocks still held alike.
TEST(AllocatorSettings, FreedRecordsGoBackWhenAsked) {
  if (!keep_freed_memory()) GTEST_SKIP() << "this allocator ignores the settings";
  constexpr std::size_t kCount = 8 * 1024;
  constexpr std::size_t kBytes = 2000;
  const long record_pages = static_cast<long>(kCount * kBytes / static_cast<std::size_t>(sysconf(_SC_PAGESIZE)));
  std::vector<void*> blocks = take_records(kCount, kBytes);
  // One block held past the freed ones, so that part of what is freed lies
  // below a block in use rather than at the top.
  std::vector<void*> held = take_records(1, kBytes);
  std::vector<void*> more = take_records(kCount, kBytes);
  give_back(blocks);
  give_back(more);
  const long kept = resident_pages();
  ASSERT_TRUE(give_back_freed_memory());
  const long given = kept - resident_pages();
  give_back(held);
  // The two lots are some 8,000 pages; the settings keep them all until asked.
  EXPECT_GT(given, record_pages * 3 / 2);
}

// A stretch for a large build: the records allocated while it lives come
// from its marked range, one after another, and the range costs no memory
// until they are written; once it ends, freed records serve later
// allocations as before.
TEST(AllocatorSettings, RecordsOfALargeBuildComeFromTheMarkedStretch) {
  if (!keep_freed_memory()) GTEST_SKIP() << "this allocator ignores the settings";
  constexpr std::size_t kStretch = 48u << 20;
  const long resident_before = resident_pages();
  std::vector<void*> blocks;
  blocks.reserve(20'000);
  {
    HugeHeapStretch stretch(kStretch);
    if (!std::filesystem::exists("/sys/kernel/mm/transparent_hugepage/enabled")) {
      GTEST_SKIP() << "this system has no huge pages on request";
    }
    // The whole huge pages of the stretch, less the partial ones at its ends.
    EXPECT_GE(stretch.marked_bytes(), kStretch - (4u << 20));
    EXPECT_LT(resident_pages() - resident_before, static_cast<long>((2u << 20) / 4096)) << "marked, not written";
    auto* const end = static_cast<char*>(sbrk(0));
    const char* const begin = end - stretch.marked_bytes();
    // 20 MB of records: past the first few megabytes (the stretch's
    // partial first huge page, and room the heap had before), every one.
    std::size_t outside = 0;
    for (int i = 0; i < 20'000; ++i) {
      auto* p = static_cast<char*>(std::malloc(1000));
      std::memset(p, 0x5a, 1000);
      blocks.push_back(p);
      if (i >= 4'000 && (p < begin || p >= end)) ++outside;
    }
    EXPECT_EQ(outside, 0u);
    EXPECT_EQ(static_cast<char*>(sbrk(0)), end) << "the records fit in the stretch";
  }
  give_back(blocks);
  const long before = minor_faults();
  blocks = take_records(8 * 1024, 2000);
  EXPECT_LT(minor_faults() - before, 64);
  give_back(blocks);
}

// Pages faulted in ahead of a build stay within reach of it: what is
// resident once the stretch ends is what the records took and at most
// kFaultAheadBytes beyond (and a huge page each for the step in progress and
// the partial one at the start), whether the build took much or nothing.
TEST(AllocatorSettings, PagesFaultedAheadStayWithinReachOfTheBuild) {
  if (!keep_freed_memory()) GTEST_SKIP() << "this allocator ignores the settings";
  if (!std::filesystem::exists("/sys/kernel/mm/transparent_hugepage/enabled")) {
    GTEST_SKIP() << "this system has no huge pages on request";
  }
  constexpr long kPage = 4096;
  constexpr std::size_t kSlack = HugeHeapStretch::kFaultAheadBytes + (4u << 20);
  // The build that takes much first, on the fresh heap of the test's own
  // process (as CTest runs each test); then stretches made over the free top
  // the earlier ones left marked, which must not fault it in as they grow
  // the heap: one under the mapping size (about 28 MB are left free), one
  // beyond it (about 50 MB).
  struct Build {
    std::size_t stretch, records;
  };
  for (const Build build : {Build{48u << 20, 20u << 20}, Build{48u << 20, 0}, Build{96u << 20, 0}}) {
    const std::size_t records = build.records;
    const long before = resident_pages();
    std::vector<void*> blocks;
    blocks.reserve(records / 1000);
    {
      HugeHeapStretch stretch(build.stretch, HugeHeapStretch::FaultAhead::Yes);
      for (std::size_t i = 0; i < records / 1000; ++i) {
        auto* p = static_cast<char*>(std::malloc(1000));
        std::memset(p, 0x5a, 1000);
        blocks.push_back(p);
      }
    }
    const long grown = resident_pages() - before;
    EXPECT_LE(grown, static_cast<long>((records + kSlack) / kPage)) << build.stretch << ", " << records;
    for (void* p : blocks) EXPECT_EQ(static_cast<const char*>(p)[999], 0x5a);
    give_back(blocks);
  }
}

// A stretch too small to hold a huge page marks nothing and changes nothing.
TEST(AllocatorSettings, ASmallBuildTakesNoStretch) {
  HugeHeapStretch stretch(1u << 20);
  EXPECT_EQ(stretch.marked_bytes(), 0u);
}

}  // namespace
}  // namespace sketvane::platform
