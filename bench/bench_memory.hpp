#pragma once

// The resident set of this process, for the benchmarks that report memory.

#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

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

// A line of a process's status file in bytes: "VmHWM" (the peak resident
// set since the last reset), "VmRSS", or "RssAnon" (the resident memory that
// is no file's: the heap and mappings, without the program's code as it
// pages in).
inline std::size_t status_bytes(std::string_view field, const std::string& status = "/proc/self/status") {
  std::FILE* f = std::fopen(status.c_str(), "r");
  if (!f) return 0;
  char line[256];
  std::size_t kb = 0;
  while (std::fgets(line, sizeof line, f)) {
    const std::string_view l(line);
    if (l.starts_with(field) && l.size() > field.size() && l[field.size()] == ':') {
      kb = std::strtoull(line + field.size() + 1, nullptr, 10);
      break;
    }
  }
  std::fclose(f);
  return kb * 1024;
}
inline std::size_t peak_resident_bytes() { return status_bytes("VmHWM"); }

// Starts the peak resident set afresh from the current one.
inline void reset_peak_resident(const std::string& clear_refs = "/proc/self/clear_refs") {
  if (std::FILE* f = std::fopen(clear_refs.c_str(), "w")) {
    std::fputs("5", f);
    std::fclose(f);
  }
}

}  // namespace sketvane::bench
