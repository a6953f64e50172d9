// The poll before a blocking read: its budget follows the recent waits,
// it ends as soon as the awaited thing is there or its time is up, and the
// machine's runnable threads are read from the kernel's load line.

#include "collab_net/spin_wait_p.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace sketvane::collab_net::net_detail {
namespace {

using namespace std::chrono_literals;

TEST(SpinWait, TheBudgetFollowsTheRecentWaits) {
  struct Case {
    std::string name;
    std::vector<SpinClock::duration> waits;
    bool polls;
  };
  const std::vector<Case> cases = {
      {"a reader that has not waited yet blocks at once", {}, false},
      {"one quick answer is not yet a habit", {10us}, false},
      {"quick answers", std::vector<SpinClock::duration>(8, 10us), true},
      {"answers near the bound", std::vector<SpinClock::duration>(16, 45us), true},
      {"answers past the bound", std::vector<SpinClock::duration>(12, 80us), false},
      {"quick answers, then an idle peer", {10us, 10us, 10us, 10us, 10us, 10us, 10us, 10us, 2s, 3s, 5s}, false},
      {"an idle spell, then quick answers again",
       {10s, 10s, 10s, 10us, 10us, 10us, 10us, 10us, 10us, 10us, 10us, 10us, 10us},
       true},
  };
  for (const Case& c : cases) {
    SpinBudget budget;
    for (const auto wait : c.waits) budget.waited(wait);
    const auto next = budget.next();
    EXPECT_EQ(next > SpinClock::duration::zero(), c.polls) << c.name;
    EXPECT_LE(next, SpinClock::duration(kMaxSpin)) << c.name;
  }
  // A few microseconds of answers give a budget of about twice as much,
  // not the whole bound.
  SpinBudget quick;
  for (int i = 0; i < 40; ++i) quick.waited(5us);
  EXPECT_LT(quick.next(), SpinClock::duration(kMaxSpin));
}

TEST(SpinWait, APollEndsWhenReadyOrWhenItGivesUp) {
  // Ready on the third look: when the poll says so it looked three times,
  // and when it gave up (a busy machine, a preempted thread) it says not.
  int looks = 0;
  const bool ready = spin_until(SpinClock::duration(kMaxSpin), [&] { return ++looks == 3; });
  EXPECT_EQ(ready, looks == 3);
  EXPECT_LE(looks, 3);

  // Never ready: the poll ends by itself.
  looks = 0;
  EXPECT_FALSE(spin_until(200us, [&] {
    ++looks;
    return false;
  }));

  // No budget: nothing is looked at.
  looks = 0;
  EXPECT_FALSE(spin_until(SpinClock::duration::zero(), [&] { return ++looks > 0; }));
  EXPECT_EQ(looks, 0);
}

TEST(SpinWait, TheRunnableThreadsComeFromTheLoadLine) {
  struct Case {
    std::string line;
    int runnable;
  };
  const std::vector<Case> cases = {
      {"0.55 2.11 8.52 2/266 3059\n", 2},
      {"13.02 14.90 15.11 17/1290 88812\n", 17},
      {"0.00 0.00 0.00 1/90 7", 1},
      {"", -1},
      {"0.55 2.11 8.52", -1},
      {"0.55 2.11 8.52 ", -1},
      {"0.55 2.11 8.52 /266 3059", -1},
      {"0.55 2.11 8.52 2", -1},
      {"0.55 2.11 8.52 2 266", -1},
      {"0.55 2.11 8.52 -2/266 3059", -1},
      {"0.55 2.11 8.52 99999999999/266 3059", -1},
  };
  for (const Case& c : cases) EXPECT_EQ(runnable_in_load_line(c.line), c.runnable) << '"' << c.line << '"';
}

}  // namespace
}  // namespace sketvane::collab_net::net_detail
