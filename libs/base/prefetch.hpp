#pragma once

// Asking for memory ahead of its use. A loop over records scattered through
// memory larger than the caches waits for each in turn; asked for a few
// places ahead, their misses overlap instead.
//
// The request is a statement the compiler must keep. A function made only
// of __builtin_prefetch calls counts for it as one without effects, and
// where such a function is not inlined every call of it is dropped: the
// loops that asked for records that way asked for nothing.

#include <cstddef>
#include <cstdint>

namespace sketvane::base {

inline constexpr std::size_t kCacheLine = 64;

// Asks for the cache line that holds `p`. Only a hint: `p` is never read, so
// it may point at memory that was freed or never allocated.
inline void prefetch(const void* p) {
#if defined(__x86_64__) || defined(__i386__)
  // A register operand, not a memory one, so that no sanitizer takes the
  // hint for an access.
  asm volatile("prefetcht0 (%0)" : : "r"(p));
#else
  __builtin_prefetch(p);
  asm volatile("" : : "r"(p));
#endif
}

// Asks for the cache line that holds `p` as one about to be written: the
// line comes in owned, so that the stores that fill it wait for no second
// request. A block about to be filled whole is otherwise read in by its
// first store and the stores after it queue behind that read.
inline void prefetch_for_write(const void* p) {
#if defined(__x86_64__) || defined(__i386__)
  asm volatile("prefetchw (%0)" : : "r"(p));
#else
  __builtin_prefetch(p, 1);
  asm volatile("" : : "r"(p));
#endif
}

// Asks for every line of the `bytes` from `p` (none for 0).
inline void prefetch_bytes(const void* p, std::size_t bytes) {
  if (bytes == 0) return;
  const auto start = reinterpret_cast<std::uintptr_t>(p);
  const std::uintptr_t last = start + bytes - 1;
  for (std::uintptr_t at = start & ~std::uintptr_t{kCacheLine - 1}; at <= last; at += kCacheLine)
    prefetch(reinterpret_cast<const void*>(at));
}

}  // namespace sketvane::base
