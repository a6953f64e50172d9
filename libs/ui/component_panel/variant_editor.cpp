/*
 * Draws the editing rows for a component set's variant properties and turns each edit into an
 * engine command. variant_property_block draws the main row first and the value rows after it, all
 * from the same property snapshot passed in by the caller. Nothing is changed locally: edits go
 * out through send(). Field ids are built from the property and value names, so an accepted rename
 * also has to move the text fields' state to the new ids.
 */
#include "ui/component_panel/variant_editor.hpp"

#include <imgui.h>

#include <algorithm>

#include "ui/a11y/describe.hpp"
#include "ui/component_panel/section_rows_p.hpp"
#include "ui/translate.hpp"
#include "ui/widgets/buttons.hpp"
#include "ui/widgets/menu_item.hpp"
#include "ui/widgets/popup.hpp"
#include "ui/widgets/text_fields.hpp"

namespace sketvane::ui::component_panel {

namespace json = base::json;

namespace {

// Both the drawing loop and value_row_count use this, so the reported number of rows matches what
// is drawn.
constexpr std::size_t kValuesPerRow = 3;

WidgetMemory& memory() { return widget_memory(ImGui::GetCurrentContext()); }

// The property is addressed by its current name; callers add the key that says what to change.
json::Object property_args(doc::NodeId set, std::string_view name) {
  return {{"id", json::Value(set)}, {"name", json::Value(name)}};
}

void variant_default_list(EditorApp& app, doc::NodeId set, const engine::VariantProperty& property) {
  for (std::size_t i = 0; i < property.values.size(); ++i) {
    // The index scopes the ids of the entries, which are otherwise told apart only by their text.
    ImGui::PushID(static_cast<int>(i));
    if (menu_item(property.values[i])) {
      json::Object args = property_args(set, property.name);
      args.insert("default", json::Value(property.values[i]));
      send(app, "component.editProperty", std::move(args));
      // The popup closes whether or not the engine accepted the new default.
      ImGui::CloseCurrentPopup();
    }
    ImGui::PopID();
  }
}

// The new name of the property when its name field renamed it.
std::optional<std::string> main_row(EditorApp& app, doc::NodeId set, const engine::VariantProperty& property,
                                    const engine::VariantValues& defaults) {
  std::optional<std::string> new_name;
  SectionRow row(kItemRowHeight);
  row_icon(row, 14.0f, Icon::ComponentSet, kPropertyPurple);
  // 110 points, less what a narrow panel lacks for the default field and
  // the delete button after it.
  const float name_width = std::clamp(row.remaining() - 70.0f - 22.0f - 16.0f, 40.0f, 110.0f);
  row.next(name_width, 24.0f);
  if (const std::optional<std::string> renamed =
          text_field(part_id("vprop_name", set, {property.name}), property.name, name_width, tr("Name"))) {
    json::Object args = property_args(set, property.name);
    args.insert("newName", json::Value(*renamed));
    // A name is reported only when the engine took the command and the text really differs. After
    // a refusal the field keeps its old id, so there is no state to move.
    if (send(app, "component.editProperty", std::move(args)) && *renamed != property.name) new_name = *renamed;
  }
  row.next(70.0f, 24.0f);
  // This string is both drawn in the field and given to its accessibility description, so the two
  // agree.
  const std::string shown = shown_default_value(property, defaults);
  const ItemResponse field = dropdown(shown, 70.0f);
  const std::string_view tip = tr("Default value (the top-left variant)");
  describe_combo(memory(), field, tip, shown, is_popup_open(field));
  if (field.hovered) show_tooltip(tip);
  show_popup(popup_below(field), [&] { variant_default_list(app, set, property); });
  row.next(22.0f, 22.0f);
  if (icon_button(part_id("vprop_delete", set, {property.name}), Icon::Minus, 22.0f, std::nullopt,
                  tr("Delete property"))
          .clicked) {
    send(app, "component.deleteProperty", property_args(set, property.name));
  }
  return new_name;
}

void value_rows(EditorApp& app, doc::NodeId set, const engine::VariantProperty& property) {
  const std::vector<std::string>& values = property.values;
  // Seven values give rows starting at 0, 3 and 6, the last holding a single chip. An empty list
  // draws no row, and so no add button either.
  for (std::size_t start = 0; start < values.size(); start += kValuesPerRow) {
    SectionRow row(kValueRowHeight);
    row.skip(14.0f);  // with the gap, level with the name field above
    const std::size_t end = std::min(start + kValuesPerRow, values.size());
    for (std::size_t i = start; i < end; ++i) {
      const std::string& value = values[i];
      const Rect rect = row.next(62.0f, 24.0f);
      // The id holds both names, which keeps equal values of different properties apart.
      // Committing the unchanged text sends nothing.
      if (const std::optional<std::string> typed =
              text_edit(part_id("vprop_val", set, {property.name, value}), value, rect, "", value);
          typed && *typed != value) {
        json::Object args = property_args(set, property.name);
        // "value" finds the entry by its old text and "newValue" replaces it, so the old text must
        // be the one the chip was drawn with.
        args.insert("value", json::Value(value));
        args.insert("newValue", json::Value(*typed));
        // The chip comes back under its new value: a Tab out of it goes on.
        if (send(app, "component.editProperty", std::move(args))) {
          text_edit_renamed(part_id("vprop_val", set, {property.name, value}),
                            part_id("vprop_val", set, {property.name, *typed}));
        }
      }
    }
    // Only the last row goes on to the add button, which follows its final chip.
    if (end < values.size()) continue;
    row.next(22.0f, 22.0f);
    if (icon_button(part_id("vprop_add_value", set, {property.name}), Icon::Plus, 22.0f, std::nullopt,
                    tr("Add variant with a new value"))
            .clicked) {
      send(app, "component.addVariant",
           {{"id", json::Value(set)},
            {"property", json::Value(property.name)},
            {"value", json::Value(new_value_name(values))}});
    }
  }
}

}  // namespace

std::string new_value_name(std::span<const std::string> values) {
  // Starting at the count plus one usually hits a free name at once. For {"Value 1", "Value 3"} it
  // tries "Value 3", finds it taken and returns "Value 4". The loop ends because a finite list
  // can't hold every name.
  for (std::size_t k = values.size() + 1;; ++k) {
    std::string name = "Value " + std::to_string(k);
    if (std::find(values.begin(), values.end(), name) == values.end()) return name;
  }
}

std::string shown_default_value(const engine::VariantProperty& property, const engine::VariantValues& defaults) {
  // An entry in the defaults wins even when its value is empty; the first listed value is used
  // only when the property has no entry.
  if (auto it = defaults.find(property.name); it != defaults.end()) return it->second;
  return property.values.empty() ? std::string() : property.values.front();
}

// Division rounded up: 0 values need 0 rows, 3 need 1 and 4 need 2.
std::size_t value_row_count(std::size_t values) { return (values + kValuesPerRow - 1) / kValuesPerRow; }

void variant_conflict_warning(const doc::Document& document, doc::NodeId set) {
  // Returning before any layout call means that a set without conflicts leaves no blank space
  // here.
  if (engine::variant_conflicts(document, set).empty()) return;
  wrapped_note(tr("Some variants have the same property values: give each one a unique combination"),
               ui_tokens(memory()).warning);
}

void variant_property_block(EditorApp& app, doc::NodeId set, const engine::VariantProperty& property,
                            const engine::VariantValues& defaults) {
  // The name scopes the ids inside the block, so the index ids of the default list don't clash
  // between properties.
  ImGui::PushID(property.name.data(), property.name.data() + property.name.size());
  // The new name is held back until the value rows have been drawn under their old ids; the ids
  // move only after that.
  const std::optional<std::string> new_name = main_row(app, set, property, defaults);
  value_rows(app, set, property);
  // The block's fields are named by the property: renamed, they come back
  // under the new name, and a Tab out of the name goes on to its values.
  if (new_name) {
    text_edit_renamed(part_id("vprop_name", set, {property.name}), part_id("vprop_name", set, {*new_name}));
    // The values themselves are unchanged, but their ids contain the property name, so each one
    // has to move as well.
    for (const std::string& value : property.values) {
      text_edit_renamed(part_id("vprop_val", set, {property.name, value}),
                        part_id("vprop_val", set, {*new_name, value}));
    }
  }
  ImGui::PopID();
}

void add_variant_row(EditorApp& app, doc::NodeId set) {
  SectionRow row(kItemRowHeight);
  row.next(120.0f, 24.0f);
  const std::string_view label = tr("Add variant");
  const ItemResponse field = dropdown(label, 120.0f, DropdownIcon{Icon::Plus});
  // The control is drawn as a dropdown but acts as a plain button with no popup, so it is
  // described as a button.
  describe_button(memory(), field, label);
  if (field.clicked) send(app, "component.addVariant", {{"id", json::Value(set)}});
}

}  // namespace sketvane::ui::component_panel
