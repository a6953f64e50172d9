#pragma once
// Takes a share of every processor away in bursts that do not line up, as
// a host does when it runs other machines' work on this machine's
// processors: on each processor a real-time thread sleeps a random while
// and then spins for one burst. Ordinary busy processes cost a picture
// little, because the kernel moves a waiting thread to a free processor
// within microseconds; it cannot do that for a thread whose processor is
// held, and a picture's chain of composes waits out every burst that stops
// a thread holding one of its pieces. The figure under a few percent taken
// is the one a busy shared host gives.
//
// Opt in with SKETVANE_BENCH_TAKEN="<percent>:<burst in µs>", say "5:2000"
// for 5 % in 2 ms bursts. Real-time threads need the right to raise their
// priority (root, or CAP_SYS_NICE): without it the benchmark reports an
// error instead of a figure for a quiet machine.
#include <pthread.h>
#include <sched.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <random>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

namespace sketvane::bench {

struct BurstShare {
  double percent = 0;
  std::chrono::microseconds burst{0};
};

// The share SKETVANE_BENCH_TAKEN asks for: nothing when it is unset, an
// error text when it is not "<percent>:<µs>" with 0 < percent ≤ 50 and a
// burst of 10 µs to 100 ms (more would be a stalled machine, not a host).
inline std::optional<BurstShare> asked_burst_share(std::string& error) {
  const char* text = std::getenv("SKETVANE_BENCH_TAKEN");
  if (text == nullptr || *text == '\0') return std::nullopt;
  char* end = nullptr;
  const double percent = std::strtod(text, &end);
  long burst = 0;
  if (end != text && *end == ':') {
    char* after = nullptr;
    burst = std::strtol(end + 1, &after, 10);
    if (after == end + 1 || *after != '\0') burst = 0;
  }
  if (!(percent > 0 && percent <= 50) || burst < 10 || burst > 100'000) {
    error = std::string(
                "SKETVANE_BENCH_TAKEN must be <percent>:<burst µs> with a percent above 0 and up to 50 "
                "and a burst of 10 to 100000 µs, not \"") +
            text + "\"";
    return std::nullopt;
  }
  return BurstShare{percent, std::chrono::microseconds(burst)};
}

// While one lives, `share` of each processor the process may run on is
// taken in bursts.
class ProcessorBursts {
 public:
  // Empty when the threads cannot be made real-time; `error` says why.
  static std::optional<ProcessorBursts> start(const BurstShare& share, std::string& error) {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) {
      error = std::string("cannot take processors in bursts (which processors may be used): ") +
              std::strerror(errno);
      return std::nullopt;
    }
    ProcessorBursts bursts;
    for (unsigned cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
      if (!CPU_ISSET(cpu, &allowed)) continue;
      std::jthread thread([share, cpu](std::stop_token stop) { take(stop, share, cpu); });
      cpu_set_t set;
      CPU_ZERO(&set);
      CPU_SET(cpu, &set);
      sched_param priority{};
      priority.sched_priority = 50;
      // Pinned first, so the thread is never real-time on another
      // processor. Until both calls land it may spin a burst at ordinary
      // priority, which only takes a little less than asked.
      int failed = pthread_setaffinity_np(thread.native_handle(), sizeof set, &set);
      if (failed == 0) failed = pthread_setschedparam(thread.native_handle(), SCHED_FIFO, &priority);
      bursts.threads_.push_back(std::move(thread));
      if (failed != 0) {
        error = std::string("cannot take processors in bursts (a real-time thread on processor ") +
                std::to_string(cpu) + "): " + std::strerror(failed);
        return std::nullopt;
      }
    }
    return bursts;
  }

 private:
  ProcessorBursts() = default;

  // Sleeps a random while, on average what leaves `share` for the bursts,
  // and spins one burst, until stopped. Each processor draws its own
  // sleeps, so the bursts do not line up.
  static void take(const std::stop_token& stop, const BurstShare& share, unsigned cpu) {
    using Clock = std::chrono::steady_clock;
    const double gap = static_cast<double>(share.burst.count()) * (100 - share.percent) / share.percent;
    std::minstd_rand random(7919 * cpu + 1);
    std::uniform_real_distribution<double> sleep(0, 2 * gap);
    while (!stop.stop_requested()) {
      std::this_thread::sleep_for(std::chrono::duration<double, std::micro>(sleep(random)));
      const auto end = Clock::now() + share.burst;
      while (Clock::now() < end && !stop.stop_requested()) {
      }
    }
  }

  std::vector<std::jthread> threads_;
};

}  // namespace sketvane::bench
