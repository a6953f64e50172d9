#pragma once

// Golden cases for the engine's written JSON records: one row per case, the
// value a writer gives and the compact text it must print as (keys in byte
// order, floats with a fraction or exponent, integers without).

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <string_view>

#include "base/json/value.hpp"
#include "base/json/writer.hpp"

namespace sketvane::engine::golden {

struct Case {
  std::string_view name;
  std::function<base::json::Value()> write;
  std::string_view expected;
};

inline void expect_all(std::initializer_list<Case> cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(base::json::to_string(c.write()), c.expected);
  }
}

}  // namespace sketvane::engine::golden
