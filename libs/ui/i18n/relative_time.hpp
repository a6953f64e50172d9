#pragma once

// How long ago a moment was, as a label in the interface language: "Just
// now", "5 minutes ago", "Yesterday", "3 weeks ago". A time of 0 (unknown),
// one in the future, or a clock before 1970 gives the empty text, which
// callers show as nothing.

#include <cstdint>
#include <optional>
#include <string>

namespace sketvane::ui {

// `seconds` and `now` are whole seconds since 1970-01-01 UTC.
std::string relative_time_label_at(std::uint64_t seconds, std::int64_t now);

// The same against `relative_time_now`, read on every call.
std::string relative_time_label(std::uint64_t seconds);

// The short form of the dense comment rows: "now", "5m", "3h", "2d", "52w";
// it never goes past weeks and has no plural forms.
std::string relative_time_short_at(std::uint64_t seconds, std::int64_t now);
std::string relative_time_short(std::uint64_t seconds);

// The current second since 1970-01-01 UTC (negative before it): the
// system's wall clock, or the second a test fixed.
std::int64_t relative_time_now();
// Fixes the clock of both forms at `now`; none gives the wall clock back.
void set_relative_time_clock(std::optional<std::int64_t> now);

}  // namespace sketvane::ui
