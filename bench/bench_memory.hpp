#pragma once

// The resident set of this process, for the benchmarks that report memory.

#include <unistd.h>

#include <cstddef>
#include <cstdio>

namespace sketvane::bench {

// Resident set size of the process in bytes.
inline std::size_t resident_bytes() {
  std::FILE* f = std::fopen("/proc/self/statm", "r");
  if (!f) return 0;
  unsigned long pages = 0, resident = 0;
  const int got = std::fscanf(f, "%lu %lu", &pages, &resident);
  std::fclose(f);
  return got == 2 ? resident * static_cast<std::size_t>(sysconf(_SC_PAGESIZE)) : 0;
}

}  // namespace sketvane::bench
