/*
 * Checks the short form at its unit limits, both forms for times that give no label, and both
 * through the process-wide clock.
 */
#include "ui/i18n/relative_time.hpp"

#include <gtest/gtest.h>

#include <cstdint>

namespace sketvane::ui {
namespace {

constexpr std::int64_t kNow = 1'800'000'000;

std::uint64_t ago(std::int64_t seconds) { return static_cast<std::uint64_t>(kNow - seconds); }

TEST(RelativeTime, ShortFormByElapsedSeconds) {
  // Pairs such as 3,599 and 3,600 sit on either side of a limit, so a `<=` in place of `<` would
  // fail.
  const struct {
    std::int64_t elapsed;
    const char* text;
  } cases[] = {{0, "now"},       {59, "now"},     {60, "1m"},          {3'599, "59m"},      {3'600, "1h"},
               {86'399, "23h"},  {86'400, "1d"},  {604'799, "6d"},     {604'800, "1w"},     {2'592'000, "4w"},
               {31'536'000, "52w"}, {315'360'000, "521w"}};
  for (const auto& c : cases) EXPECT_EQ(relative_time_short_at(ago(c.elapsed), kNow), c.text) << c.elapsed;
}

TEST(RelativeTime, UnknownFutureAndPreEpochTimesShowNothing) {
  // Both functions have the same signature, so one loop covers them.
  for (auto* form : {&relative_time_short_at, &relative_time_label_at}) {
    EXPECT_EQ(form(0, kNow), "");
    EXPECT_EQ(form(static_cast<std::uint64_t>(kNow) + 1, kNow), "");
    EXPECT_EQ(form(5, -1), "");
    EXPECT_NE(form(static_cast<std::uint64_t>(kNow), kNow), "") << "the current second is allowed";
  }
}

TEST(RelativeTime, BothFormsReadTheClockTestsFix) {
  set_relative_time_clock(kNow);
  EXPECT_EQ(relative_time_now(), kNow);
  EXPECT_EQ(relative_time_short(ago(300)), "5m");
  EXPECT_EQ(relative_time_label(ago(300)), "5 minutes ago");
  EXPECT_EQ(relative_time_label(ago(60)), "1 minute ago");
  // The fixed second is shared by the whole process; left in place, it would leak into later
  // tests.
  set_relative_time_clock(std::nullopt);
  EXPECT_GT(relative_time_now(), kNow - 1'000'000'000) << "the wall clock again";
}

}  // namespace
}  // namespace sketvane::ui
