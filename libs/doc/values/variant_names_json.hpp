#pragma once

// The engine's readers of a variant name: one per enumeration whose name the
// engine reads on its own (a measure's unit, a tagged record's tag, a
// boolean operation). Each takes only a JSON string equal to one of the names
// (exactly, case and all); another string is an unknown variant listing the
// names in variant order, any other value expects "variant identifier".
//
// The readers of tags give the index of the variant in its std::variant
// (`LineHeight::value`, `Transition::value`, ...).

#include <cstddef>
#include <expected>

#include "base/json/error.hpp"
#include "base/json/value.hpp"
#include "doc/tree/node.hpp"

namespace sketvane::doc {

// "pixels", "percent".
[[nodiscard]] std::expected<std::size_t, base::json::Error> letter_spacing_unit_from_value(const base::json::Value& v);
// "auto", "pixels", "percent".
[[nodiscard]] std::expected<std::size_t, base::json::Error> line_height_unit_from_value(const base::json::Value& v);
// The "by" tag of an export size: "scale", "width", "height".
[[nodiscard]] std::expected<std::size_t, base::json::Error> export_size_by_from_value(const base::json::Value& v);
// "instant", "dissolve", "smartAnimate", "moveIn", "moveOut", "push",
// "slideIn", "slideOut".
[[nodiscard]] std::expected<std::size_t, base::json::Error> transition_type_from_value(const base::json::Value& v);
// "navigate", "back", "scrollTo", "openOverlay", "swapOverlay",
// "closeOverlay", "openUrl", "changeTo", "setVariable", "setVariableMode",
// "conditional".
[[nodiscard]] std::expected<std::size_t, base::json::Error> action_type_from_value(const base::json::Value& v);
// "onClick", "onHover", "onPress", "onDrag", "mouseEnter", "mouseLeave",
// "mouseDown", "mouseUp", "afterDelay", "keyPress".
[[nodiscard]] std::expected<std::size_t, base::json::Error> trigger_type_from_value(const base::json::Value& v);
// The tag of a variable value: "color", "number", "string", "boolean",
// "alias"; a name only, no one-key object.
[[nodiscard]] std::expected<std::size_t, base::json::Error> variable_value_type_from_value(
    const base::json::Value& v);
// "union", "subtract", "intersect", "exclude".
[[nodiscard]] std::expected<BoolOp, base::json::Error> bool_op_variant_from_value(const base::json::Value& v);

}  // namespace sketvane::doc
