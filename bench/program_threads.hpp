#pragma once
// The programs edit beside threads of their own (the renderer's, the box
// indexes' worker, file reading), and once a process has started a second
// thread the shared counts and the block pools take their locked paths
// (base/one_thread.hpp) for as long as it runs. A benchmark runs on one
// thread and measures the plain paths; SKETVANE_BENCH_THREADED=1 starts an
// idle thread before the first benchmark, so that the same benchmarks
// measure what their work costs in the programs.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace sketvane::bench {

// Whether the process runs beside an idle thread, as SKETVANE_BENCH_THREADED
// asks; ends the program with a message for a value other than "0" or "1".
inline bool beside_an_idle_thread_if_asked() {
  const char* text = std::getenv("SKETVANE_BENCH_THREADED");
  if (text == nullptr || *text == '\0' || std::strcmp(text, "0") == 0) return false;
  if (std::strcmp(text, "1") != 0) {
    std::fprintf(stderr, "SKETVANE_BENCH_THREADED must be 0 or 1, not \"%s\"\n", text);
    std::exit(2);
  }
  std::thread([] {
    for (;;) std::this_thread::sleep_for(std::chrono::hours(24));
  }).detach();
  return true;
}

}  // namespace sketvane::bench
