/*
 * Builds the rows that show and edit one component instance's properties. The section function
 * resolves the instance's main component, draws a row per variant property of the set around it,
 * then a row per definition on the main itself, choosing the row function by the definition's
 * type. Each row lays out a PropertyRow first; variant, boolean and text rows then let Bindable
 * show either the bound variable or the editable control. The code reads values from the document
 * passed in and sends edits as commands, so a row shows an edit once it is drawn from a changed
 * document.
 */
#include "ui/component_panel/instance_properties.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <functional>
#include <variant>
#include <vector>

#include "engine/components/slot_queries.hpp"
#include "ui/a11y/describe.hpp"
#include "ui/component_panel/component_menus.hpp"
#include "ui/component_panel/component_section.hpp"
#include "ui/component_panel/section_rows_p.hpp"
#include "ui/translate.hpp"
#include "ui/variable_ui/binding_controls.hpp"
#include "ui/variable_ui/picker_state.hpp"
#include "ui/widgets/buttons.hpp"
#include "ui/widgets/menu_item.hpp"
#include "ui/widgets/popup.hpp"
#include "ui/widgets/text_fields.hpp"
#include "ui/widgets/variable_chip.hpp"

namespace sketvane::ui::component_panel {

namespace json = base::json;

namespace {

constexpr float kChipWidth = 84.0f;
constexpr float kChipHeight = 20.0f;
constexpr float kControlHeight = 24.0f;
constexpr float kMinControlWidth = 60.0f;
constexpr float kSwapPopupWidth = 200.0f;
constexpr float kSwapListHeight = 320.0f;
constexpr float kSwapListMin = 64.0f;

// Looked up on each call from the current ImGui context, so it has to be called while a context is
// current.
WidgetMemory& memory() { return widget_memory(ImGui::GetCurrentContext()); }

// Sends an object that holds this one property, so the instance's other properties are not part of
// the command.
void set_property(EditorApp& app, doc::NodeId instance, std::string_view name, json::Value value) {
  json::Object properties;
  properties.insert(name, std::move(value));
  send(app, "instance.setProperties", {{"ids", one_id(instance)}, {"properties", json::Value(std::move(properties))}});
}

// Field and instance both go into the id: the field is hashed first, and that result, written as
// text, is hashed with the instance. The same field on two instances therefore gets separate
// buttons, as do two fields on one instance.
WidgetId bind_button_id(std::string_view field, doc::NodeId instance) {
  return widget_id(std::to_string(widget_id("bind_button", field)), instance);
}

// A row of the section: the property's chip, then the value control's
// rectangle with the cursor at its corner.
struct PropertyRow {
  SectionRow row{kItemRowHeight};
  Rect control;
  float width = 0;
  PropertyRow(std::string_view name, Icon icon) {
    row.next(kChipWidth, kChipHeight);
    icon_name_chip(name, icon);
    // The control keeps a usable width in a narrow panel: with 40 units left it is still 60 wide
    // and runs past the space that was left, while with 150 left it takes all 150.
    width = std::max(row.remaining(), kMinControlWidth);
    control = row.next(width, kControlHeight);
  }
};

// What a bindable row shares: the binding's chip in place of the control
// when a variable is bound, else the control with the apply-variable
// button over it. The button is laid out first, so that it takes the
// pointer from the control it covers, and painted above it.
struct Bindable {
  EditorApp& app;
  doc::NodeId instance;
  std::string field;
  PickerType type;

  // True means that the binding's chip already fills the control's rectangle, so the row functions
  // return at once and lay out no editable control.
  bool bound(const Rect& control) const {
    return variable_binding_control(app, {instance}, field, type, control);
  }
  // The caller's draw function runs exactly once, inside this call, so it may capture the row's
  // locals by reference.
  void control_with_button(const Rect& control, const std::function<void()>& draw) const {
    // A splitter of its own, so that it nests inside one a caller uses.
    ImDrawList* dl = ImGui::GetWindowDrawList();
    ImDrawListSplitter layers;
    layers.Split(dl, 2);
    // The button goes to channel 1 and the control to channel 0. Merge joins the channels in index
    // order, which puts the button on top although it was submitted first.
    layers.SetCurrentChannel(dl, 1);
    const bool clicked = apply_variable_button(control, bind_button_id(field, instance), true);
    // Laying out the button moved the cursor, so it is put back at the control's corner; without
    // this the control would be drawn away from its rectangle.
    ImGui::SetCursorScreenPos({control.min_x, control.min_y});
    layers.SetCurrentChannel(dl, 0);
    draw();
    layers.Merge(dl);
    // The click is kept until the layers are merged, so whatever the picker does happens with the
    // draw list whole again. It is anchored at the control's lower left corner.
    if (clicked) open_binding_picker(memory(), {instance}, field, type, {control.min_x, control.max_y});
  }
};

// The list of choices comes from the set's property, while the selected one comes from
// shown_values, which the section reads from the main component's name.
void variant_row(EditorApp& app, const doc::Node& instance, const engine::VariantProperty& property,
                 const engine::VariantValues& shown_values) {
  PropertyRow row(property.name, Icon::ComponentSet);
  const Bindable binding{app, instance.id, property_field_path(property.name), PickerType::String};
  if (binding.bound(row.control)) return;
  const auto it = shown_values.find(property.name);
  // A property that the main's name gives no value for shows an empty field; its menu still offers
  // every value of the set.
  const std::string shown = it == shown_values.end() ? std::string() : it->second;
  binding.control_with_button(row.control, [&] {
    const ItemResponse field = dropdown(shown, row.width);
    describe_combo(memory(), field, property.name, shown, is_popup_open(field));
    PopupSettings settings = popup_below(field);
    // The pop-up is at least as wide as the field it hangs from, and no narrower than the general
    // minimum when the field is small.
    settings.min_width = std::max(row.width, kMinPopupWidth);
    show_popup(settings, [&] { property_value_menu(property.values, app, instance.id, property.name); });
  });
}

void boolean_row(EditorApp& app, const doc::Node& instance, const std::string& name, const json::Value& value) {
  PropertyRow row(name, Icon::Eye);
  const Bindable binding{app, instance.id, property_field_path(name), PickerType::Boolean};
  if (binding.bound(row.control)) return;
  // A stored value of another kind counts as unchecked. The string "true", for example, shows an
  // empty box, and a click on it then stores the boolean true.
  const bool checked = value.is_bool() && value.as_bool();
  binding.control_with_button(row.control, [&] {
    const bool clicked = check_row(checked, "");
    // The box has no label of its own: it is named by its property.
    A11yNode node;
    // The ImGui item calls describe the item submitted last, so this block has to follow the check
    // box directly; another item in between would publish the wrong id and bounds.
    node.id = static_cast<WidgetId>(ImGui::GetItemID());
    node.role = A11yRole::Button;
    node.bounds = {ImGui::GetItemRectMin().x, ImGui::GetItemRectMin().y, ImGui::GetItemRectMax().x,
                   ImGui::GetItemRectMax().y};
    node.label = name;
    node.toggled = checked;
    a11y_publish(memory(), std::move(node));
    if (clicked) set_property(app, instance.id, name, json::Value(!checked));
  });
}

void text_row(EditorApp& app, const doc::Node& instance, const std::string& name, const json::Value& value) {
  PropertyRow row(name, Icon::Text);
  const Bindable binding{app, instance.id, property_field_path(name), PickerType::String};
  if (binding.bound(row.control)) return;
  // A value that is not a string is shown as empty text and stays as stored until the user types
  // something different.
  const std::string shown = value.is_string() ? std::string(value.as_string()) : std::string();
  binding.control_with_button(row.control, [&] {
    // Reserves the control's space in the layout, since the text field is placed by an explicit
    // rectangle.
    ImGui::Dummy({row.width, kControlHeight});
    const std::optional<std::string> typed = text_edit(part_id("iprop", instance.id, {name}), shown, row.control, "", name);
    // Text that ends up equal to what was shown sends nothing, so entering and leaving the field
    // makes no edit.
    if (typed && *typed != shown) set_property(app, instance.id, name, json::Value(*typed));
  });
}

// Unlike the variant, boolean and text rows, this one makes no Bindable: its dropdown is drawn in
// every case and no variable can be applied from it.
void swap_row(EditorApp& app, const doc::Document& document, const doc::Node& instance, const std::string& name,
              const doc::InstanceSwapProp& definition, const json::Value& value,
              std::span<const LocalComponent> components) {
  PropertyRow row(name, Icon::Instance);
  const std::optional<doc::NodeId> current = swap_value_component(value);
  // An id that no longer names a node shows "None", yet the id itself still goes to the picker as
  // the current value.
  const doc::Node* chosen = current ? document.node(*current) : nullptr;
  const std::string shown = chosen ? chosen->name : std::string(tr("None"));
  const ItemResponse field = dropdown(shown, row.width, DropdownIcon{Icon::Instance});
  describe_combo(memory(), field, name, shown, is_popup_open(field));
  PopupSettings settings = popup_below(field);
  settings.min_width = kSwapPopupWidth;
  show_popup(settings,
             [&] { swap_property_picker(app, document, instance.id, name, definition, current, components); });
}

// A slot has no value to edit here. The row looks for the frame inside the instance that carries
// the slot's name and edits that frame's content; the first match wins, and without a match just
// the chip is shown.
void slot_row(EditorApp& app, const doc::Document& document, const doc::Node& instance, const std::string& name,
              const doc::SlotProp& definition, std::span<const LocalComponent> components) {
  PropertyRow row(name, Icon::Slot);
  for (const auto& [frame, slot_name] : engine::find_slots(document, instance.id)) {
    if (slot_name != name) continue;
    slot_content_field(app, document, frame, definition.preferred, components, row.width);
    return;
  }
}

}  // namespace

// The prefix keeps property bindings apart from other fields of the instance: a property named
// "Label" is bound under "componentProperties/Label". The rows build their Bindable from this
// path, so a changed prefix would no longer find bindings stored under the old one.
std::string property_field_path(std::string_view name) { return "componentProperties/" + std::string(name); }

// The instance's own value is returned as stored, without a check that its kind fits the
// definition, so callers test the kind before they read it. Slots fall through every case to a
// null value.
json::Value current_property_value(const doc::Node& instance, std::string_view name, const doc::PropDef& definition) {
  if (const auto* data = instance.as<doc::NodeKind::Instance>()) {
    if (const auto it = data->props.find(name); it != data->props.end()) return it->second;
  }
  if (const auto* b = std::get_if<doc::BooleanProp>(&definition)) return json::Value(b->default_value);
  if (const auto* t = std::get_if<doc::TextProp>(&definition)) return json::Value(t->default_value);
  if (const auto* s = std::get_if<doc::InstanceSwapProp>(&definition)) return json::Value(s->default_value);
  if (const auto* v = std::get_if<doc::VariantProp>(&definition)) return json::Value(v->default_value);
  return json::Value();
}

std::optional<doc::NodeId> swap_value_component(const json::Value& value) {
  if (value.is_string()) {
    const auto id = doc::parse_node_id(value.as_string());
    return id ? std::optional<doc::NodeId>(*id) : std::nullopt;
  }
  if (value.kind() == json::Kind::U64) return value.as_u64();
  // The sign is tested before the cast, so -1 gives no component instead of wrapping to a huge id,
  // while 12 gives node 12.
  if (value.kind() == json::Kind::I64 && value.as_i64() >= 0) return static_cast<doc::NodeId>(value.as_i64());
  return std::nullopt;
}

// Used for the variant rows in place of the instance's stored properties, so the dropdowns agree
// with the component that the instance really points to.
engine::VariantValues shown_variant_values(const doc::Document& document, const doc::Node& instance) {
  const auto* data = instance.as<doc::NodeKind::Instance>();
  const doc::Node* main = data ? document.node(data->component) : nullptr;
  return main ? engine::parse_variant_values(main->name) : engine::VariantValues{};
}

void instance_properties_section(EditorApp& app, const doc::Document& document, const doc::Node& instance,
                                 std::span<const LocalComponent> components) {
  const auto* data = instance.as<doc::NodeKind::Instance>();
  // Returns before the first PushID. From there on the function runs to its end, so the two pushes
  // are matched by the two pops there.
  if (!data) return;
  const doc::Node* main = document.node(data->component);
  ImGui::PushID("iprops");
  ImGui::PushID(static_cast<int>(instance.id));
  // A missing main, or a main without a parent, leaves this null and skips the variant rows. With
  // no main the property rows are skipped as well, and nothing is drawn.
  const doc::Node* parent = main && main->parent ? document.node(*main->parent) : nullptr;
  if (parent && parent->is(doc::NodeType::ComponentSet)) {
    const engine::VariantValues shown = shown_variant_values(document, instance);
    for (const engine::VariantProperty& property : engine::variant_properties(document, parent->id)) {
      // The extra "variant" level keeps a set's property apart from one of the same name on the
      // main component: "Size" in both places would otherwise give the two rows the same ImGui
      // ids.
      ImGui::PushID("variant");
      ImGui::PushID(property.name.data(), property.name.data() + property.name.size());
      variant_row(app, instance, property, shown);
      ImGui::PopID();
      ImGui::PopID();
    }
  }
  const auto* component = main ? main->as<doc::NodeKind::Component>() : nullptr;
  if (component) {
    for (const auto& [name, definition] : component->props) {
      // The id is made from the name and not from the position, so a row keeps its ImGui state
      // when another property is added before it.
      ImGui::PushID(name.data(), name.data() + name.size());
      const json::Value value = current_property_value(instance, name, definition);
      if (std::holds_alternative<doc::BooleanProp>(definition)) {
        boolean_row(app, instance, name, value);
      } else if (std::holds_alternative<doc::TextProp>(definition)) {
        text_row(app, instance, name, value);
      } else if (const auto* swap = std::get_if<doc::InstanceSwapProp>(&definition)) {
        swap_row(app, document, instance, name, *swap, value, components);
      } else if (const auto* slot = std::get_if<doc::SlotProp>(&definition)) {
        slot_row(app, document, instance, name, *slot, components);
      }
      // A variant definition among the main's own properties has no row:
      // variant values are chosen in the rows of the set above.
      ImGui::PopID();
    }
  }
  ImGui::PopID();
  ImGui::PopID();
}

void swap_property_picker(EditorApp& app, const doc::Document& document, doc::NodeId instance,
                          std::string_view name, const doc::InstanceSwapProp& definition,
                          std::optional<doc::NodeId> current, std::span<const LocalComponent> components) {
  const UiTokens tokens = ui_tokens(memory());
  // Preferred ids may point to deleted components; those are dropped here. If none is left, both
  // group labels are left out and the list stands alone.
  std::vector<const doc::Node*> preferred;
  for (const doc::NodeId id : definition.preferred)
    if (const doc::Node* node = document.node(id)) preferred.push_back(node);
  if (!preferred.empty()) {
    menu_group_label(tr("Preferred"), tokens.text_secondary);
    for (const doc::Node* node : preferred) swap_property_entry(current, app, instance, name, node->id, node->name);
    menu_group_label(tr("All components"), tokens.text_secondary);
  }
  // The list grows with its entries between two limits: an empty one is still 64 high, and a long
  // one stops at 320 and scrolls.
  const float height =
      std::clamp(static_cast<float>(components.size()) * kMenuItemHeight, kSwapListMin, kSwapListHeight);
  const float width = std::max(ImGui::GetContentRegionAvail().x, kSwapListMin);
  ImGui::BeginChild("##swap_components", {width, height}, false, ImGuiWindowFlags_NoBackground);
  swap_property_entries(components, current, app, instance, name);
  // ImGui requires EndChild after every BeginChild, even when the child is clipped or collapsed,
  // so the call does not depend on what BeginChild returned.
  ImGui::EndChild();
}

}  // namespace sketvane::ui::component_panel
