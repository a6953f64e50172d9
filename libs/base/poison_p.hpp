#pragma once

// Marks memory that an allocator of our own keeps for later as not to be
// touched, under the address sanitizer, so that a block used after it was
// given back is still reported as it would be from the general allocator.
// Elsewhere these do nothing.

#include <cstddef>

#include "base/address_sanitizer.hpp"

#ifdef SKETVANE_ASAN
#include <sanitizer/asan_interface.h>
#endif

namespace sketvane::base::detail {

#ifdef SKETVANE_ASAN
inline void poison(void* p, std::size_t bytes) { __asan_poison_memory_region(p, bytes); }
inline void unpoison(void* p, std::size_t bytes) { __asan_unpoison_memory_region(p, bytes); }
#else
inline void poison(void*, std::size_t) {}
inline void unpoison(void*, std::size_t) {}
#endif

}  // namespace sketvane::base::detail
