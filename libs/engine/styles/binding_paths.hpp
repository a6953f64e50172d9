#pragma once

// The one table of the layer properties a variable can be bound to: which
// scope each property path belongs to, which variable types each scope
// takes, and the component-property paths of instances. "variable.bind"
// checks bindings against it, style binding reads its list paths, and the
// resolution after each edit writes the values by the same path forms.

#include <optional>
#include <span>
#include <string_view>

#include "doc/tree/document.hpp"
#include "doc/variables/variable.hpp"
#include "engine/core/core_types.hpp"

namespace sketvane::engine {

// A binding path that names a property of an instance's main component:
// this prefix and the property's name.
inline constexpr std::string_view kComponentPropertiesPrefix = "componentProperties/";

// One scope a variable can be offered for, with its label.
struct VariableScope {
  std::string_view id;
  std::string_view label;
};

// The scopes each variable type supports, in the table's order.
std::span<const VariableScope> scopes_for_type(doc::VariableType type);

// The scope a binding path of the layer falls under: the fill scope of the
// layer's kind ("TEXT_FILL", "FRAME_FILL" or "SHAPE_FILL", the last also
// for a missing layer) for fill paths, "STROKE_COLOR" for strokes,
// "EFFECT_COLOR" or "EFFECT_FLOAT" for effects, and the scope of each
// plain property; none for layout grids and every other path.
std::optional<std::string_view> variable_field_scope(const doc::Document& document, NodeId layer,
                                                     std::string_view path);

// Whether a variable of that type may be bound to the path on the layer:
// "visible" takes booleans only, a path with a scope the types supporting
// it, a layout-grid path numbers only, and any other path every type.
bool field_accepts_variable(const doc::Document& document, NodeId layer, std::string_view path,
                            doc::VariableType type);

// Whether the path names a property a variable can be bound to at all: a
// list path of the table ("fills/<i>/color", a gradient stop's colour,
// "effects/<i>/<offsetX|offsetY|radius|startRadius|spread|color>",
// "layoutGrids/<i>/<size|count|gutter|offset>"), a plain property with a
// scope, "visible", or another layer property the property setter knows
// ("rotation"). Component-property paths are judged on their own.
bool is_bindable_field(std::string_view path);

}  // namespace sketvane::engine
