// The arena that the layout pass takes its coroutine frames from: live
// frames never share a byte, stay aligned, and space comes back in the
// order the pass gives it back, whatever the order.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "pathops/auto_layout_task.hpp"

namespace sketvane::pathops::detail {
namespace {

struct Live {
  std::byte* p;
  std::size_t n;
  unsigned char mark;
};

TEST(FrameArena, LiveFramesNeverOverlapInAnyOrderOfRelease) {
  // Sizes around and above the block size, and releases that are mostly
  // the newest frame, now and then an older one.
  std::uint64_t s = 7;
  auto next = [&] {
    s = s * 6364136223846793005ull + 1442695040888963407ull;
    return s >> 33;
  };
  FrameArena arena;
  std::vector<Live> live;
  for (int step = 0; step < 3000; ++step) {
    if (live.empty() || next() % 3 != 0) {
      const std::size_t n = next() % 29 == 0 ? 300'000 + next() % 1000 : 1 + next() % 3000;
      auto* p = static_cast<std::byte*>(arena.allocate(n));
      ASSERT_EQ(reinterpret_cast<std::uintptr_t>(p) % alignof(std::max_align_t), 0u);
      for (const Live& l : live) ASSERT_TRUE(p + n <= l.p || l.p + l.n <= p) << "step " << step;
      const auto mark = static_cast<unsigned char>(step);
      std::memset(p, mark, n);  // the whole frame is writable
      live.push_back({p, n, mark});
    } else {
      const std::size_t k = next() % 8 == 0 ? next() % live.size() : live.size() - 1;
      const Live l = live[k];
      ASSERT_EQ(static_cast<unsigned char>(l.p[0]), l.mark);
      ASSERT_EQ(static_cast<unsigned char>(l.p[l.n - 1]), l.mark);
      arena.release(l.p, l.n);
      live.erase(live.begin() + static_cast<std::ptrdiff_t>(k));
    }
  }
}

TEST(FrameArena, SpaceGivenBackInOrderIsUsedAgain) {
  FrameArena arena;
  void* first = arena.allocate(1000);
  void* second = arena.allocate(500'000);  // beyond a block: a block of its own
  arena.release(second, 500'000);
  arena.release(first, 1000);
  EXPECT_EQ(arena.allocate(1000), first);
  EXPECT_EQ(arena.allocate(500'000), second);
}

}  // namespace
}  // namespace sketvane::pathops::detail
