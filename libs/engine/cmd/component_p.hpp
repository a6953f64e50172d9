#pragma once

// The component commands' shared pieces: the binding of a layer to a
// component property, which "component.bindProperty" and
// "component.addProperty" both run, and the handlers that the command list
// (component.cpp) points at.

#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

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

// The main component or component set whose properties a layer stands for:
// a set itself, else the layer's owning component, or the set holding it
// when that component is a variant.
std::optional<NodeId> property_target(const doc::Document& document, NodeId id);

// The target itself when it is a main component, else the set's component
// children in child order.
std::vector<NodeId> components_of(const doc::Document& document, NodeId target);

const doc::PropDef* definition_in(const doc::Document& document, NodeId component, std::string_view name);
bool is_variant_property(const doc::Document& document, NodeId target, std::string_view name);

// Whether one of the components defines the name, or, for a set, it is one
// of the set's variant properties.
bool name_taken(const doc::Document& document, NodeId target, std::span<const NodeId> components,
                std::string_view name);

// The property commands (component_props.cpp).
[[nodiscard]] CommandResult component_add_property(Engine& engine, const Value& args);
[[nodiscard]] CommandResult component_edit_property(Engine& engine, const Value& args);
[[nodiscard]] CommandResult component_delete_property(Engine& engine, const Value& args);

// The instance commands (component_instances.cpp; "instance.place" and
// "instance.swapAt" are in instance_commands.hpp).
[[nodiscard]] CommandResult instance_create(Engine& engine, const Value& args);
[[nodiscard]] CommandResult instance_swap(Engine& engine, const Value& args);
[[nodiscard]] CommandResult instance_set_properties(Engine& engine, const Value& args);

// The slot and exposure commands (component_slots.cpp).
[[nodiscard]] CommandResult component_make_slot(Engine& engine, const Value& args);
[[nodiscard]] CommandResult component_remove_slot(Engine& engine, const Value& args);
[[nodiscard]] CommandResult instance_slot_insert(Engine& engine, const Value& args);
[[nodiscard]] CommandResult instance_reset_slot(Engine& engine, const Value& args);
[[nodiscard]] CommandResult component_expose_instance(Engine& engine, const Value& args);
[[nodiscard]] CommandResult instance_exposed(Engine& engine, const Value& args);

// The name a new slot property takes after its frame: the frame's name
// without "," and "=", cut after 100 characters and trimmed ("Slot" when
// nothing is left), followed by " 2", " 3", ... while the target's
// components or the set's variant properties hold it.
std::string default_slot_name(const doc::Document& document, NodeId target, NodeId frame);

// Detaching, resetting, pushing and restoring (component_links.cpp).
[[nodiscard]] CommandResult component_detach(Engine& engine, const Value& args);
[[nodiscard]] CommandResult component_reset_instance(Engine& engine, const Value& args);
[[nodiscard]] CommandResult component_reset_override(Engine& engine, const Value& args);
[[nodiscard]] CommandResult component_push_changes(Engine& engine, const Value& args);
[[nodiscard]] CommandResult component_restore_main(Engine& engine, const Value& args);

// Publishing, listing and navigation (component_publish.cpp).
[[nodiscard]] CommandResult component_hide_when_publishing(Engine& engine, const Value& args);
[[nodiscard]] CommandResult component_list(Engine& engine, const Value& args);
[[nodiscard]] CommandResult component_go_to_main(Engine& engine, const Value& args);

// Hiding puts "." before a name that starts with neither "." nor "_";
// showing takes every leading "." and "_" and then the leading white space
// away ("Component" when nothing is left).
std::string publish_hidden_name(std::string_view name, bool hide);

}  // namespace sketvane::engine::component_cmd
