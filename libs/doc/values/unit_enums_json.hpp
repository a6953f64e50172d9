#pragma once

// The JSON forms of the layer's own unit enums: each variant's name as a
// string.

#include "base/json/typed.hpp"
#include "doc/tree/node.hpp"

namespace sketvane::doc {

constexpr auto json_describe(base::json::Tag<BoolOp>) {
  return base::json::enumeration<BoolOp>("BoolOp", "union", "subtract", "intersect", "exclude");
}

constexpr auto json_describe(base::json::Tag<MaskType>) {
  return base::json::enumeration<MaskType>("MaskType", "alpha", "vector", "luminance");
}

constexpr auto json_describe(base::json::Tag<DevStatus>) {
  return base::json::enumeration<DevStatus>("DevStatus", "none", "readyForDev", "completed");
}

}  // namespace sketvane::doc
