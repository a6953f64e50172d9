#pragma once

// Puts one property of a layer back from the change history's value of it:
// the value is read as the type of the field the history names, and only
// when the whole value reads does it replace the field, so a failed apply
// leaves the layer exactly as it was. Each field is read by the same reader
// as its key in a whole layer's form (node_json.hpp).
//
// Parent and position are structure, changed by the history's own moves and
// reorders: they are refused with "Parent is not a field" and "Position is
// not a field". Every other failure is the field's key, ": " and the
// reader's message ("visible: invalid type: integer `1`, expected a
// boolean").

#include <expected>
#include <string_view>

#include "base/json/error.hpp"
#include "base/json/value.hpp"
#include "doc/tree/node.hpp"
#include "doc/tree/node_field.hpp"

namespace sketvane::doc {

// The key of a field in a layer's JSON form ("name", "kind", "child_layout",
// ...); empty for Parent and Position, which have none.
std::string_view node_field_key(NodeField field);

[[nodiscard]] std::expected<void, base::json::Error> set_node_field_from_value(Node& node, NodeField field,
                                                                                const base::json::Value& value);

}  // namespace sketvane::doc
