#pragma once

// A short, bounded wait by polling before a thread blocks on a socket. On a
// quiet machine the processors sleep deeply between a message and its
// answer, and waking the blocked thread costs more than the trip itself;
// a reader that expects its answer within some tens of microseconds polls
// for it instead, pausing the processor between looks. The poll never
// takes a processor another thread could use: it is skipped unless the
// machine has processors to spare, and it gives up as soon as this thread
// was kept off its processor.

#include <chrono>
#include <cstdint>
#include <string_view>

namespace sketvane::collab_net::net_detail {

using SpinClock = std::chrono::steady_clock;

// The longest one wait polls before it blocks.
inline constexpr std::chrono::microseconds kMaxSpin{50};

// How long one reader's answers have taken of late: the budget of its next
// poll follows the recent waits, and is none once they grow past what a
// poll could cover (an idle peer, a distant server), so a reader whose peer
// is slow blocks at once as before.
class SpinBudget {
 public:
  // The time to poll before blocking; zero for none.
  SpinClock::duration next() const;
  // How long the reader waited for what it read, polling and blocking.
  void waited(SpinClock::duration wait);

 private:
  // A smoothed recent wait, in nanoseconds; it starts above the bound so
  // that a reader polls only once it has seen short waits.
  std::int64_t typical_ns_ = 4 * std::chrono::nanoseconds(kMaxSpin).count();
};

// Whether a quarter of the machine's processors or more have nothing to
// run, looked up at most every few milliseconds, and no poll of the
// process was preempted in the last moments.
bool processors_to_spare();
// A poll lost its processor to another thread: for a while, none polls.
void note_preempted();

// The threads runnable now in a line of /proc/loadavg ("0.52 0.58 0.59
// 3/467 12345": the part before the slash), or -1 for a line not so made.
int runnable_in_load_line(std::string_view line);

// One pause of the processor inside a poll.
inline void pause_processor() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#elif defined(__aarch64__)
  asm volatile("yield");
#endif
}

// Calls `ready` until it answers true, pausing in between, for at most
// `budget`; false when it did not: the time ran out, this thread lost its
// processor meanwhile, or there was no processor to spare.
template <class Ready>
bool spin_until(SpinClock::duration budget, Ready&& ready) {
  // Far longer than the pauses ever take on a processor of one's own: the
  // thread was preempted, so others want the processors. (A look may run
  // for long, as when it handles what it found, so only the pauses count.)
  constexpr auto kPreempted = std::chrono::microseconds(20);
  constexpr int kPauses = 16;
  if (budget <= SpinClock::duration::zero() || !processors_to_spare()) return false;
  const auto start = SpinClock::now();
  for (;;) {
    if (ready()) return true;
    const auto paused = SpinClock::now();
    for (int i = 0; i < kPauses; ++i) pause_processor();
    const auto now = SpinClock::now();
    if (now - paused > kPreempted) {
      note_preempted();
      return false;
    }
    if (now - start >= budget) return false;
  }
}

}  // namespace sketvane::collab_net::net_detail
