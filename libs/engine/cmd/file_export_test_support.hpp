#pragma once

// Running one command in the export and import tests: its result, or its
// error text (a success then reads "succeeded: {result}").

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "base/json/value.hpp"
#include "base/json/writer.hpp"
#include "engine/core/dispatch.hpp"
#include "engine/core/engine.hpp"

namespace sketvane::engine::testing {

inline std::string error_of(Engine& e, std::string_view id, const base::json::Value& args) {
  auto r = execute_command(e, id, args);
  if (r) return "succeeded: " + base::json::to_string(*r);
  return r.error().to_string();
}

inline base::json::Value run(Engine& e, std::string_view id, const base::json::Value& args) {
  auto r = execute_command(e, id, args);
  EXPECT_TRUE(r.has_value()) << id << ": " << (r ? "" : r.error().to_string());
  return r ? std::move(*r) : base::json::Value();
}

}  // namespace sketvane::engine::testing
