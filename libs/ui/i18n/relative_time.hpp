#pragma once

// How long ago a moment was, as a label in the interface language: "Just
// now", "5 minutes ago", "Yesterday", "3 weeks ago". A time of 0 (unknown),
// one in the future, or a clock before 1970 gives the empty text, which
// callers show as nothing.

#include <cstdint>
#include <string>

namespace sketvane::ui {

// `seconds` and `now` are whole seconds since 1970-01-01 UTC.
std::string relative_time_label_at(std::uint64_t seconds, std::int64_t now);

// The same against the system's wall clock, read on every call.
std::string relative_time_label(std::uint64_t seconds);

}  // namespace sketvane::ui
