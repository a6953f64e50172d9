#pragma once

// The JSON form of a variable's type ("resolvedType": "color", "number",
// "string" or "boolean").

#include "base/json/typed.hpp"
#include "doc/variables/variable.hpp"

namespace sketvane::doc {

constexpr auto json_describe(base::json::Tag<VariableType>) {
  return base::json::enumeration<VariableType>("VariableType", "color", "number", "string", "boolean");
}

}  // namespace sketvane::doc
