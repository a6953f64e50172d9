#pragma once

// The reference counts of shared nodes (PersistentMap, PersistentVector).
//
// While the process has one thread the counts are kept with plain loads and
// stores, as the standard library's shared pointer keeps its own: no other
// thread is there to race, and starting one is ordered before anything it
// does. A locked read-modify-write orders every later load behind it, so a
// copy that takes a reference to each of several shared parts whose counts
// have left the caches would otherwise wait for each miss before the next
// could begin. The read-modify-writes are for every other time.

#include <atomic>

#include "base/one_thread.hpp"

namespace sketvane::base {

// Takes one more reference.
template <class N>
void retain_count(std::atomic<N>& refs) {
  if (one_thread()) {
    refs.store(refs.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    return;
  }
  refs.fetch_add(1, std::memory_order_relaxed);
}

// Gives up one reference; true when it was the last, and the caller then
// frees what it counts. The last holder frees without the write: no other
// reference is left to copy from. Its load, like the decrement of the
// others, acquires their releases, so their reads finish before the free.
template <class N>
bool release_count(std::atomic<N>& refs) {
  const N n = refs.load(std::memory_order_acquire);
  if (n == 1) return true;
  if (one_thread()) {
    refs.store(n - 1, std::memory_order_relaxed);
    return false;
  }
  return refs.fetch_sub(1, std::memory_order_acq_rel) == 1;
}

}  // namespace sketvane::base
