#include "base/block_pool.hpp"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <new>
#include <random>
#include <set>
#include <span>
#include <thread>
#include <vector>

#include "base/address_sanitizer.hpp"
#ifdef SKETVANE_ASAN
#include <sanitizer/asan_interface.h>
#include <sanitizer/lsan_interface.h>
#endif

namespace sketvane::base {
namespace {

// Blocks taken one after another lie one after another, whatever else is
// allocated between them, each aligned as asked (16 bytes by default) and
// usable to its last byte without touching another; the blocks given back
// are the next ones taken, the lowest first whatever order they came back in.
TEST(BlockPool, BlocksLieTogetherAndComeBackLowestFirst) {
  struct Case {
    std::size_t asked;
    std::size_t align;
    std::size_t bytes;
  };
  const Case cases[] = {{1, 16, 16},    {8, 16, 16},    {16, 16, 16},   {24, 16, 32},
                        {100, 16, 112}, {600, 16, 608}, {5000, 16, 5008}, {1, 64, 64},
                        {200, 64, 256}, {240, 64, 256}, {256, 64, 256}, {300, 128, 384}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.asked << " bytes on " << c.align);
    BlockPool pool(c.asked, c.align);
    EXPECT_EQ(pool.block_bytes(), c.bytes);
    constexpr int kCount = 40;
    std::vector<unsigned char*> blocks;
    std::vector<std::unique_ptr<char[]>> between;
    for (int i = 0; i < kCount; ++i) {
      blocks.push_back(static_cast<unsigned char*>(pool.take()));
      between.push_back(std::make_unique<char[]>(c.asked + 1));
      EXPECT_EQ(reinterpret_cast<std::uintptr_t>(blocks.back()) % c.align, 0u);
      std::memset(blocks.back(), i, c.bytes);
    }
    EXPECT_EQ(pool.live(), static_cast<std::size_t>(kCount));
    // A slab holds sixteen blocks or more, so forty take at most three slabs.
    int apart = 0;
    for (int i = 1; i < kCount; ++i) apart += blocks[i] - blocks[i - 1] != static_cast<std::ptrdiff_t>(c.bytes);
    EXPECT_LE(apart, 2);
    for (int i = 0; i < kCount; ++i) {
      EXPECT_EQ(std::count(blocks[i], blocks[i] + c.bytes, static_cast<unsigned char>(i)),
                static_cast<std::ptrdiff_t>(c.bytes));
    }
    pool.give(blocks[9]);
    pool.give(blocks[2]);
    pool.give(blocks[12]);
    pool.give(blocks[5]);
    EXPECT_EQ(pool.live(), static_cast<std::size_t>(kCount - 4));
    EXPECT_EQ(pool.take(), blocks[2]);
    EXPECT_EQ(pool.take(), blocks[5]);
    EXPECT_EQ(pool.take(), blocks[9]);
    EXPECT_EQ(pool.take(), blocks[12]);
    pool.give(nullptr);
    for (unsigned char* b : blocks) pool.give(b);
    EXPECT_EQ(pool.live(), 0u);
  }
}

// Blocks of several slabs given back in an order of their own (as a
// document's records are dropped in id order after a walk made them in tree
// order) are taken again in the order they lie: slab after slab as the
// slabs were made, and within a slab one after another.
TEST(BlockPool, BlocksGivenBackInAnyOrderAreTakenAgainInTheOrderTheyLie) {
  BlockPool pool(240, 64);
  constexpr std::size_t kCount = 700;
  std::vector<void*> first;
  for (std::size_t i = 0; i < kCount; ++i) first.push_back(pool.take());
  std::vector<void*> back = first;
  std::mt19937 rng(11);
  std::shuffle(back.begin(), back.end(), rng);
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(testing::Message() << "round " << round);
    for (void* b : back) pool.give(b);
    EXPECT_EQ(pool.live(), 0u);
    std::vector<void*> again;
    for (std::size_t i = 0; i < kCount; ++i) again.push_back(pool.take());
    EXPECT_EQ(again, first);
    std::reverse(back.begin(), back.end());
  }
  for (void* b : first) pool.give(b);
}

// A batch hands out the blocks that takes one after another would, the
// lowest first, and gives back what it did not hand out when it ends;
// batches of several threads taking side by side hand out each block once.
TEST(BlockPool, BatchesHandOutWhatTakesWouldAndGiveTheRestBack) {
  BlockPool pool(240, 64);
  constexpr std::size_t kCount = 100;
  std::vector<void*> plain;
  for (std::size_t i = 0; i < kCount; ++i) plain.push_back(pool.take());
  for (void* b : plain) pool.give(b);
  std::vector<void*> batched;
  {
    BlockBatch batch(pool);
    for (std::size_t i = 0; i < kCount; ++i) batched.push_back(batch.take());
    EXPECT_GT(pool.live(), kCount);
  }
  EXPECT_EQ(batched, plain);
  EXPECT_EQ(pool.live(), kCount);
  for (void* b : batched) pool.give(b);
  EXPECT_EQ(pool.live(), 0u);

  constexpr std::size_t kThreads = 4;
  constexpr std::size_t kEach = 1000;
  std::vector<std::vector<void*>> taken(kThreads);
  {
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < kThreads; ++t) {
      threads.emplace_back([&pool, &out = taken[t]] {
        BlockBatch batch(pool);
        for (std::size_t i = 0; i < kEach; ++i) {
          out.push_back(batch.take());
          std::memset(out.back(), static_cast<int>(i), 240);
        }
      });
    }
    for (std::thread& thread : threads) thread.join();
  }
  std::set<void*> distinct;
  for (const auto& blocks : taken) distinct.insert(blocks.begin(), blocks.end());
  EXPECT_EQ(distinct.size(), kThreads * kEach);
  EXPECT_EQ(pool.live(), kThreads * kEach);
  for (const auto& blocks : taken) {
    for (void* b : blocks) pool.give(b);
  }
  EXPECT_EQ(pool.live(), 0u);
}

// The slabs of a pool lie one after another in the regions it maps, with
// nothing between them but their headers: blocks taken one after another
// lie one after another, and where one slab ends the next slab's first
// block follows within two blocks, except where a region ends (2 MiB). Slabs
// aligned to their size by the general allocator lie a slab or more apart.
TEST(BlockPool, SlabsLieTogether) {
  for (const std::size_t asked : {256, 608, 5000}) {
    SCOPED_TRACE(testing::Message() << asked << " bytes");
    BlockPool pool(asked, 64);
    const std::ptrdiff_t bytes = static_cast<std::ptrdiff_t>(pool.block_bytes());
    constexpr std::size_t kCount = 2000;
    std::vector<std::byte*> blocks;
    for (std::size_t i = 0; i < kCount; ++i) blocks.push_back(static_cast<std::byte*>(pool.take()));
    std::size_t slabs = 0;
    std::size_t regions = 1;
    for (std::size_t i = 1; i < kCount; ++i) {
      const std::ptrdiff_t apart = blocks[i] - blocks[i - 1];
      if (apart == bytes) continue;
      ++(apart > bytes && apart <= 2 * bytes + 64 ? slabs : regions);
    }
    EXPECT_GE(slabs, 2u);
    EXPECT_LE(regions, kCount * pool.block_bytes() / (std::size_t{2} << 20) + 2);
    for (std::byte* b : blocks) pool.give(b);
  }
}

// Regions whose blocks have all come back stay with the pool up to the
// bytes it keeps (kKeptIdleBytes unless it is given less), and go back to
// the system beyond them; the blocks taken after that come from the kept
// regions first, in the order they lie, and then from new ones, and none is
// handed out twice.
TEST(BlockPool, IdleRegionsBeyondTheKeptBytesGoBack) {
  for (const std::size_t kept : {BlockPool::kKeptIdleBytes, std::size_t{4} << 20}) {
    SCOPED_TRACE(kept);
    // Blocks of 60,000 bytes: a slab of 1 MiB holds 17 of them.
    BlockPool pool(60'000, 16, kept);
    std::vector<void*> blocks;
    while (pool.mapped_bytes() < kept + kept / 2) blocks.push_back(pool.take());
    const std::size_t most = pool.mapped_bytes();
    // Half back, from the end: the regions they held go idle, and kept.
    const std::size_t half = blocks.size() / 2;
    for (std::size_t i = blocks.size(); i-- > half;) pool.give(blocks[i]);
    blocks.resize(half);
    EXPECT_EQ(pool.mapped_bytes(), most);
    // The rest back in an order of their own: all but the kept bytes go.
    std::mt19937 rng(5);
    std::shuffle(blocks.begin(), blocks.end(), rng);
    for (void* b : blocks) pool.give(b);
    EXPECT_EQ(pool.live(), 0u);
    EXPECT_EQ(pool.mapped_bytes(), kept);
    blocks.clear();
    std::set<void*> distinct;
    while (pool.mapped_bytes() < most) {
      auto* b = static_cast<unsigned char*>(pool.take());
      std::memset(b, 0xab, pool.block_bytes());
      blocks.push_back(b);
      distinct.insert(b);
    }
    EXPECT_EQ(distinct.size(), blocks.size());
    // The kept regions' blocks lie first and in order within each slab.
    int out_of_order = 0;
    for (std::size_t i = 1; i < blocks.size(); ++i) {
      out_of_order += static_cast<unsigned char*>(blocks[i]) - static_cast<unsigned char*>(blocks[i - 1]) !=
                      static_cast<std::ptrdiff_t>(pool.block_bytes());
    }
    EXPECT_LE(static_cast<std::size_t>(out_of_order), blocks.size() / 17 + 1);
    for (void* b : blocks) pool.give(b);
    EXPECT_EQ(pool.mapped_bytes(), kept);
  }
}

// Whether the mapping that holds `at` asks the system for huge pages, as the
// system lists its mappings; none when it does not list them.
std::optional<bool> marked_huge(const void* at) {
  std::ifstream smaps("/proc/self/smaps");
  if (!smaps) return std::nullopt;
  const auto a = reinterpret_cast<std::uintptr_t>(at);
  bool inside = false;
  for (std::string line; std::getline(smaps, line);) {
    std::uintptr_t begin = 0;
    std::uintptr_t end = 0;
    char dash = 0;
    std::istringstream head(line);
    if (head >> std::hex >> begin >> dash >> end && dash == '-') {
      inside = a >= begin && a < end;
    } else if (inside && line.starts_with("VmFlags:")) {
      return line.find(" hg") != std::string::npos;
    }
  }
  return std::nullopt;
}

// A pool's first region lies in small pages, so that a few blocks keep few
// pages; every region beyond it, where the blocks of a large document lie,
// asks for huge pages before anything in it is written. A pool that gave
// back all of its regions begins in small pages again.
TEST(BlockPool, RegionsBeyondTheFirstAskForHugePages) {
#ifndef MADV_HUGEPAGE
  GTEST_SKIP() << "this system has no advice for huge pages";
#else
  BlockPool pool(256, 64, 0);
  std::vector<void*> blocks{pool.take()};
  if (!marked_huge(blocks.front()).has_value()) GTEST_SKIP() << "/proc/self/smaps lists no flags of mappings";
  const std::size_t region = std::size_t{2} << 20;
  while (pool.mapped_bytes() < 3 * region) blocks.push_back(pool.take());
  EXPECT_EQ(marked_huge(blocks.front()), false);
  EXPECT_EQ(marked_huge(blocks[blocks.size() / 2]), true);
  EXPECT_EQ(marked_huge(blocks.back()), true);
  for (void* b : blocks) pool.give(b);
  EXPECT_EQ(pool.mapped_bytes(), 0u);
  void* again = pool.take();
  EXPECT_EQ(marked_huge(again), false);
  pool.give(again);
#endif
}

// Where each block of a pool lies, as the pool's own order shows it: the
// ordinal of its region (2 MiB, in the order the blocks first reach it) and
// its place in the region. Two pools that take and give alike give the same.
std::vector<std::pair<std::size_t, std::size_t>> places(const std::vector<std::byte*>& blocks) {
  constexpr std::uintptr_t kRegion = std::uintptr_t{2} << 20;
  std::vector<std::uintptr_t> regions;
  std::vector<std::pair<std::size_t, std::size_t>> out;
  for (std::byte* b : blocks) {
    const std::uintptr_t at = reinterpret_cast<std::uintptr_t>(b);
    const auto r = std::find(regions.begin(), regions.end(), at / kRegion);
    if (r == regions.end()) regions.push_back(at / kRegion);
    out.emplace_back(static_cast<std::size_t>(std::find(regions.begin(), regions.end(), at / kRegion) - regions.begin()),
                     static_cast<std::size_t>(at % kRegion));
  }
  return out;
}

bool within(const std::vector<std::span<std::byte>>& ranges, const std::byte* b) {
  return std::any_of(ranges.begin(), ranges.end(),
                     [&](std::span<std::byte> r) { return b >= r.data() && b < r.data() + r.size(); });
}

// A run reserved for `n` more blocks, after some were taken, gives the
// slabs that the next takes make: none made already and none they do not
// need (each holds one of the next n blocks, and those lie in the slabs
// made before or in the run's), each claimed once, in order. The takes
// bring in the slabs of the run that nobody claimed and no other, each
// slab after the run as before, and the blocks lie as they do in a pool
// without a run.
TEST(BlockPool, ARunGivesTheSlabsTheNextTakesMakeEachOnce) {
  struct Case {
    std::size_t asked;
    std::size_t align;
    std::size_t taken_before;
    std::size_t reserved;
    // The run's slabs claimed before the takes, at least (all when more).
    std::size_t claimed;
  };
  const Case cases[] = {
      {256, 64, 0, 1000, 1000},      // a fresh pool: regions mapped for the run
      {256, 64, 100, 10, 1000},      // the free blocks suffice: no slab
      {256, 64, 300, 20'000, 1000},  // the rest of a region and two more
      {256, 64, 300, 20'000, 40},    // some claimed, the takes make the rest
      {256, 64, 300, 20'000, 0},     // none claimed: the takes make them all
      {5000, 64, 17, 900, 1000},     // slabs of 128 KiB
      {608, 16, 0, 0, 1000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.asked << " bytes, " << c.taken_before << " taken, " << c.reserved
                                    << " reserved, " << c.claimed << " claimed");
    BlockPool plain(c.asked, c.align);
    BlockPool pool(c.asked, c.align);
    const std::size_t slab = pool.slab_bytes();
    std::vector<std::byte*> plain_blocks;
    std::vector<std::byte*> blocks;
    const auto take_both = [&](std::size_t n) {
      for (std::size_t i = 0; i < n; ++i) {
        plain_blocks.push_back(static_cast<std::byte*>(plain.take()));
        blocks.push_back(static_cast<std::byte*>(pool.take()));
      }
    };
    take_both(c.taken_before);
    const std::shared_ptr<BlockPool::Run> run = pool.reserve(c.reserved);
    std::vector<std::span<std::byte>> ranges;
    std::size_t claimed = 0;
    while (claimed < std::min(c.claimed, run->slabs())) {
      const std::span<std::byte> r = run->claim(run->slabs());
      ASSERT_FALSE(r.empty());
      ASSERT_EQ(r.size() % slab, 0u);
      // Regions lie wherever the system maps them, but never overlap.
      for (const auto& before : ranges) {
        EXPECT_TRUE(r.data() >= before.data() + before.size() || r.data() + r.size() <= before.data());
      }
      ranges.push_back(r);
      claimed += r.size() / slab;
    }
    for (const std::byte* b : blocks) EXPECT_FALSE(within(ranges, b));
    const std::size_t brought_in = pool.slabs_brought_in_by_takes();
    take_both(c.reserved);
    EXPECT_EQ(places(blocks), places(plain_blocks));
    // The takes reach the ranges in the order they were claimed.
    std::size_t reached = 0;
    for (std::size_t i = c.taken_before; i < blocks.size(); ++i) {
      if (reached < ranges.size() && within({ranges[reached]}, blocks[i])) ++reached;
    }
    EXPECT_EQ(reached, ranges.size());
    // Each slab claimed holds one of the n blocks.
    for (const auto& r : ranges) {
      for (std::size_t at = 0; at < r.size(); at += slab) {
        EXPECT_TRUE(std::any_of(blocks.begin() + static_cast<std::ptrdiff_t>(c.taken_before), blocks.end(),
                                [&](std::byte* b) { return b >= r.data() + at && b < r.data() + at + slab; }));
      }
    }
    // The takes made the run's slabs: none is left to claim.
    EXPECT_TRUE(run->claim(run->slabs()).empty());
    EXPECT_EQ(pool.slabs_brought_in_by_takes() - brought_in, run->slabs() - claimed);
    EXPECT_EQ(pool.slabs_brought_in_by_takes() + claimed, plain.slabs_brought_in_by_takes());
    pool.close(run);
    EXPECT_EQ(pool.mapped_bytes(), plain.mapped_bytes());
    take_both(3000);
    EXPECT_EQ(places(blocks), places(plain_blocks));
    EXPECT_EQ(pool.slabs_brought_in_by_takes() + claimed, plain.slabs_brought_in_by_takes());
    for (std::byte* b : plain_blocks) plain.give(b);
    for (std::byte* b : blocks) pool.give(b);
  }
}

// A slab the takes made is never claimed, and a run claims no further
// ahead of the takes than asked: a claim begins at the first slab not made
// and ends where its region does.
TEST(BlockPool, ARunClaimsOnlyAheadOfTheTakes) {
  BlockPool pool(256, 64);
  const std::size_t slab = pool.slab_bytes();
  const std::shared_ptr<BlockPool::Run> run = pool.reserve(40'000);
  ASSERT_GT(run->slabs(), 64u);
  std::vector<std::byte*> blocks;
  // Nothing made: two slabs ahead may be claimed, and the first claim runs
  // to the end of the first region.
  const std::span<std::byte> first = run->claim(2);
  ASSERT_EQ(first.size(), std::size_t{2} << 20);
  EXPECT_TRUE(run->claim(2).empty());
  // The takes make the first region's slabs and the next one's first.
  while (blocks.size() < 20'000 && (blocks.empty() || within({first}, blocks.back()))) {
    blocks.push_back(static_cast<std::byte*>(pool.take()));
  }
  ASSERT_FALSE(within({first}, blocks.back()));
  ASSERT_TRUE(within({first}, blocks[blocks.size() - 2]));
  const std::size_t per_region = (std::size_t{2} << 20) / slab;
  const std::span<std::byte> next = run->claim(1);
  ASSERT_FALSE(next.empty());
  EXPECT_EQ(next.data(), blocks.back() - (reinterpret_cast<std::uintptr_t>(blocks.back()) % slab) + slab);
  EXPECT_EQ(next.size(), (per_region - 1) * slab);
  for (const std::byte* b : blocks) EXPECT_FALSE(within({next}, b));
  // The claims reach a region less one slab past the takes.
  EXPECT_TRUE(run->claim(per_region - 1).empty());
  EXPECT_FALSE(run->claim(per_region).empty());
  pool.close(run);
  for (std::byte* b : blocks) pool.give(b);
}

// Closing a run gives back what no take made: the pages brought in for
// slabs not made, and the regions none of whose slabs was made; the takes
// after it bring their slabs in themselves.
TEST(BlockPool, AClosedRunGivesBackWhatNoTakeMade) {
  const long page = ::sysconf(_SC_PAGESIZE);
  BlockPool pool(256, 64);
  BlockPool plain(256, 64);
  const std::size_t slab = pool.slab_bytes();
  const std::shared_ptr<BlockPool::Run> run = pool.reserve(60'000);
  std::vector<std::span<std::byte>> ranges;
  for (std::span<std::byte> r = run->claim(run->slabs()); !r.empty(); r = run->claim(run->slabs())) {
    ranges.push_back(r);
  }
  ASSERT_GE(ranges.size(), 3u);
#ifdef MADV_POPULATE_WRITE
  const bool populated = ::madvise(ranges[0].data(), ranges[0].size(), MADV_POPULATE_WRITE) == 0;
#else
  const bool populated = false;
#endif
  std::vector<std::byte*> blocks;
  std::vector<std::byte*> plain_blocks;
  for (int i = 0; i < 1000; ++i) {
    blocks.push_back(static_cast<std::byte*>(pool.take()));
    plain_blocks.push_back(static_cast<std::byte*>(plain.take()));
  }
  const std::size_t made = (reinterpret_cast<std::uintptr_t>(blocks.back()) % (std::size_t{2} << 20)) / slab + 1;
  EXPECT_GT(pool.mapped_bytes(), plain.mapped_bytes());
  pool.close(run);
  EXPECT_EQ(pool.mapped_bytes(), plain.mapped_bytes());
  if (populated) {
    // The first region's slabs made keep their pages, the rest are gone.
    std::vector<unsigned char> in(ranges[0].size() / static_cast<std::size_t>(page));
    ASSERT_EQ(::mincore(ranges[0].data(), ranges[0].size(), in.data()), 0);
    const std::size_t kept = made * slab / static_cast<std::size_t>(page);
    for (std::size_t i = 0; i < in.size(); ++i) EXPECT_EQ(in[i] & 1, i < kept ? 1 : 0) << "page " << i;
  }
  const std::size_t brought_in = pool.slabs_brought_in_by_takes();
  for (int i = 0; i < 20'000; ++i) {
    blocks.push_back(static_cast<std::byte*>(pool.take()));
    plain_blocks.push_back(static_cast<std::byte*>(plain.take()));
  }
  EXPECT_EQ(places(blocks), places(plain_blocks));
  EXPECT_EQ(pool.slabs_brought_in_by_takes() - brought_in, plain.slabs_brought_in_by_takes() - made);
  for (std::byte* b : blocks) pool.give(b);
  for (std::byte* b : plain_blocks) plain.give(b);
}

// Pages brought in ahead on a thread of their own while the blocks are
// taken: the blocks lie as without, a second run while one is open is
// empty, and a build that stops early leaves the pool mapped as without.
TEST(BlockPool, PagesAheadLeaveThePoolAsWithout) {
  for (const std::size_t taken : {std::size_t{20'000}, std::size_t{700}}) {
    SCOPED_TRACE(testing::Message() << taken << " of 20000 taken");
    BlockPool pool(256, 64);
    BlockPool plain(256, 64);
    std::vector<std::byte*> blocks;
    std::vector<std::byte*> plain_blocks;
    {
      const BlockPool::PagesAhead ahead(pool, 20'000);
      EXPECT_EQ(pool.reserve(5000)->slabs(), 0u);
      for (std::size_t i = 0; i < taken; ++i) {
        auto* b = static_cast<std::byte*>(pool.take());
        std::memset(b, 0x5a, pool.block_bytes());
        blocks.push_back(b);
        plain_blocks.push_back(static_cast<std::byte*>(plain.take()));
      }
    }
    EXPECT_EQ(places(blocks), places(plain_blocks));
    EXPECT_EQ(pool.mapped_bytes(), plain.mapped_bytes());
    EXPECT_LE(pool.slabs_brought_in_by_takes(), plain.slabs_brought_in_by_takes());
    const std::shared_ptr<BlockPool::Run> next = pool.reserve(5000);
    EXPECT_GT(next->slabs(), 0u);
    pool.close(next);
    for (std::byte* b : blocks) pool.give(b);
    for (std::byte* b : plain_blocks) plain.give(b);
  }
}

// A region the system cannot map fails the take as an allocation does,
// and leaves the pool as it was.
TEST(BlockPool, RegionsTheSystemCannotMapFailTheTake) {
  BlockPool pool(std::size_t{1} << 46);
  EXPECT_THROW(pool.take(), std::bad_alloc);
  EXPECT_EQ(pool.live(), 0u);
  EXPECT_EQ(pool.mapped_bytes(), 0u);
  EXPECT_THROW(pool.take(), std::bad_alloc);
}

// The bytes handed out by every pool: those taken and not given back, of
// each pool for as long as it lives.
TEST(BlockPool, TakenBytesOfAllPoolsCountEachPoolsBlocks) {
  const std::size_t before = BlockPool::taken_bytes_of_all();
  std::vector<void*> small_blocks;
  std::vector<void*> large_blocks;
  {
    BlockPool small(24);
    BlockPool large(300, 64);
    for (int i = 0; i < 3; ++i) small_blocks.push_back(small.take());
    for (int i = 0; i < 500; ++i) large_blocks.push_back(large.take());
    EXPECT_EQ(BlockPool::taken_bytes_of_all(), before + 3 * 32 + 500 * 320);
    small.give(small_blocks.back());
    large.give(large_blocks.back());
    EXPECT_EQ(BlockPool::taken_bytes_of_all(), before + 2 * 32 + 499 * 320);
    for (int i = 0; i < 2; ++i) small.give(small_blocks[i]);
    for (int i = 0; i < 499; ++i) large.give(large_blocks[i]);
    EXPECT_EQ(BlockPool::taken_bytes_of_all(), before);
    small_blocks.assign(1, small.take());
  }
  // A pool that is gone counts no more, whatever it held.
  EXPECT_EQ(BlockPool::taken_bytes_of_all(), before);
}

// Blocks are taken and given back on many threads at once, and given back
// on another thread than the one that took them: no block is handed out
// twice (each thread's marks stay as written) and none goes missing.
TEST(BlockPool, ThreadsShareThePool) {
  BlockPool pool(48);
  constexpr int kThreads = 8;
  std::vector<int> wrong(kThreads, 0);
  std::vector<std::vector<void*>> handed(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      std::vector<std::uint32_t*> held;
      for (std::uint32_t i = 0; i < 4000; ++i) {
        auto* b = static_cast<std::uint32_t*>(pool.take());
        const std::uint32_t mark = static_cast<std::uint32_t>(t) << 24 | i;
        std::fill(b, b + 12, mark);
        held.push_back(b);
        if (held.size() > 24 || i % 7 == 0) {
          std::uint32_t* old = held.front();
          if (std::count(old, old + 12, old[0]) != 12 || old[0] >> 24 != static_cast<std::uint32_t>(t)) ++wrong[t];
          held.erase(held.begin());
          pool.give(old);
        }
      }
      // The rest go to the next thread, which gives them back.
      handed[(t + 1) % kThreads].assign(held.begin(), held.end());
    });
  }
  for (std::thread& t : threads) t.join();
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(wrong[t], 0);
  EXPECT_GT(pool.live(), 0u);
  threads.clear();
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (void* b : handed[t]) pool.give(b);
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(pool.live(), 0u);
}

#ifdef SKETVANE_ASAN
// A block in the pool, and the part of a slab not yet handed out, are
// poisoned, so that a block used after it was given back is still reported.
TEST(BlockPool, BlocksInThePoolArePoisoned) {
  BlockPool pool(200);
  auto* b = static_cast<char*>(pool.take());
  EXPECT_FALSE(__asan_address_is_poisoned(b));
  EXPECT_FALSE(__asan_address_is_poisoned(b + 207));
  EXPECT_TRUE(__asan_address_is_poisoned(b + 208));
  pool.give(b);
  EXPECT_TRUE(__asan_address_is_poisoned(b + 100));
  auto* again = static_cast<char*>(pool.take());
  EXPECT_EQ(again, b);
  EXPECT_FALSE(__asan_address_is_poisoned(again + 100));
  pool.give(again);
}

// What the general allocator holds only through a block of the pool is not
// taken for a leak: the leak checker looks in the pool's regions as in the
// allocator's own blocks. The pointer is written on a thread of its own, so
// that no register or stack slot of this one still holds it.
TEST(BlockPool, WhatOnlyABlockHoldsIsNoLeak) {
  BlockPool pool(64);
  auto* block = static_cast<int**>(pool.take());
  std::thread([block] { *block = new int(7); }).join();
  EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0);
  EXPECT_EQ(**block, 7);
  delete *block;
  pool.give(block);
}
#endif

}  // namespace
}  // namespace sketvane::base
