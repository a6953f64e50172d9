#include "base/short_lock.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

namespace sketvane::base {
namespace {

// Threads that add to one plain count under the lock, many times each,
// leave it at exactly their sum: no two were inside at once, and each saw
// what the one before it wrote (the thread sanitizer checks the order).
TEST(ShortLock, OneHolderAtATime) {
  ShortLock lock;
  long count = 0;
  int inside = 0;
  bool overlapped = false;
  constexpr int kThreads = 8;
  constexpr int kTimes = 20'000;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < kTimes; ++i) {
        const std::lock_guard guard(lock);
        if (++inside != 1) overlapped = true;
        ++count;
        --inside;
      }
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_FALSE(overlapped);
  EXPECT_EQ(count, long{kThreads} * kTimes);
}

// A try fails while another holds the lock and takes it once given back;
// waiters behind a holder that keeps it for a while (a holder that lost its
// processor) all get it after it is given back.
TEST(ShortLock, WaitersGetTheLockAHolderKeptAWhile) {
  ShortLock lock;
  lock.lock();
  std::atomic<int> done{0};
  std::vector<std::thread> waiters;
  for (int t = 0; t < 4; ++t) {
    waiters.emplace_back([&] {
      const std::lock_guard guard(lock);
      done.fetch_add(1);
    });
  }
  std::thread other([&] { EXPECT_FALSE(lock.try_lock()); });
  other.join();
  // Long enough for the waiters to pass from spinning to sleeping.
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_EQ(done.load(), 0);
  lock.unlock();
  for (std::thread& t : waiters) t.join();
  EXPECT_EQ(done.load(), 4);
  EXPECT_TRUE(lock.try_lock());
  lock.unlock();
}

}  // namespace
}  // namespace sketvane::base
