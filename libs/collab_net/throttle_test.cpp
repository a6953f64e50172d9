/*
 * Drives throttles through hand-written instants instead of the real clock, so no result depends
 * on how fast the tests run. A table of timelines checks a single throttle after every step, both
 * for what it released and for what it still holds. The remaining tests start from throttles that
 * already hold a value and check the functions that work over a whole map or vector of them. The
 * expected numbers rest on `kPresenceInterval` being 33 ms.
 */
#include "collab_net/throttle.hpp"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace sketvane::collab_net {
namespace {

using Instant = Throttle<int>::Instant;
// Counts from the clock's epoch. A negative `n` is fine and is used: a value due at 20 ms has to
// be offered at -13.
Instant ms(int n) { return Instant{} + std::chrono::milliseconds(n); }

// One throttle through a timeline of offers and takes; each step gives the
// value released (or none) and the held value's due time afterwards.
TEST(Throttle, ReleasesAtMostOncePerIntervalAndKeepsTheNewest) {
  struct Step {
    enum { Offer, Take } kind;
    int at_ms;
    int value = 0;
    std::optional<int> released;
    std::optional<int> due_ms;
  };
  struct Case {
    std::string_view name;
    std::vector<Step> steps;
  };
  // A due time is the last release plus 33 ms, whenever the held value was offered. In the fourth
  // case the take at 40 becomes the last release, so the offer at 60 is due at 73, not at 66 as it
  // would be counting from the old due time.
  const std::vector<Case> cases = {
      {"the first offer goes at once, at any time",
       {{Step::Offer, 5'000, 1, 1, std::nullopt}}},
      {"offers at 0, 10 and 20 ms: the third goes at 33 ms, the second never",
       {{Step::Offer, 0, 1, 1, std::nullopt},
        {Step::Offer, 10, 2, std::nullopt, 33},
        {Step::Offer, 20, 3, std::nullopt, 33},
        {Step::Take, 32, 0, std::nullopt, 33},
        {Step::Take, 33, 0, 3, std::nullopt},
        {Step::Take, 100, 0, std::nullopt, std::nullopt}}},
      {"an offer at 40 ms after a release at 0 goes at once; the next not before 73",
       {{Step::Offer, 0, 1, 1, std::nullopt},
        {Step::Offer, 40, 2, 2, std::nullopt},
        {Step::Offer, 50, 3, std::nullopt, 73},
        {Step::Take, 72, 0, std::nullopt, 73},
        {Step::Take, 73, 0, 3, std::nullopt}}},
      {"a take releases from its own instant",
       {{Step::Offer, 0, 1, 1, std::nullopt},
        {Step::Offer, 1, 2, std::nullopt, 33},
        {Step::Take, 40, 0, 2, std::nullopt},
        {Step::Offer, 60, 3, std::nullopt, 73}}},
      {"a clock read earlier than the release counts as no time passed",
       {{Step::Offer, 100, 1, 1, std::nullopt}, {Step::Offer, 50, 2, std::nullopt, 133}}},
      {"take on an empty throttle gives nothing, at any time",
       {{Step::Take, 0, 0, std::nullopt, std::nullopt},
        {Step::Take, 1'000'000, 0, std::nullopt, std::nullopt},
        {Step::Offer, 1'000'001, 1, 1, std::nullopt},
        {Step::Take, 2'000'000, 0, std::nullopt, std::nullopt}}},
  };
  for (const Case& c : cases) {
    // Each case needs a fresh throttle, because the last release carries over from step to step.
    Throttle<int> throttle(kPresenceInterval);
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
      const Step& s = c.steps[i];
      const std::optional<int> released =
          s.kind == Step::Offer ? throttle.offer(s.value, ms(s.at_ms)) : throttle.take_due(ms(s.at_ms));
      EXPECT_EQ(released, s.released) << c.name << ", step " << i;
      const std::optional<Instant> due = s.due_ms ? std::optional(ms(*s.due_ms)) : std::nullopt;
      EXPECT_EQ(throttle.due_at(), due) << c.name << ", step " << i;
    }
  }
}

// A throttle holding `value` that is due at `due_ms`.
Throttle<int> holding(int value, int due_ms) {
  // The first offer goes at once and starts the interval; the second, at the same instant, finds
  // no time passed and is held. For a due time of 50 both are made at 17.
  Throttle<int> t(kPresenceInterval);
  (void)t.offer(0, ms(due_ms - 33));
  (void)t.offer(value, ms(due_ms - 33));
  return t;
}

TEST(Throttle, ManyThrottlesReleaseInClientOrder) {
  std::map<std::uint32_t, Throttle<int>> throttles;
  throttles.emplace(9, holding(90, 20));
  throttles.emplace(2, holding(20, 10));
  throttles.emplace(5, holding(50, 60));
  // At 30 ms the values due at 10 and 20 go and the one due at 60 stays. The throttles were added
  // as 9, 2, 5, so the ascending order comes from the map.
  const auto released = take_due_all(throttles, ms(30));
  EXPECT_EQ(released, (std::vector<std::pair<std::uint32_t, int>>{{2, 20}, {9, 90}}));
  EXPECT_EQ(throttles.at(5).due_at(), ms(60));
  EXPECT_EQ(earliest_due(throttles), ms(60));
  EXPECT_TRUE(take_due_all(throttles, ms(59)).empty());
}

TEST(Throttle, TheEarliestDueTimeOverThoseHoldingAValue) {
  std::vector<Throttle<int>> none(3, Throttle<int>(kPresenceInterval));
  (void)none[0].offer(1, ms(0));  // released, nothing held
  EXPECT_EQ(earliest_due(none), std::nullopt);
  // The one in the middle holds nothing and has to be passed over. The earliest stands last, so
  // taking the first due time found would fail.
  const std::vector<Throttle<int>> two = {holding(1, 50), Throttle<int>(kPresenceInterval), holding(2, 45)};
  EXPECT_EQ(earliest_due(two), ms(45));
}

}  // namespace
}  // namespace sketvane::collab_net
