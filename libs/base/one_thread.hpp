#pragma once

// Whether the process has one thread, for counts and locks that need no
// read-modify-write while nothing else can run: starting a thread is
// ordered before anything it does, so a check that says one thread stays
// true for as long as the caller does not start one itself.

#if __has_include(<sys/single_threaded.h>)
#include <sys/single_threaded.h>
#define SKETVANE_HAS_SINGLE_THREADED 1
#else
#define SKETVANE_HAS_SINGLE_THREADED 0
#endif

namespace sketvane::base {

// True while the process has one thread; false where the C library does not
// tell, which is always safe.
inline bool one_thread() {
#if SKETVANE_HAS_SINGLE_THREADED
  return __libc_single_threaded;
#else
  return false;
#endif
}

}  // namespace sketvane::base
