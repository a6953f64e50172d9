// Two steps run side by side on the pool, or one after the other on one
// thread, with the same effects and the same exception.
#include <gtest/gtest.h>
#include <tbb/task_arena.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <vector>

#include "render/parallel_rows_p.hpp"

namespace sketvane::render {
namespace {

// Each side runs once whoever takes the second up; an exception reaches
// the caller only once both sides have ended, the first side's before the
// second's.
TEST(SideBySide, BothSidesRunOnceAndTheFirstSidesExceptionWins) {
  struct Case {
    bool first_throws;
    bool second_throws;
    const char* expected;
  };
  const Case cases[] = {{false, false, ""}, {true, false, "first"}, {false, true, "second"}, {true, true, "first"}};
  for (const int threads : {1, 8}) {
    tbb::task_arena arena(threads);
    for (const Case& c : cases) {
      for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(testing::Message() << threads << " threads, " << c.first_throws << c.second_throws);
        std::atomic<int> firsts{0};
        std::atomic<int> seconds{0};
        std::atomic<int> running{0};
        int after = -1;
        std::string caught;
        arena.execute([&] {
          try {
            run_side_by_side(
                [&] {
                  firsts.fetch_add(1);
                  if (c.first_throws) throw std::runtime_error("first");
                },
                [&] {
                  running.fetch_add(1);
                  // Pieces of its own, which the waiting thread may take up.
                  std::vector<std::atomic<int>> runs(64);
                  for_each_piece(runs.size(), runs.size() * 1000, 1, [&](std::size_t begin, std::size_t end) {
                    for (std::size_t i = begin; i < end; ++i) runs[i].fetch_add(1);
                  });
                  for (const auto& r : runs) EXPECT_EQ(r.load(), 1);
                  seconds.fetch_add(1);
                  running.fetch_sub(1);
                  if (c.second_throws) throw std::runtime_error("second");
                });
          } catch (const std::runtime_error& e) {
            caught = e.what();
          }
          after = running.load();
        });
        EXPECT_EQ(caught, c.expected);
        EXPECT_EQ(firsts.load(), 1);
        EXPECT_EQ(seconds.load(), 1);
        EXPECT_EQ(after, 0);
      }
    }
  }
}

// A loop of the chain runs in an arena of the size it is met in, its
// pieces on the chain too (so that loops within them are the chain's), and
// covers every index once; a piece's exception reaches the caller. Off the
// chain the pieces are not on it.
TEST(ChainLoops, RunEveryPieceOnceWithinTheCallersSizeAndPassOnAnException) {
  for (const int threads : {2, 8}) {
    tbb::task_arena arena(threads);
    for (const bool chain : {false, true}) {
      SCOPED_TRACE(testing::Message() << threads << " threads, chain " << chain);
      arena.execute([&] {
        const ChainScope scope(chain);
        std::vector<std::atomic<int>> runs(4096);
        std::atomic<int> widest{0};
        std::atomic<int> off_chain{0};
        for_each_piece(runs.size(), runs.size() * 64, 4, [&](std::size_t begin, std::size_t end) {
          int seen = widest.load();
          while (seen < tbb::this_task_arena::max_concurrency() &&
                 !widest.compare_exchange_weak(seen, tbb::this_task_arena::max_concurrency())) {
          }
          if (!on_chain) off_chain.fetch_add(1);
          // A loop within a piece.
          std::vector<std::atomic<int>> inner(256);
          for_each_piece(inner.size(), inner.size() * 256, 1, [&](std::size_t b, std::size_t e) {
            for (std::size_t i = b; i < e; ++i) inner[i].fetch_add(1);
          });
          for (const auto& r : inner) EXPECT_EQ(r.load(), 1);
          for (std::size_t i = begin; i < end; ++i) runs[i].fetch_add(1);
        });
        for (const auto& r : runs) EXPECT_EQ(r.load(), 1);
        EXPECT_EQ(widest.load(), threads);
        EXPECT_EQ(off_chain.load() == 0, chain);
        EXPECT_EQ(on_chain, chain);
        std::string caught;
        try {
          for_each_piece(runs.size(), runs.size() * 64, 4, [&](std::size_t begin, std::size_t) {
            if (begin == 0) throw std::runtime_error("piece");
          });
        } catch (const std::runtime_error& e) {
          caught = e.what();
        }
        EXPECT_EQ(caught, "piece");
      });
    }
  }
}

}  // namespace
}  // namespace sketvane::render
