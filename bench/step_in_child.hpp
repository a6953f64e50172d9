#pragma once

// Measuring two ways of doing the same work side by side, each step in a
// fresh child process: the child is this program started afresh, so its
// allocator starts as a console program's does and what one step freed
// cannot hide the next one's growth. The child makes the step's input
// itself (outside the measure) with the allocator set up as the programs
// set it, gives back what the making freed, resets
// its peak resident set and runs the step; it reports the step's wall time,
// the processor time of all its threads, its resident set before the step
// and the peak above that. The parent alternates the steps and keeps the
// medians, with the machine's load beside them, since the machine may be
// shared.
//
// A program using this has `main_with_steps(argc, argv, steps)` for its
// main, where `steps` maps each step's name to a function that makes its
// input and returns the step to measure (a function returning whether it
// worked): started as a child it runs its step, otherwise its benchmarks.

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "bench_memory.hpp"
#include "platform/allocator_settings.hpp"

namespace sketvane::bench {

struct StepFigures {
  double wall_seconds = 0;
  double cpu_seconds = 0;   // every thread of the child, the system's part included
  double before_bytes = 0;  // the resident set when the step starts (its input held)
  double peak_bytes = 0;    // the peak resident set during the step, above before_bytes
  bool ok = false;
};

using Step = std::function<bool()>;
// Makes a step's input; the step then measured.
using StepMaker = std::function<Step()>;

inline constexpr const char* kStepVariable = "SKETVANE_BENCH_STEP";

inline double process_cpu_seconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// In a child started by run_step_in_child: runs the step named and reports
// to the parent; true when this process is such a child.
inline bool run_step_if_child(const std::map<std::string, StepMaker>& steps) {
  const char* spec = std::getenv(kStepVariable);
  if (spec == nullptr) return false;
  char* rest = nullptr;
  const int fd = static_cast<int>(std::strtol(spec, &rest, 10));
  if (rest == nullptr || *rest != ':') return true;
  // The allocator as the programs set it up.
  platform::keep_freed_memory();
  StepFigures m;
  if (const auto it = steps.find(rest + 1); it != steps.end()) {
    Step step = it->second();
    malloc_trim(0);
    const std::size_t before = resident_bytes();
    reset_peak_resident();
    const double cpu0 = process_cpu_seconds();
    const auto t0 = std::chrono::steady_clock::now();
    m.ok = step();
    m.wall_seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    m.cpu_seconds = process_cpu_seconds() - cpu0;
    m.before_bytes = static_cast<double>(before);
    m.peak_bytes = static_cast<double>(peak_resident_bytes()) - static_cast<double>(before);
  }
  (void)!::write(fd, &m, sizeof m);
  return true;
}

// Starts `program` afresh with `variable` set to "<pipe>:<what>" and reads
// back the figures the child writes into that pipe; their `ok` is false when
// none came.
template <class Figures>
Figures figures_from_child(const char* program, const char* variable, const std::string& what) {
  int fds[2];
  if (::pipe(fds) != 0) return {};
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[0]);
    const std::string spec = std::to_string(fds[1]) + ":" + what;
    ::setenv(variable, spec.c_str(), 1);
    ::execl(program, "bench-step", static_cast<char*>(nullptr));
    ::_exit(1);
  }
  ::close(fds[1]);
  Figures m;
  if (pid < 0 || ::read(fds[0], &m, sizeof m) != static_cast<ssize_t>(sizeof m)) m.ok = false;
  ::close(fds[0]);
  if (pid > 0) ::waitpid(pid, nullptr, 0);
  return m;
}

inline StepFigures run_step_in_child(const std::string& name) {
  return figures_from_child<StepFigures>("/proc/self/exe", kStepVariable, name);
}

// The one-minute load average of the machine.
inline double load_average() {
  double load = 0;
  if (std::FILE* f = std::fopen("/proc/loadavg", "r")) {
    if (std::fscanf(f, "%lf", &load) != 1) load = 0;
    std::fclose(f);
  }
  return load;
}

inline double median_of(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0.0 : v[v.size() / 2];
}

// Runs `base` and `measured` in turn `rounds` times, each in its own child,
// and reports the medians of both and their ratios (measured / base) as
// counters prefixed with the steps' names; the benchmark's time is the
// measured step's median wall time.
inline void compare_steps(benchmark::State& state, const std::string& base, const std::string& measured,
                          int rounds) {
  std::vector<double> wall[2], cpu[2], before[2], peak[2], load;
  for (auto _ : state) {
    load.push_back(load_average());
    for (int r = 0; r < rounds; ++r) {
      int side = 0;
      for (const std::string& name : {base, measured}) {
        const StepFigures m = run_step_in_child(name);
        if (!m.ok) {
          state.SkipWithError(("the step " + name + " failed").c_str());
          return;
        }
        wall[side].push_back(m.wall_seconds);
        cpu[side].push_back(m.cpu_seconds);
        before[side].push_back(m.before_bytes);
        peak[side].push_back(m.peak_bytes);
        ++side;
      }
    }
    load.push_back(load_average());
    state.SetIterationTime(median_of(wall[1]));
  }
  constexpr double kMiB = 1024.0 * 1024.0;
  const std::string names[2] = {base, measured};
  for (int side = 0; side < 2; ++side) {
    state.counters[names[side] + "_wall_ms"] = median_of(wall[side]) * 1e3;
    state.counters[names[side] + "_cpu_ms"] = median_of(cpu[side]) * 1e3;
    state.counters[names[side] + "_input_MiB"] = median_of(before[side]) / kMiB;
    state.counters[names[side] + "_peak_above_MiB"] = median_of(peak[side]) / kMiB;
  }
  state.counters["wall_ratio"] = median_of(wall[1]) / median_of(wall[0]);
  state.counters["cpu_ratio"] = median_of(cpu[1]) / median_of(cpu[0]);
  state.counters["peak_above_ratio"] = median_of(peak[1]) / median_of(peak[0]);
  state.counters["peak_ratio"] =
      (median_of(before[1]) + median_of(peak[1])) / (median_of(before[0]) + median_of(peak[0]));
  state.counters["load_1m"] = median_of(load);
}

// The main of a benchmark program whose benchmarks compare steps.
inline int main_with_steps(int argc, char** argv, const std::map<std::string, StepMaker>& steps) {
  if (run_step_if_child(steps)) return 0;
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

}  // namespace sketvane::bench
