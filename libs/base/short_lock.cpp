#include "base/short_lock.hpp"

#include <chrono>
#include <thread>

namespace sketvane::base {

namespace {

void pause() noexcept {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#elif defined(__aarch64__)
  asm volatile("yield");
#endif
}

// Spins a round before giving the processor up, and rounds before sleeping
// between them: a holder in its critical section is done within the spins,
// one that lost its processor within a few time slices.
constexpr int kSpins = 100;
constexpr int kYields = 64;
constexpr auto kNap = std::chrono::microseconds(50);

}  // namespace

void ShortLock::wait() noexcept {
  for (int round = 0;; ++round) {
    // Reads until the lock looks free, so that the waiters do not take its
    // line from the holder with exchanges that fail.
    for (int i = 0; i < kSpins && held_.load(std::memory_order_relaxed); ++i) pause();
    if (try_lock()) return;
    if (round < kYields) {
      std::this_thread::yield();
    } else {
      std::this_thread::sleep_for(kNap);
    }
  }
}

}  // namespace sketvane::base
