#pragma once

// The variant blocks of a component set's Properties block. A set keeps its
// variant properties in its variants' names ("Size=Large, State=Hover"):
// each property gets a row to rename it, choose the default variant's
// value and delete it, and rows of its values to rename them or add a
// variant with a new value; a warning shows when two variants share their
// values, and "Add variant" duplicates one.

#include <span>
#include <string>
#include <string_view>

#include "doc/tree/document.hpp"
#include "engine/components/variants.hpp"

namespace sketvane::ui {
class EditorApp;
}

namespace sketvane::ui::component_panel {

// "Value k" for k from the number of values plus one, the first not taken.
std::string new_value_name(std::span<const std::string> values);
// What the default field shows: the default variant's value, else the
// property's first value, else nothing.
std::string shown_default_value(const engine::VariantProperty& property, const engine::VariantValues& defaults);
// The value rows: three values to a row.
std::size_t value_row_count(std::size_t values);

void variant_conflict_warning(const doc::Document& document, doc::NodeId set);
void variant_property_block(EditorApp& app, doc::NodeId set, const engine::VariantProperty& property,
                            const engine::VariantValues& defaults);
void add_variant_row(EditorApp& app, doc::NodeId set);

}  // namespace sketvane::ui::component_panel
