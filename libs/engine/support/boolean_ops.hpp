#pragma once

// Two small rules of boolean groups: the name a group takes when its
// operation changes, and the operation in force for a set of layers.

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "doc/tree/document.hpp"
#include "engine/core/core_types.hpp"

namespace sketvane::engine {

// "Union", "Subtract", "Intersect" or "Exclude".
std::string_view boolean_default_name(doc::BoolOp op);

// The default name of `op` when the current name is one of the four
// default names; otherwise the current name unchanged.
std::string boolean_group_name(std::string_view current, doc::BoolOp op);

// The operation in force: a single boolean group's own; else, when every
// layer is an operand of a boolean group, the one operation they all count
// with (their own, else their group's); none otherwise or for no ids.
std::optional<doc::BoolOp> active_boolean_op(const doc::Document& document, std::span<const NodeId> ids);

}  // namespace sketvane::engine
