#pragma once

// The properties of one instance, drawn by the instance header below its
// own rows: a row per variant property of the main component's set, then a
// row per property the main component defines, in the byte order of the
// names. Each row shows the instance's value and changes it through
// "instance.setProperties"; boolean, text and variant values can instead be
// bound to a variable. Nothing is kept between frames.

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/json/value.hpp"
#include "doc/tree/document.hpp"
#include "engine/components/variants.hpp"
#include "ui/component_panel/local_components.hpp"

namespace sketvane::ui {
class EditorApp;
}

namespace sketvane::ui::component_panel {

// What a binding of the property is stored under on the instance.
std::string property_field_path(std::string_view name);

// The instance's own value of the property when it has one, else the
// definition's default; null for a slot.
base::json::Value current_property_value(const doc::Node& instance, std::string_view name,
                                         const doc::PropDef& definition);

// The component an instance-swap value names: a text by its digits after
// the last ":", a non-negative integer as it is; none for anything else.
std::optional<doc::NodeId> swap_value_component(const base::json::Value& value);

// The variant values the instance shows, read from its main component's
// name (never from the instance's own values); empty without a main.
engine::VariantValues shown_variant_values(const doc::Document& document, const doc::Node& instance);

// Draws the rows; nothing for a layer that is not an instance.
void instance_properties_section(EditorApp& app, const doc::Document& document, const doc::Node& instance,
                                 std::span<const LocalComponent> components);

// The body of an instance-swap property's pop-up: the preferred components
// that exist under "Preferred", then every local component in a list that
// scrolls; a pick of another component sets the property.
void swap_property_picker(EditorApp& app, const doc::Document& document, doc::NodeId instance,
                          std::string_view name, const doc::InstanceSwapProp& definition,
                          std::optional<doc::NodeId> current, std::span<const LocalComponent> components);

}  // namespace sketvane::ui::component_panel
