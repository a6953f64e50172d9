#pragma once

// Properties that only some layer kinds have.

#include <expected>
#include <string_view>

#include "base/json/value.hpp"
#include "doc/tree/document.hpp"
#include "engine/core/core_types.hpp"

namespace sketvane::engine::props {

// Sets how one operand (a direct child of a boolean group) combines with
// the operands below it: a boolean operation named loosely ("Subtract",
// "INTERSECT"), or null to follow the group's own operation. Fails with
// "not a boolean group or a layer in one" for a layer whose parent is not a
// boolean group, and with the operations' list for any other value.
[[nodiscard]] std::expected<void, CommandError> set_operand_operation(std::string_view command_id,
                                                                      doc::Document& document, NodeId node,
                                                                      const json::Value& value);

}  // namespace sketvane::engine::props
