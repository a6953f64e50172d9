#pragma once

// The component commands' shared pieces: the binding of a layer to a
// component property, which "component.bindProperty" and
// "component.addProperty" both run, and the handlers that the command list
// (component.cpp) points at.

#include <expected>
#include <optional>
#include <string_view>

#include "base/json/value.hpp"
#include "doc/tree/document.hpp"
#include "engine/core/core_types.hpp"
#include "engine/core/registry.hpp"

namespace sketvane::engine::component_cmd {

using base::json::Value;

// Binds the layer to the property of its owning component on the property
// type's natural field, or, without a property (or an empty one), removes
// the field's binding (every binding without a field). Every check comes
// before the layer is changed. Errors name `command`.
[[nodiscard]] std::expected<void, CommandError> bind_layer_to_property(std::string_view command,
                                                                       doc::Document& document, NodeId layer,
                                                                       std::optional<std::string_view> property,
                                                                       std::optional<std::string_view> field);

// The property commands (component_props.cpp).
[[nodiscard]] CommandResult component_add_property(Engine& engine, const Value& args);
[[nodiscard]] CommandResult component_edit_property(Engine& engine, const Value& args);
[[nodiscard]] CommandResult component_delete_property(Engine& engine, const Value& args);

}  // namespace sketvane::engine::component_cmd
