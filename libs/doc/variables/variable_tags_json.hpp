#pragma once

// The JSON forms of a variable's type ("resolvedType": "color", "number",
// "string" or "boolean") and the readers of a variable value's tag (the value
// under its "type" key: "color", "number", "string", "boolean" or "alias").

#include <cstddef>
#include <expected>

#include "base/json/content.hpp"
#include "base/json/typed.hpp"
#include "base/json/value.hpp"
#include "doc/variables/variable.hpp"

namespace sketvane::doc {

constexpr auto json_describe(base::json::Tag<VariableType>) {
  return base::json::enumeration<VariableType>("VariableType", "color", "number", "string", "boolean");
}

// The tag of a variable value as the index of its variant in
// `VariableValue::value`: a name, or a one-key object {name: null}. Any other
// value expects "string or map".
[[nodiscard]] std::expected<std::size_t, base::json::Error> variable_value_tag_from_value(
    const base::json::Value& v);

// The same tag from buffered content, where the variant's index (0 to 4)
// names it too and {name: {}} stands for {name: null}.
[[nodiscard]] std::expected<std::size_t, base::json::Error> variable_value_tag_from_content(
    const base::json::Content& c);

}  // namespace sketvane::doc
