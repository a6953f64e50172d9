#pragma once

// The shape of every check's case table: an input, and either the exact
// refusal or the checked record written back as JSON. A case whose expected
// text begins with "=" expects success and names the record after it.

#include <expected>
#include <string>

#include <gtest/gtest.h>

namespace sketvane::engine::plugin_checks {

template <class T, class ToJson>
std::string outcome(const std::expected<T, std::string>& result, ToJson&& to_json) {
  if (!result) return result.error();
  return "=" + to_json(*result);
}

}  // namespace sketvane::engine::plugin_checks
