#include "collab_net/spin_wait_p.hpp"

#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <string_view>

namespace sketvane::collab_net::net_detail {

namespace {

int usable_processors() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (::sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
  const long online = ::sysconf(_SC_NPROCESSORS_ONLN);
  return online > 0 ? static_cast<int>(online) : 1;
}

// The threads runnable now over the whole machine; -1 when unknown.
int runnable_threads() {
  const int fd = ::open("/proc/loadavg", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  char text[128];
  const ssize_t n = ::read(fd, text, sizeof text);
  ::close(fd);
  if (n <= 0) return -1;
  return runnable_in_load_line(std::string_view(text, static_cast<std::size_t>(n)));
}

}  // namespace

int runnable_in_load_line(std::string_view line) {
  std::size_t at = 0;
  for (int field = 0; field < 3; ++field) {
    at = line.find(' ', at);
    if (at == std::string_view::npos) return -1;
    ++at;
  }
  int running = 0;
  const char* begin = line.data() + at;
  const char* end = line.data() + line.size();
  const auto [stop, error] = std::from_chars(begin, end, running);
  if (error != std::errc() || stop == begin || stop == end || *stop != '/' || running < 0) return -1;
  return running;
}

SpinClock::duration SpinBudget::next() const {
  const std::int64_t bound = std::chrono::nanoseconds(kMaxSpin).count();
  if (typical_ns_ >= bound) return SpinClock::duration::zero();
  // Room for a wait somewhat longer than the usual one.
  return std::chrono::nanoseconds(std::min(bound, 2 * typical_ns_ + 5000));
}

void SpinBudget::waited(SpinClock::duration wait) {
  // A wait far past the bound counts as just past it, so that a few
  // quick answers after an idle spell bring polling back.
  const std::int64_t bound = std::chrono::nanoseconds(kMaxSpin).count();
  const std::int64_t ns = std::clamp<std::int64_t>(std::chrono::nanoseconds(wait).count(), 0, 4 * bound);
  typical_ns_ += (ns - typical_ns_) / 4;
}

namespace {

// Until when no thread of the process polls, in nanoseconds of the clock.
std::atomic<std::int64_t> contended_until{0};

std::int64_t now_ns() { return std::chrono::nanoseconds(SpinClock::now().time_since_epoch()).count(); }

}  // namespace

void note_preempted() {
  // Until the machine's load has been looked up again: a longer pause
  // also stopped the polls that were worth it, at a load of 10.
  constexpr std::int64_t kPause = std::chrono::nanoseconds(std::chrono::milliseconds(5)).count();
  contended_until.store(now_ns() + kPause, std::memory_order_relaxed);
}

bool processors_to_spare() {
  static const int processors = usable_processors();
  static std::atomic<std::int64_t> looked_at{0};
  static std::atomic<bool> spare{false};
  constexpr std::int64_t kLookEvery = std::chrono::nanoseconds(std::chrono::milliseconds(5)).count();
  const std::int64_t now = now_ns();
  if (now < contended_until.load(std::memory_order_relaxed)) return false;
  std::int64_t last = looked_at.load(std::memory_order_relaxed);
  if (last != 0 && now - last < kLookEvery) return spare.load(std::memory_order_relaxed);
  // One thread looks again; the others go by the last answer meanwhile.
  if (!looked_at.compare_exchange_strong(last, now, std::memory_order_relaxed)) {
    return spare.load(std::memory_order_relaxed);
  }
  // Fewer than three quarters of the processors busy: nearer the full
  // count, the other threads' wake-ups are quick anyway, the machine is
  // seldom as idle as one look at it says, and a poll only adds load.
  const int running = runnable_threads();
  const bool answer = running > 0 && running * 4 < processors * 3;
  spare.store(answer, std::memory_order_relaxed);
  return answer;
}

}  // namespace sketvane::collab_net::net_detail
