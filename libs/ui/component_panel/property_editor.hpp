#pragma once

// The Properties block of a main component or a component set: create,
// rename, default and delete component properties, choose the components
// offered first for instance swap and slot properties, and, for a set, the
// variant blocks and "Add variant".

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "doc/tree/document.hpp"
#include "engine/components/variants.hpp"
#include "ui/component_panel/local_components.hpp"
#include "ui/component_panel/override_rows.hpp"

namespace sketvane::ui {
class EditorApp;
}

namespace sketvane::ui::component_panel {

// The layer whose definitions the block shows: a set's first component
// child, else the target itself; none for a set without one.
std::optional<doc::NodeId> first_variant(const doc::Document& document, doc::NodeId target);

// "Property n" for the smallest n ≥ 1 that no definition and no variant
// property is named.
std::string new_property_name(const PropDefs& definitions, std::span<const engine::VariantProperty> variants);

// The default of a new instance swap property: the first local component
// that is neither the target nor its first variant.
std::optional<doc::NodeId> instance_swap_default(std::span<const LocalComponent> components, doc::NodeId target,
                                                 std::optional<doc::NodeId> first);

void component_properties_section(EditorApp& app, const doc::Document& document, doc::NodeId target);

}  // namespace sketvane::ui::component_panel
