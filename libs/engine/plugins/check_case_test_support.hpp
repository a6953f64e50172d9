#pragma once

// The shape of every check's case table: an input, and either the exact
// refusal or the checked record written back as JSON. A case whose expected
// text begins with "=" expects success and names the record after it.

#include <expected>
#include <span>
#include <string>

#include <gtest/gtest.h>

namespace sketvane::engine::plugin_checks {

template <class T, class ToJson>
std::string outcome(const std::expected<T, std::string>& result, ToJson&& to_json) {
  if (!result) return result.error();
  return "=" + to_json(*result);
}

struct CheckCase {
  const char* what;
  std::string text;
  std::string expected;
};

// Runs every case through `check`; a checked record, written back by
// `to_json` and checked again, must come back equal.
template <class Check, class ToJson>
void expect_check_cases(std::span<const CheckCase> cases, Check&& check, ToJson&& to_json) {
  for (const CheckCase& c : cases) {
    SCOPED_TRACE(c.what);
    const auto first = check(c.text);
    EXPECT_EQ(outcome(first, to_json), c.expected);
    if (!first) continue;
    const auto again = check(to_json(*first));
    ASSERT_TRUE(again) << again.error();
    EXPECT_EQ(*again, *first);
  }
}

}  // namespace sketvane::engine::plugin_checks
