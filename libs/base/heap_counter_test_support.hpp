#pragma once

// Counts the heap bytes a stretch of code holds, for tests and benchmarks
// that measure what something builds rather than the process size. The
// global operator new and delete are replaced: include this header in
// exactly one source file of a program.
//
//   base::heap_counter::start();
//   ... work ...
//   base::heap_counter::stop();
//   heap_counter::peak()  // the most held at once while counting
//   heap_counter::held()  // what is still held from it

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstddef>
#include <cstdlib>
#include <new>

namespace sketvane::base::heap_counter {

namespace detail {
inline std::atomic<bool> counting{false};
inline std::atomic<std::int64_t> held{0};
inline std::atomic<std::int64_t> peak{0};

inline void* counted_new(std::size_t n, std::size_t align = 0, bool nothrow = false) {
  n = n ? n : 1;
  void* p = align > alignof(std::max_align_t) ? std::aligned_alloc(align, (n + align - 1) / align * align)
                                              : std::malloc(n);
  if (!p) {
    if (nothrow) return nullptr;
    throw std::bad_alloc();
  }
  if (counting.load(std::memory_order_relaxed)) {
    const std::int64_t now = held += static_cast<std::int64_t>(malloc_usable_size(p));
    std::int64_t seen = peak.load();
    while (now > seen && !peak.compare_exchange_weak(seen, now)) {
    }
  }
  return p;
}
inline void counted_delete(void* p) {
  if (!p) return;
  if (counting.load(std::memory_order_relaxed)) held -= static_cast<std::int64_t>(malloc_usable_size(p));
  std::free(p);
}
}  // namespace detail

inline void start() {
  detail::held = 0;
  detail::peak = 0;
  detail::counting = true;
}
inline void stop() { detail::counting = false; }
inline std::int64_t held() { return detail::held.load(); }
inline std::int64_t peak() { return detail::peak.load(); }

}  // namespace sketvane::base::heap_counter

// Every form, so that no allocation made by one form's default is freed by
// another's replacement.
#define SKETVANE_COUNTED_NEW(...) return sketvane::base::heap_counter::detail::counted_new(__VA_ARGS__)
#define SKETVANE_COUNTED_DELETE return sketvane::base::heap_counter::detail::counted_delete(p)
void* operator new(std::size_t n) { SKETVANE_COUNTED_NEW(n); }
void* operator new[](std::size_t n) { SKETVANE_COUNTED_NEW(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept { SKETVANE_COUNTED_NEW(n, 0, true); }
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { SKETVANE_COUNTED_NEW(n, 0, true); }
void* operator new(std::size_t n, std::align_val_t a) { SKETVANE_COUNTED_NEW(n, std::size_t(a)); }
void* operator new[](std::size_t n, std::align_val_t a) { SKETVANE_COUNTED_NEW(n, std::size_t(a)); }
void* operator new(std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
  SKETVANE_COUNTED_NEW(n, std::size_t(a), true);
}
void* operator new[](std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
  SKETVANE_COUNTED_NEW(n, std::size_t(a), true);
}
void operator delete(void* p) noexcept { SKETVANE_COUNTED_DELETE; }
void operator delete[](void* p) noexcept { SKETVANE_COUNTED_DELETE; }
void operator delete(void* p, std::size_t) noexcept { SKETVANE_COUNTED_DELETE; }
void operator delete[](void* p, std::size_t) noexcept { SKETVANE_COUNTED_DELETE; }
void operator delete(void* p, const std::nothrow_t&) noexcept { SKETVANE_COUNTED_DELETE; }
void operator delete[](void* p, const std::nothrow_t&) noexcept { SKETVANE_COUNTED_DELETE; }
void operator delete(void* p, std::align_val_t) noexcept { SKETVANE_COUNTED_DELETE; }
void operator delete[](void* p, std::align_val_t) noexcept { SKETVANE_COUNTED_DELETE; }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { SKETVANE_COUNTED_DELETE; }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { SKETVANE_COUNTED_DELETE; }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { SKETVANE_COUNTED_DELETE; }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { SKETVANE_COUNTED_DELETE; }
#undef SKETVANE_COUNTED_NEW
#undef SKETVANE_COUNTED_DELETE
