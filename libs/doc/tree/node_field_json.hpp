#pragma once

// The JSON form of a layer field's name ("parent", "childLayout",
// "devResources", ...), and the entry of a change's property list: the pair
// [field name, value].

#include "base/json/typed.hpp"
#include "base/json/value.hpp"
#include "doc/tree/node_field.hpp"

namespace sketvane::doc {

constexpr auto json_describe(base::json::Tag<NodeField>) {
  return base::json::enumeration<NodeField>(
      "NodeField", "parent", "position", "name", "kind", "visible", "locked", "opacity", "blend", "transform",
      "width", "height", "fills", "strokes", "stroke", "effects", "corners", "constraints", "layout",
      "childLayout", "clip", "isMask", "maskType", "grids", "guides", "exports", "interactions", "overflow",
      "scrollPosition", "styles", "bound", "varModes", "boolOp", "constrainProportions", "source", "exposed",
      "devStatus", "devChanged", "devNote", "overrides", "propRefs", "pluginData", "annotations", "codeLinks",
      "devResources");
}

static_assert(base::json::describe_v<NodeField>.names.size() == kNodeFieldCount);
static_assert(static_cast<std::size_t>(NodeField::DevResources) + 1 == kNodeFieldCount);

// The two-element array [name of the field, a copy of the value]. Cannot fail.
base::json::Value prop_value_pair_to_value(NodeField field, const base::json::Value& value);

}  // namespace sketvane::doc
