// The arena that the layout pass takes its coroutine frames from: live
// frames never share a byte, stay aligned, and space comes back in the
// order the pass gives it back, whatever the order. And the set of frames
// being laid out, held in place while they are few, and the spares that
// passes keep on their thread, held by one pass at a time.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <set>
#include <span>
#include <thread>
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

// A spare of each use on each thread, handed to one taker at a time: one
// nested in another finds none, and of two given back the first is kept.
struct TestUse;
TEST(ThreadSpare, IsHeldByOnePassAtATime) {
  using Spare = ThreadSpare<std::unique_ptr<int>, TestUse>;
  ASSERT_EQ(Spare::take(), nullptr);
  Spare::give(std::make_unique<int>(1));
  std::unique_ptr<int> outer = Spare::take();
  ASSERT_NE(outer, nullptr);
  EXPECT_EQ(*outer, 1);
  EXPECT_EQ(Spare::take(), nullptr);  // nested: starts with none
  Spare::give(std::make_unique<int>(2));
  Spare::give(std::move(outer));  // the slot holds the nested one's: this goes
  std::unique_ptr<int> kept = Spare::take();
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(*kept, 2);
  EXPECT_EQ(Spare::take(), nullptr);
  // Another thread has a slot of its own.
  Spare::give(std::move(kept));
  std::thread([] { EXPECT_EQ(Spare::take(), nullptr); }).join();
  EXPECT_NE(Spare::take(), nullptr);

  // A vector comes back empty and keeps its room; one with none is not kept.
  using SpareItems = ThreadSpare<std::vector<int>, TestUse>;
  std::vector<int> v(100, 7);
  const int* room = v.data();
  SpareItems::give(std::move(v));
  std::vector<int> again = SpareItems::take();
  EXPECT_TRUE(again.empty());
  EXPECT_EQ(again.data(), room);
  EXPECT_GE(again.capacity(), 100u);
  EXPECT_EQ(SpareItems::take().capacity(), 0u);
  SpareItems::give(std::vector<int>{});
  SpareItems::give(std::move(again));
  EXPECT_EQ(SpareItems::take().data(), room);
}

// A pass nested in another runs while the outer one holds the spare block
// and block list that the pass before left on the thread: its frames take
// room of their own, and neither arena writes into the other's frames.
TEST(FrameArena, ArenasAliveAtOnceNeverShareRoom) {
  for (int round = 0; round < 3; ++round) {
    {
      FrameArena before;
      before.release(before.allocate(1000), 1000);
    }
    FrameArena outer;
    auto* a = static_cast<std::byte*>(outer.allocate(1000));
    std::memset(a, 1, 1000);
    {
      FrameArena inner;
      auto* b = static_cast<std::byte*>(inner.allocate(1000));
      ASSERT_TRUE(b + 1000 <= a || a + 1000 <= b) << "round " << round;
      std::memset(b, 2, 1000);
      {
        FrameArena innermost;
        auto* c = static_cast<std::byte*>(innermost.allocate(1000));
        ASSERT_TRUE((c + 1000 <= a || a + 1000 <= c) && (c + 1000 <= b || b + 1000 <= c))
            << "round " << round;
        std::memset(c, 3, 1000);
      }
      for (int i = 0; i < 1000; ++i) ASSERT_EQ(static_cast<int>(b[i]), 2) << "round " << round;
    }
    for (int i = 0; i < 1000; ++i) ASSERT_EQ(static_cast<int>(a[i]), 1) << "round " << round;
  }
}

// An element of some size, so that a slot read from the wrong place shows.
struct Item {
  std::uint64_t key = 0;
  double value = 0;
  std::uint32_t tag = 0;
  friend bool operator==(const Item&, const Item&) = default;
};

TEST(FrameList, HoldsWhatAVectorHoldsInTheArenaAndBeyondIt) {
  std::uint64_t s = 11;
  auto next = [&] {
    s = s * 6364136223846793005ull + 1442695040888963407ull;
    return s >> 33;
  };
  FrameArena arena;
  for (int round = 0; round < 300; ++round) {
    FrameList<Item> list(arena);
    std::vector<Item> plain;
    // Room asked for up front, as the pass does, small or past the arena's
    // share; now and then none, or more asked for later.
    if (next() % 4 != 0) list.reserve(next() % 3 == 0 ? 100 + next() % 400 : next() % 12);
    const int steps = static_cast<int>(next() % 60);
    for (int step = 0; step < steps; ++step) {
      const std::uint64_t op = next() % 13;
      if (op < 8) {
        const Item it{next(), static_cast<double>(step) / 7, static_cast<std::uint32_t>(round)};
        list.push_back(it);
        plain.push_back(it);
      } else if (op < 9) {
        list.clear();
        plain.clear();
      } else if (op < 10) {
        list.reserve(next() % 80);
      } else if (op < 11) {
        const std::size_t n = next() % 4 == 0 ? next() % 200 : next() % 16;
        list.resize(n);
        plain.resize(n);
      } else if (!plain.empty()) {
        const std::size_t i = next() % plain.size();
        list[i].value = plain[i].value = static_cast<double>(next());
      }
      ASSERT_EQ(list.size(), plain.size()) << "round " << round << ", step " << step;
      const std::span<const Item> view = list;
      for (std::size_t i = 0; i < plain.size(); ++i) {
        ASSERT_EQ(list[i], plain[i]) << "round " << round << ", step " << step << ", element " << i;
        ASSERT_EQ(view[i], plain[i]) << "round " << round << ", step " << step << ", element " << i;
      }
    }
  }
}

TEST(FrameList, ListsOfNestedFramesGiveTheirRoomBack) {
  // A frame, its lists, a nested frame with lists of its own (one of which
  // outgrows its room), all given back in the pass's order: the arena is
  // whole again, and the next frame takes the first one's place.
  FrameArena arena;
  void* outer = arena.allocate(1000);
  {
    FrameList<Item> kids(arena);
    FrameList<Item> items(arena);
    kids.reserve(3);
    items.reserve(3);
    void* inner = arena.allocate(1000);
    {
      FrameList<Item> inner_items(arena);
      inner_items.reserve(2);
      for (std::uint32_t i = 0; i < 20; ++i) inner_items.push_back({i, 0.5, i});
      ASSERT_EQ(inner_items.size(), 20u);
      EXPECT_EQ(inner_items[19], (Item{19, 0.5, 19}));
    }
    arena.release(inner, 1000);
    for (std::uint32_t i = 0; i < 3; ++i) items.push_back({i, 1.5, i});
    EXPECT_EQ(items[2], (Item{2, 1.5, 2}));
  }
  arena.release(outer, 1000);
  EXPECT_EQ(arena.allocate(1000), outer);
}

TEST(FrameList, ListThatOutgrowsItsRoomBelowANestedFrameKeepsBoth) {
  // A list outgrows its room from the arena while a nested frame lies above
  // it: its elements move to a vector, and neither the frame nor the space
  // cut after it overlaps what the list or the frame still hold.
  FrameArena arena;
  FrameList<Item> list(arena);
  list.reserve(2);
  list.push_back({1, 1.0, 1});
  auto* nested = static_cast<std::byte*>(arena.allocate(256));
  std::memset(nested, 0x5a, 256);
  for (std::uint32_t i = 2; i <= 40; ++i) list.push_back({i, 1.0, i});
  auto* after = static_cast<std::byte*>(arena.allocate(256));
  std::memset(after, 0xa5, 256);
  ASSERT_EQ(list.size(), 40u);
  for (std::uint32_t i = 1; i <= 40; ++i) EXPECT_EQ(list[i - 1], (Item{i, 1.0, i}));
  for (int i = 0; i < 256; ++i) ASSERT_EQ(nested[i], std::byte{0x5a});
  arena.release(after, 256);
  arena.release(nested, 256);
}

// The frames being laid out are held in place up to a handful and in a set
// beyond: whatever the order of inserts and erasures, and across the move
// to the set and back below it, the answers are std::set's.
TEST(OpenFrames, AnswersAsAStdSetAcrossTheMoveToTheSet) {
  constexpr doc::NodeId kTop = std::numeric_limits<doc::NodeId>::max();
  std::uint64_t s = 11;
  auto next = [&] {
    s = s * 6364136223846793005ull + 1442695040888963407ull;
    return s >> 33;
  };
  // How many ids the steps of each phase aim at: inside the room in place,
  // just across it, well beyond, and back down to none.
  for (const std::size_t aim : {std::size_t{3}, OpenFrames::kInPlace, OpenFrames::kInPlace + 1, std::size_t{40},
                                std::size_t{0}, OpenFrames::kInPlace - 1}) {
    OpenFrames open;
    std::set<doc::NodeId> want;
    // Inserts of ids not held and erasures of any id, held or not, from a
    // small range, 0 and the top id; then every id held erased in turn.
    for (int step = 0; step < 600; ++step) {
      const std::uint64_t r = next();
      const doc::NodeId id = r % 13 == 0 ? 0 : r % 17 == 0 ? kTop : r % 64 + 1;
      const bool grow = want.size() < aim || (want.size() == aim && r % 2 == 0);
      if (grow && !want.contains(id)) {
        open.insert(id);
        want.insert(id);
      } else {
        open.erase(id);
        want.erase(id);
      }
      for (const doc::NodeId probe : {doc::NodeId{0}, id, id + 1, kTop, doc::NodeId{r % 64 + 1}})
        ASSERT_EQ(open.contains(probe), want.contains(probe)) << "aim " << aim << ", step " << step << ", id " << probe;
    }
    for (const doc::NodeId id : std::set<doc::NodeId>(want)) {
      open.erase(id);
      want.erase(id);
      for (doc::NodeId probe = 0; probe <= 65; ++probe) ASSERT_EQ(open.contains(probe), want.contains(probe));
    }
  }
}

}  // namespace
}  // namespace sketvane::pathops::detail
