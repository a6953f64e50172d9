#include "base/block_pool.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <thread>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define BLOCK_POOL_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define BLOCK_POOL_ASAN 1
#endif
#endif
#ifdef BLOCK_POOL_ASAN
#include <sanitizer/asan_interface.h>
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

#ifdef BLOCK_POOL_ASAN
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
#endif

}  // namespace
}  // namespace sketvane::base
