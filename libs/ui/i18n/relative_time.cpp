#include "ui/i18n/relative_time.hpp"

#include <chrono>

#include "ui/translate.hpp"

namespace sketvane::ui {

std::string relative_time_label_at(std::uint64_t seconds, std::int64_t now) {
  if (now < 0 || seconds == 0 || seconds > static_cast<std::uint64_t>(now)) return {};
  const std::uint64_t elapsed = static_cast<std::uint64_t>(now) - seconds;
  // A month is 30 days and a year 365; "Yesterday" is 24 to 48 hours ago.
  if (elapsed < 60) return std::string(tr("Just now"));
  if (elapsed < 3'600) return tr_plural("{n} minutes ago", "{n} minute ago", elapsed / 60);
  if (elapsed < 86'400) return tr_plural("{n} hours ago", "{n} hour ago", elapsed / 3'600);
  if (elapsed < 172'800) return std::string(tr("Yesterday"));
  if (elapsed < 604'800) return tr_plural("{n} days ago", "{n} day ago", elapsed / 86'400);
  if (elapsed < 2'592'000) return tr_plural("{n} weeks ago", "{n} week ago", elapsed / 604'800);
  if (elapsed < 31'536'000) return tr_plural("{n} months ago", "{n} month ago", elapsed / 2'592'000);
  return tr_plural("{n} years ago", "{n} year ago", elapsed / 31'536'000);
}

std::string relative_time_label(std::uint64_t seconds) {
  const auto now = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
  return relative_time_label_at(seconds, now.time_since_epoch().count());
}

}  // namespace sketvane::ui
