/*
 * Turns a past second into a label by subtracting it from a clock second and testing the
 * difference against rising limits, where the first limit not reached picks the unit. The long and
 * short forms each have a variant given the clock and one that asks relative_time_now, which
 * returns the fixed second if set_relative_time_clock stored one and the system clock otherwise.
 */
#include "ui/i18n/relative_time.hpp"

#include <atomic>
#include <chrono>
#include <climits>
#include <cstdint>

#include "ui/translate.hpp"

namespace sketvane::ui {

std::string relative_time_label_at(std::uint64_t seconds, std::int64_t now) {
  // These tests come before the subtraction, because a later `seconds` would wrap the unsigned
  // difference round to a huge age.
  if (now < 0 || seconds == 0 || seconds > static_cast<std::uint64_t>(now)) return {};
  const std::uint64_t elapsed = static_cast<std::uint64_t>(now) - seconds;
  // A month is 30 days and a year 365; "Yesterday" is 24 to 48 hours ago.
  if (elapsed < 60) return std::string(tr("Just now"));
  if (elapsed < 3'600) return tr_plural("{n} minutes ago", "{n} minute ago", elapsed / 60);
  if (elapsed < 86'400) return tr_plural("{n} hours ago", "{n} hour ago", elapsed / 3'600);
  if (elapsed < 172'800) return std::string(tr("Yesterday"));
  if (elapsed < 604'800) return tr_plural("{n} days ago", "{n} day ago", elapsed / 86'400);
  if (elapsed < 2'592'000) return tr_plural("{n} weeks ago", "{n} week ago", elapsed / 604'800);
  // Division drops the rest, and the year limit is not a multiple of a month: 364 days give 12
  // months, 365 give 1 year.
  if (elapsed < 31'536'000) return tr_plural("{n} months ago", "{n} month ago", elapsed / 2'592'000);
  return tr_plural("{n} years ago", "{n} year ago", elapsed / 31'536'000);
}

std::string relative_time_label(std::uint64_t seconds) { return relative_time_label_at(seconds, relative_time_now()); }

std::string relative_time_short_at(std::uint64_t seconds, std::int64_t now) {
  if (now < 0 || seconds == 0 || seconds > static_cast<std::uint64_t>(now)) return {};
  const std::uint64_t elapsed = static_cast<std::uint64_t>(now) - seconds;
  if (elapsed < 60) return std::string(tr("now"));
  const auto count = [](std::string_view key, std::uint64_t n) {
    return fill_placeholders(tr(key), {{"n", std::to_string(n)}});
  };
  if (elapsed < 3'600) return count("{n}m", elapsed / 60);
  if (elapsed < 86'400) return count("{n}h", elapsed / 3'600);
  if (elapsed < 604'800) return count("{n}d", elapsed / 86'400);
  // No limit follows, so weeks keep growing: 3,650 days give 521w.
  return count("{n}w", elapsed / 604'800);
}

std::string relative_time_short(std::uint64_t seconds) { return relative_time_short_at(seconds, relative_time_now()); }

namespace {
// The fixed second, or kWallClock. Atomic because render and network
// threads may format times too.
constexpr std::int64_t kWallClock = INT64_MIN;
// Relaxed order is enough, since no other data is published through this value.
std::atomic<std::int64_t> fixed_now{kWallClock};
}  // namespace

std::int64_t relative_time_now() {
  if (const std::int64_t fixed = fixed_now.load(std::memory_order_relaxed); fixed != kWallClock) return fixed;
  // floor, so a clock before 1970 gives a negative second.
  const auto now = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
  return now.time_since_epoch().count();
}

void set_relative_time_clock(std::optional<std::int64_t> now) {
  fixed_now.store(now.value_or(kWallClock), std::memory_order_relaxed);
}

}  // namespace sketvane::ui
