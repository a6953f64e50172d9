#pragma once

// Two sub-sections of the component section for a single layer: the
// Overrides of a layer copied into an instance (each group it differs in,
// with a reset, and a reset of them all) and the Component property rows of
// a layer inside a main component (the fields that can follow a component
// property, each opening the binding menu).

#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "doc/tree/document.hpp"
#include "doc/values/component_records.hpp"

namespace sketvane::ui {
class EditorApp;
}

namespace sketvane::ui::component_panel {

using PropDefs = std::map<std::string, doc::PropDef, std::less<>>;

// The English label of an override group; none for a key of no group.
std::optional<std::string_view> override_group_label(std::string_view key);
// The layer's override keys that name a group, in their stored order.
std::vector<std::string_view> override_rows(const doc::Node& layer);

void overrides_section(EditorApp& app, const doc::Node& layer);

// A field of a layer that a component property can drive.
struct BindableField {
  std::string_view key;    // "visible", "characters", "slot", "mainComponent"
  std::string_view label;  // English
  std::string_view type;   // the property type it takes
  friend bool operator==(const BindableField&, const BindableField&) = default;
};
// "visible" for every layer, then the one field of its kind, if any.
std::vector<BindableField> bindable_fields(const doc::Node& layer);

// The property type's name as commands take it: "boolean", "text",
// "instanceSwap", "variant" or "slot".
std::string_view prop_type_name(const doc::PropDef& definition);
// The names of the definitions of that type, in name order.
std::vector<std::string> binding_candidates(const PropDefs& definitions, std::string_view type);

void component_property_rows(EditorApp& app, const doc::Document& document, const doc::Node& layer);

// What the binding menu of one field is given.
struct BindingMenuInputs {
  std::span<const std::string> candidates;
  doc::NodeId layer = 0;
  std::string_view field;
  std::string_view type;
  std::optional<std::string_view> bound;
  const PropDefs* definitions = nullptr;
  std::string_view label;  // English
};
// The name "Create property…" gives: the label, else the label and " 2",
// " 3", ... until no property of any type has it.
std::string new_bound_property_name(std::string_view label, const PropDefs* definitions);
void property_binding_menu(EditorApp& app, const BindingMenuInputs& inputs);

}  // namespace sketvane::ui::component_panel
