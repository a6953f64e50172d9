#pragma once

// The small values every template builder passes to the kit, and the
// conversions of a kit result into a builder's result.

#include <expected>
#include <utility>

#include "base/json/value.hpp"
#include "engine/templates/kit.hpp"

namespace sketvane::engine::kit_values {

// A number as the kit sends it: null when not finite.
inline base::json::Value number(double v) { return base::json::Value::f64_or_null(v); }
// No extra properties.
inline base::json::Value empty() { return base::json::Value(base::json::Object{}); }
// {"sizingH": "fill"}: the layer takes its auto-layout parent's width.
inline base::json::Value fill_width() { return base::json::Value(base::json::Object{{"sizingH", "fill"}}); }
inline KitDone fail(CommandError error) { return std::unexpected(std::move(error)); }
// The result of a step whose id the builder does not keep.
template <class T>
KitDone done_or(const std::expected<T, CommandError>& made) {
  if (!made) return fail(made.error());
  return {};
}

}  // namespace sketvane::engine::kit_values
