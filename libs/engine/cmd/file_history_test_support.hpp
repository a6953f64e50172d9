#pragma once

// Running version and branch commands in tests: a step that must succeed
// (its result) and one that must fail (its error text).

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "base/json/value.hpp"
#include "base/json/writer.hpp"
#include "engine/core/dispatch.hpp"
#include "engine/core/engine.hpp"

namespace sketvane::engine::testing {

inline base::json::Value run(Engine& e, std::string_view id,
                             base::json::Value args = base::json::Value(base::json::Object{})) {
  auto r = execute_command(e, id, args);
  EXPECT_TRUE(r.has_value()) << id << ": " << (r ? "" : r.error().to_string());
  return r ? std::move(*r) : base::json::Value();
}

inline std::string fails(Engine& e, std::string_view id,
                         base::json::Value args = base::json::Value(base::json::Object{})) {
  auto r = execute_command(e, id, args);
  EXPECT_FALSE(r.has_value()) << id << " succeeded: " << (r ? base::json::to_string(*r) : "");
  return r ? std::string() : r.error().to_string();
}

}  // namespace sketvane::engine::testing
