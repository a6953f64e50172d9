/*
 * Draws the Properties block afresh on each call. component_properties_section() first gathers
 * what the rows share, namely the local components, the definitions, the variant properties and an
 * unused name, and then passes it to the header, the variant blocks and one row per definition.
 * For a set, the definitions are read from its first component child while commands still address
 * the set itself. Edits made here are sent as commands rather than written to the document. Item
 * ids are built from the target and the property name, so a rename must also carry the text field
 * state over to the new ids.
 */
#include "ui/component_panel/property_editor.hpp"

#include <imgui.h>

#include <algorithm>
#include <string_view>
#include <variant>

#include "ui/a11y/describe.hpp"
#include "ui/component_panel/component_menus.hpp"
#include "ui/component_panel/section_rows_p.hpp"
#include "ui/component_panel/variant_editor.hpp"
#include "ui/translate.hpp"
#include "ui/widgets/buttons.hpp"
#include "ui/widgets/labels.hpp"
#include "ui/widgets/menu_item.hpp"
#include "ui/widgets/popup.hpp"
#include "ui/widgets/text_fields.hpp"

namespace sketvane::ui::component_panel {

namespace json = base::json;

namespace {

constexpr float kPreferredListHeight = 320.0f;

// Looked up from the current ImGui context on each call, so a context must be current whenever the
// block is drawn.
WidgetMemory& memory() { return widget_memory(ImGui::GetCurrentContext()); }

// The two arguments shared by the add, edit and delete commands; callers insert further keys
// before sending.
json::Object property_args(doc::NodeId target, std::string_view name) {
  return {{"id", json::Value(target)}, {"name", json::Value(name)}};
}

// True when the engine took the edit.
bool edit_property(EditorApp& app, doc::NodeId target, std::string_view name, std::string_view key,
                   json::Value value) {
  // One call carries one change: the key is "default" for a new default or "newName" for a rename,
  // while "name" keeps the present name that finds the property.
  json::Object args = property_args(target, name);
  args.insert(key, std::move(value));
  return send(app, "component.editProperty", std::move(args));
}

// Slot is what remains after the three tests. A variant definition would get this icon too, but
// the section skips those before it draws a row.
Icon kind_icon(const doc::PropDef& definition) {
  if (std::holds_alternative<doc::BooleanProp>(definition)) return Icon::Eye;
  if (std::holds_alternative<doc::TextProp>(definition)) return Icon::Text;
  if (std::holds_alternative<doc::InstanceSwapProp>(definition)) return Icon::Instance;
  return Icon::Slot;
}

// What the rows of one draw share. It borrows the definitions and the components, so both must
// outlive the draw; it is built anew each time and must not be kept.
struct BlockData {
  doc::NodeId target = 0;
  // Equal to the target for a component on its own, and empty for a set that has no component
  // child.
  std::optional<doc::NodeId> first;
  // The section points this at a static empty map when there are no definitions, so the rows can
  // use it without a null test.
  const PropDefs* definitions = nullptr;
  std::span<const LocalComponent> components;
};

void create_property_menu(EditorApp& app, const BlockData& data, std::string_view new_name,
                          const UiTokens& tokens) {
  // The name was chosen before the menu was drawn, so each kind uses the same one, and the popup
  // closes whether or not the command was accepted.
  const auto add = [&](std::string_view type, json::Value default_value) {
    json::Object args = property_args(data.target, new_name);
    args.insert("type", json::Value(type));
    args.insert("default", std::move(default_value));
    send(app, "component.addProperty", std::move(args));
    ImGui::CloseCurrentPopup();
  };
  // Each kind starts with a usable default, so the new property is complete at once and can be
  // edited in its row.
  if (menu_item(tr("Variant"))) add("variant", json::Value("Default"));
  if (menu_item(tr("Boolean"))) add("boolean", json::Value(true));
  if (menu_item(tr("Text"))) add("text", json::Value("Text"));
  // An instance swap property needs another component as its default. With only the target present
  // there is none, and a plain label stands where the entry would be, so it can't be chosen.
  if (const std::optional<doc::NodeId> swap = instance_swap_default(data.components, data.target, data.first)) {
    if (menu_item(tr("Instance swap"))) add("instanceSwap", json::Value(*swap));
  } else {
    ImGui::Dummy({1.0f, 4.0f});
    // A label lacks a menu item's padding, so the shift and the spacers around it stand in for
    // that.
    ImGui::SetCursorPosX(ImGui::GetCursorPosX() + 8.0f);
    (void)small_label(tr("Instance swap (no other component)"), tokens.text_tertiary);
    ImGui::Dummy({1.0f, 4.0f});
  }
}

// The header's "+" and the menu of property kinds it opens.
void create_property_button(EditorApp& app, SectionRow& row, const BlockData& data, std::string_view new_name,
                            const UiTokens& tokens) {
  row.trailing(24.0f, 24.0f);
  const ItemResponse plus = icon_button(part_id("create_property", data.target), Icon::Plus, 24.0f, std::nullopt,
                                        tr("Create component property"));
  PopupSettings settings = popup_below(plus);
  settings.min_width = 180.0f;
  show_popup(settings, [&] { create_property_menu(app, data, new_name, tokens); });
}

// The button takes its place at the end of the row before the title is laid out.
void header_row(EditorApp& app, const BlockData& data, std::string_view new_name, const UiTokens& tokens) {
  SectionRow row(kHeaderHeight);
  create_property_button(app, row, data, new_name, tokens);
  header_title(row, tr("Properties"), tokens);
}

// Lists the target itself too, unlike instance_swap_default(), which passes over it when choosing
// the starting value.
void swap_default_list(EditorApp& app, const BlockData& data, std::string_view name) {
  for (const LocalComponent& c : data.components) {
    // Component names may repeat, so the id keeps entries with equal names apart.
    ImGui::PushID(static_cast<int>(c.id));
    if (menu_item(c.name)) {
      edit_property(app, data.target, name, "default", json::Value(c.id));
      ImGui::CloseCurrentPopup();
    }
    ImGui::PopID();
  }
}

// The preferred components toggles in a scrolling area at most 320 points
// high.
void preferred_components_popup(EditorApp& app, const BlockData& data, std::string_view name,
                                std::span<const doc::NodeId> preferred, float popup_width) {
  // Counts the components that are neither the target nor its first variant. When there is no
  // first variant, comparing an id with the empty optional is always unequal, so only the target
  // is left out.
  std::size_t offered = 0;
  for (const LocalComponent& c : data.components) offered += c.id != data.target && c.id != data.first ? 1 : 0;
  // The lower bound keeps an area of 64 points even when nothing is offered; above 320 points the
  // rest is reached by scrolling.
  const float height = std::clamp(static_cast<float>(offered) * kMenuItemHeight, 64.0f, kPreferredListHeight);
  ImGui::BeginChild("##preferred", {std::max(popup_width - 16.0f, 64.0f), height}, false,
                    ImGuiWindowFlags_NoBackground);
  preferred_components_menu(data.components, data.target, data.first, preferred, app, name);
  ImGui::EndChild();
}

// The definition must be an instance swap or a slot property, as the caller checks; for any other
// kind the second std::get would throw.
void preferred_row(EditorApp& app, const BlockData& data, std::string_view name, const doc::PropDef& definition) {
  const bool swap = std::holds_alternative<doc::InstanceSwapProp>(definition);
  // Both branches name a stored vector, so this binds to it without a copy, and the popup below
  // reads the same list.
  const std::vector<doc::NodeId>& preferred = swap ? std::get<doc::InstanceSwapProp>(definition).preferred
                                                   : std::get<doc::SlotProp>(definition).preferred;
  SectionRow row(kValueRowHeight);
  row.skip(14.0f);  // with the gap, level with the name field above
  const float width = std::max(row.remaining() - 8.0f, 60.0f);
  row.next(width, 24.0f);
  const std::string shown = preferred.empty() ? std::string(tr("No preferred components"))
                                              : tr_plural("{n} preferred components", preferred.size());
  const ItemResponse field = dropdown(shown, width);
  // The same text serves as the tooltip and as the field's accessible label, since the row shows
  // no label of its own.
  const std::string_view tip = swap ? tr("Offered first when swapping the instance (any component is allowed)")
                                    : tr("Offered first when filling the slot (any content is allowed)");
  describe_combo(memory(), field, tip, shown, is_popup_open(field));
  if (field.hovered) show_tooltip(tip);
  PopupSettings settings = popup_below(field);
  // The list may be wider than its field: a 120-point field still opens a 200-point popup. The
  // same width goes to the list so that its scrolling area fits inside.
  settings.min_width = std::max(width, 200.0f);
  show_popup(settings, [&] { preferred_components_popup(app, data, name, preferred, settings.min_width); });
}

// Drawn first in its row, so the widths measured afterwards already exclude it. The property name
// is part of the id, which keeps the buttons of different rows apart.
void delete_property_button(EditorApp& app, SectionRow& row, const BlockData& data, const std::string& name) {
  row.trailing(22.0f, 22.0f);
  if (icon_button(part_id("delete_property", data.target, {name}), Icon::Minus, 22.0f, std::nullopt,
                  tr("Delete property"))
          .clicked) {
    send(app, "component.deleteProperty", property_args(data.target, name));
  }
}

void property_row(EditorApp& app, const doc::Document& document, const BlockData& data, const std::string& name,
                  const doc::PropDef& definition) {
  // The name is pushed as a byte range, so its whole length counts, and widgets with equal labels
  // in other rows get different ids.
  ImGui::PushID(name.data(), name.data() + name.size());
  // The row's fields are named by the property: renamed, they come back
  // under the new name, and a Tab out of the name goes on to the default.
  std::optional<std::string> new_name;
  {
    // The inner scope ends this row before preferred_row() opens the next one.
    SectionRow row(kItemRowHeight);
    delete_property_button(app, row, data, name);
    row_icon(row, 14.0f, kind_icon(definition), kPropertyPurple);
    // 96 points, less what a narrow panel lacks for an 84-point default.
    const float name_width = std::clamp(row.remaining() - 84.0f - 8.0f, 40.0f, 96.0f);
    // With 250 points remaining, 250 - 92 = 158 is cut to 96; with 170 it is 78; with 120 the
    // result of 28 is raised to 40, and the default no longer fits fully.
    row.next(name_width, 24.0f);
    if (const std::optional<std::string> renamed =
            text_field(part_id("prop_name", data.target, {name}), name, name_width, tr("Name"))) {
      // The command goes out before the names are compared, so an unchanged name is sent as well.
      // The field state moves only if the engine took the edit and the name really differs, since
      // a refused rename leaves the old ids in use.
      if (edit_property(app, data.target, name, "newName", json::Value(*renamed)) && *renamed != name)
        new_name = *renamed;
    }
    // The kind decides the editor for the default. A slot has none here and shows only its
    // preferred components below.
    if (const auto* b = std::get_if<doc::BooleanProp>(&definition)) {
      row.next(std::min(row.remaining(), 200.0f), 24.0f);
      if (check_row(b->default_value, b->default_value ? tr("True") : tr("False"))) {
        // The document still holds the old value at this point, so the click sends its opposite.
        edit_property(app, data.target, name, "default", json::Value(!b->default_value));
      }
    } else if (const auto* t = std::get_if<doc::TextProp>(&definition)) {
      row.next(84.0f, 24.0f);
      if (const std::optional<std::string> typed =
              text_field(part_id("prop_def", data.target, {name}), t->default_value, 84.0f, tr("Default"))) {
        edit_property(app, data.target, name, "default", json::Value(*typed));
      }
    } else if (const auto* s = std::get_if<doc::InstanceSwapProp>(&definition)) {
      row.next(84.0f, 24.0f);
      // The default is stored as a layer id, and that layer may have been deleted since; the
      // lookup then gives null and the field shows "Missing" while its menu still allows another
      // choice.
      const doc::Node* chosen = document.node(s->default_value);
      const std::string shown = chosen ? chosen->name : std::string(tr("Missing"));
      const ItemResponse field = dropdown(shown, 84.0f);
      describe_combo(memory(), field, tr("Default"), shown, is_popup_open(field));
      PopupSettings settings = popup_below(field);
      show_popup(settings, [&] { swap_default_list(app, data, name); });
    }
  }
  // Only these two kinds store a preferred list, so only they get a second row.
  if (std::holds_alternative<doc::InstanceSwapProp>(definition) || std::holds_alternative<doc::SlotProp>(definition))
    preferred_row(app, data, name, definition);
  if (new_name) {
    // Runs after both rows have been drawn under the old ids. Both field names are passed for each
    // kind, although only text properties draw a default text field.
    for (const std::string_view field : {"prop_name", "prop_def"})
      text_edit_renamed(part_id(field, data.target, {name}), part_id(field, data.target, {*new_name}));
  }
  ImGui::PopID();
}

}  // namespace

// A target that is missing or is not a set is returned as it is, so a result does not prove that
// the layer exists; callers still look it up.
std::optional<doc::NodeId> first_variant(const doc::Document& document, doc::NodeId target) {
  const doc::Node* node = document.node(target);
  if (!node || !node->is(doc::NodeType::ComponentSet)) return target;
  std::optional<doc::NodeId> found;
  // The visitor has no way to stop here, so the test of found keeps the first match when later
  // children are components too. Null children are passed over.
  document.find_nodes(node->children, [&](std::size_t, const doc::Node* child) {
    if (!found && child && child->is(doc::NodeType::Component)) found = child->id;
  });
  return found;
}

// Definitions and variant properties are searched separately because they come from different
// lists, yet share one range of names. With "Property 1" and "Property 3" defined and a variant
// "Property 2", the result is "Property 4". The loop needs no limit, as finitely many names can be
// taken.
std::string new_property_name(const PropDefs& definitions, std::span<const engine::VariantProperty> variants) {
  for (std::uint64_t n = 1;; ++n) {
    std::string name = "Property " + std::to_string(n);
    const bool taken = definitions.contains(name) ||
                       std::any_of(variants.begin(), variants.end(),
                                   [&](const engine::VariantProperty& v) { return v.name == name; });
    if (!taken) return name;
  }
}

std::optional<doc::NodeId> instance_swap_default(std::span<const LocalComponent> components, doc::NodeId target,
                                                 std::optional<doc::NodeId> first) {
  // The order of the list decides. For components 7 and 9, with a set 5 as target and 7 as its
  // first variant, the result is 9.
  for (const LocalComponent& c : components)
    if (c.id != target && c.id != first) return c.id;
  return std::nullopt;
}

// If the target no longer exists, it counts as no set and has no definitions, so the header and
// the hint are still drawn.
void component_properties_section(EditorApp& app, const doc::Document& document, doc::NodeId target) {
  // Held for the whole call, because the shared data keeps only a span into this list.
  const LocalComponentList components = local_components(app, memory());
  const UiTokens tokens = ui_tokens(memory());
  const doc::Node* node = document.node(target);
  const bool is_set = node && node->is(doc::NodeType::ComponentSet);
  static const PropDefs kNone;
  BlockData data{.target = target, .first = first_variant(document, target), .definitions = &kNone,
                 .components = *components};
  // Each lookup can fail: a set without a component child, a missing layer, or one that is not a
  // component. The empty map set above then stays in place.
  if (data.first)
    if (const doc::Node* first = document.node(*data.first))
      if (const auto* c = first->as<doc::NodeKind::Component>()) data.definitions = &c->props;
  const std::vector<engine::VariantProperty> variants =
      is_set ? engine::variant_properties(document, target) : std::vector<engine::VariantProperty>{};
  // Worked out once before any widget is drawn, from both lists, so the create menu can send it
  // without a further check.
  const std::string new_name = new_property_name(*data.definitions, variants);

  ImGui::PushID(static_cast<int>(target));
  separator();
  header_row(app, data, new_name, tokens);
  // For a set, variant properties alone are enough to suppress the hint, even when no other
  // property is defined.
  if (data.definitions->empty() && variants.empty())
    wrapped_note(tr("Add properties to make instances configurable"), tokens.text_tertiary);
  if (is_set) {
    variant_conflict_warning(document, target);
    engine::VariantValues defaults;
    // The shown defaults come from the name of the default variant, parsed into property and value
    // pairs. Without such a variant the map stays empty, and the blocks must cope with a property
    // that has no entry.
    if (const std::optional<doc::NodeId> top_left = engine::default_variant(document, target))
      if (const doc::Node* v = document.node(*top_left)) defaults = engine::parse_variant_values(v->name);
    for (const engine::VariantProperty& property : variants) variant_property_block(app, target, property, defaults);
  }
  for (const auto& [name, definition] : *data.definitions) {
    // Variant properties have their own blocks above, built from the variants themselves, so their
    // definitions would otherwise appear twice.
    if (std::holds_alternative<doc::VariantProp>(definition)) continue;
    property_row(app, document, data, name, definition);
  }
  if (is_set) add_variant_row(app, target);
  ImGui::PopID();
}

}  // namespace sketvane::ui::component_panel
