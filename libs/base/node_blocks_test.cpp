#include "base/node_blocks.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

#include "base/block_pool.hpp"

#include "base/address_sanitizer.hpp"
#ifdef SKETVANE_ASAN
#include <sanitizer/asan_interface.h>
#endif

namespace sketvane::base {
namespace {

// A freed block comes back for the next node of a size in its 64-byte step,
// the last freed first, and every byte asked for is usable; larger blocks
// are plain allocations.
TEST(NodeBlocks, FreedBlocksServeTheNextNodesOfTheirSize) {
  struct Case {
    std::size_t freed;
    std::size_t taken;
    bool same_block;
  };
  const Case cases[] = {
      {136, 136, true},  {136, 190, true},  {528, 520, true},   {64, 1, true},
      {65, 64, false},   {1024, 1000, true}, {2000, 2000, false}, {1, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.freed << " then " << c.taken);
    void* first = take_node_block(c.freed);
    std::memset(first, 0xab, c.freed);
    give_node_block(first, c.freed);
    void* second = take_node_block(c.taken);
    std::memset(second, 0xcd, c.taken);
    if (c.same_block) {
      EXPECT_EQ(second, first);
    } else if (second == first) {
      // Only a plain allocation may happen to return the same address.
      EXPECT_TRUE(c.freed > 1024 || c.taken > 1024);
    }
    give_node_block(second, c.taken);
  }
}

// Many blocks freed at once: a few dozen are kept and the rest go back to
// their pool; blocks freed on a thread that then ends are released with
// it (the leak checker of the sanitized build would report them), and a
// block taken on one thread may be freed on another.
TEST(NodeBlocks, BlocksMoveBetweenThreadsAndLeaveWithThem) {
  std::vector<void*> made;
  for (int i = 0; i < 200; ++i) made.push_back(take_node_block(300));
  std::thread([&] {
    for (void* b : made) give_node_block(b, 300);
    std::vector<void*> again;
    for (int i = 0; i < 100; ++i) again.push_back(take_node_block(300));
    for (void* b : again) std::memset(b, 1, 300);
    for (void* b : again) give_node_block(b, 300);
  }).join();
  void* here = take_node_block(300);
  std::memset(here, 2, 300);
  give_node_block(here, 300);
}

// Blocks beyond the few a thread keeps come from a pool of their size's
// own, on cache-line bounds, and are counted among the pools' blocks: the
// takes of a pass that copies many leaves of a large map (528 bytes each,
// a block of 576) get blocks that lie one after another, where the general
// allocator puts its own header between them. What the thread then keeps
// of them stays counted; the rest goes back.
TEST(NodeBlocks, BlocksBeyondTheKeptOnesComeFromAPoolOneAfterAnother) {
  constexpr std::size_t kBytes = 528;
  constexpr std::size_t kBlock = 576;
  constexpr int kTakes = 3000;
  // At most this many stay with the thread (node_blocks.cpp's kKept).
  constexpr std::size_t kKeptAtMost = 32;
  const std::size_t before = BlockPool::taken_bytes_of_all();
  std::vector<std::uintptr_t> taken;
  for (int i = 0; i < kTakes; ++i) {
    void* b = take_node_block(kBytes);
    std::memset(b, 0x5a, kBytes);
    taken.push_back(reinterpret_cast<std::uintptr_t>(b));
  }
  EXPECT_GE(BlockPool::taken_bytes_of_all() - before, (kTakes - kKeptAtMost) * kBlock);
  int longest = 0;
  int run = 0;
  for (std::size_t i = 0; i < taken.size(); ++i) {
    EXPECT_EQ(taken[i] % 64, 0u) << i;
    run = i > 0 && taken[i] == taken[i - 1] + kBlock ? run + 1 : 0;
    longest = std::max(longest, run);
  }
  // A slab holds over a hundred such blocks, and a fresh one gives them in
  // order; blocks given back earlier are taken again lowest first.
  EXPECT_GE(longest, 50);
  for (std::uintptr_t b : taken) give_node_block(reinterpret_cast<void*>(b), kBytes);
  EXPECT_LE(BlockPool::taken_bytes_of_all(), before + kKeptAtMost * kBlock);
}

#ifdef SKETVANE_ASAN
// A kept block is poisoned, so a node used after it was freed is reported.
TEST(NodeBlocks, KeptBlocksArePoisoned) {
  char* b = static_cast<char*>(take_node_block(200));
  EXPECT_FALSE(__asan_address_is_poisoned(b + 100));
  give_node_block(b, 200);
  EXPECT_TRUE(__asan_address_is_poisoned(b + 100));
  char* again = static_cast<char*>(take_node_block(200));
  ASSERT_EQ(again, b);
  EXPECT_FALSE(__asan_address_is_poisoned(b + 199));
  give_node_block(again, 200);
}
#endif

}  // namespace
}  // namespace sketvane::base
