#pragma once

// A lock for critical sections of a few dozen instructions that a pass
// enters once or twice a layer, as a block pool's takes and gives are: one
// locked exchange takes it and a plain store gives it back, where the
// standard mutex pays a locked instruction both ways and a call into the C
// library each (about a tenth of a layout pass over a row once the process
// has a second thread). A lock that puts its waiters to sleep must check
// for them as it is given back, which takes a locked instruction or a
// fence; this one has no sleepers to wake. A waiter spins a while, then
// gives its processor up each round, and after many rounds sleeps between
// them, so that a holder that lost its processor, or that waits for the
// system (a pool mapping a region), gets to run and no waiter holds a
// processor for long.
//
// Satisfies the standard's Lockable: std::lock_guard and std::unique_lock
// take it.

#include <atomic>

namespace sketvane::base {

class ShortLock {
 public:
  ShortLock() = default;
  ShortLock(const ShortLock&) = delete;
  ShortLock& operator=(const ShortLock&) = delete;

  void lock() noexcept {
    if (!held_.exchange(true, std::memory_order_acquire)) return;
    wait();
  }
  bool try_lock() noexcept {
    return !held_.load(std::memory_order_relaxed) && !held_.exchange(true, std::memory_order_acquire);
  }
  void unlock() noexcept { held_.store(false, std::memory_order_release); }

 private:
  // Until the lock is taken after a first try failed.
  void wait() noexcept;

  std::atomic<bool> held_{false};
};

}  // namespace sketvane::base
