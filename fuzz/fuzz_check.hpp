#pragma once

// The one way a fuzz target reports a broken rule: say which, then trap, so
// libFuzzer saves the input and the replay test fails.

#include <cstdio>

#define SKETVANE_FUZZ_CHECK(cond)                                                         \
  do {                                                                                    \
    if (!(cond)) {                                                                        \
      std::fprintf(stderr, "fuzz check failed: %s (%s:%d)\n", #cond, __FILE__, __LINE__); \
      __builtin_trap();                                                                   \
    }                                                                                     \
  } while (false)
