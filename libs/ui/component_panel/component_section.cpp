/*
 * Draws the components part of the panel for a single selected layer. plan_component_section works
 * out from the document alone which parts apply, and component_section draws them in a fixed
 * order. A slot's content runs from slot_subsection through the dropdown in slot_content_field to
 * the popup body slot_content_menu, which shares its entries and its insert command with the
 * component menus. Descriptions take a separate path through the text area, where finished and
 * still unfinished text are handed on differently. A selection of no layer or of several draws
 * nothing.
 */
#include "ui/component_panel/component_section.hpp"

#include <imgui.h>

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "base/utf8.hpp"
#include "engine/components/component_rules.hpp"
#include "engine/components/instance_scope.hpp"
#include "ui/a11y/a11y_state.hpp"
#include "ui/a11y/describe.hpp"
#include "ui/component_panel/component_menus.hpp"
#include "ui/component_panel/description_edit.hpp"
#include "ui/component_panel/instance_header.hpp"
#include "ui/component_panel/override_rows.hpp"
#include "ui/component_panel/property_editor.hpp"
#include "ui/component_panel/section_rows_p.hpp"
#include "ui/right/panel_rows.hpp"
#include "ui/text_faces.hpp"
#include "ui/translate.hpp"
#include "ui/widgets/buttons.hpp"
#include "ui/widgets/labels.hpp"
#include "ui/widgets/menu_item.hpp"
#include "ui/widgets/popup.hpp"
#include "ui/widgets/text_fields.hpp"

namespace sketvane::ui::component_panel {

namespace json = base::json;

namespace {

// Counted in characters, not bytes; see cut_description.
constexpr std::size_t kDescriptionLimit = 10000;
// Upper limit for the component list in the slot menu; longer lists scroll inside it.
constexpr float kSlotListHeight = 240.0f;

WidgetMemory& memory() { return widget_memory(ImGui::GetCurrentContext()); }

// An override stored under "slot" marks the content as replaced. A null slot gives false, so a
// true result also tells the caller that the layer exists.
bool replaced_content(const doc::Node* slot) { return slot && slot->rare().overrides.contains("slot"); }

// Points into the node rather than copying, so it holds only while the node is unchanged. Null for
// layers that are neither a component nor a set.
const std::string* description_of(const doc::Node& node) {
  if (const auto* c = node.as<doc::NodeKind::Component>()) return &c->description;
  if (const auto* s = node.as<doc::NodeKind::ComponentSet>()) return &s->description;
  return nullptr;
}

void slot_subsection(EditorApp& app, const doc::Document& document, doc::NodeId id,
                     const engine::SlotBinding& slot, const UiTokens& tokens) {
  // Kept in a local for the whole call, because the field below gets a view of the list and not a
  // copy.
  const LocalComponentList components = local_components(app, memory());
  plain_header(tr("Slot"), tokens);
  SectionRow row(kItemRowHeight);
  row.next(84.0f, 20.0f);
  icon_name_chip(slot.name, Icon::Slot);
  // Takes what the name chip leaves of the row, but at least 60: with 40 left the field is still
  // 60 wide.
  const float width = std::max(row.remaining(), 60.0f);
  row.next(width, 24.0f);
  slot_content_field(app, document, id, slot.preferred, *components, width);
}

}  // namespace

SectionPlan plan_component_section(const doc::Document& document, std::span<const doc::NodeId> ids) {
  SectionPlan plan;
  if (ids.size() != 1) return plan;
  const doc::NodeId id = ids.front();
  const doc::Node* node = document.node(id);
  if (!node) return plan;
  const bool is_component = node->is(doc::NodeType::Component);
  const bool is_set = node->is(doc::NodeType::ComponentSet);
  if (is_component) {
    const doc::Node* parent = node->parent ? document.node(*node->parent) : nullptr;
    // A variant's properties belong to the set around it, while its description is its own. For
    // variant 12 in set 10 the properties go to 10 and the description to 12.
    plan.properties_target = parent && parent->is(doc::NodeType::ComponentSet) ? *node->parent : id;
    plan.description_target = id;
  } else if (is_set) {
    plan.properties_target = id;
    plan.description_target = id;
  } else if (node->is(doc::NodeType::Instance)) {
    plan.instance_header = true;
  }
  const std::optional<doc::NodeId> instance = engine::enclosing_instance(document, id);
  if (instance) plan.slot = engine::containing_slot(document, id);
  // Overrides are listed for a layer within an instance that has a source and at least one
  // override. A selected instance gets its header instead.
  plan.overrides = !node->is(doc::NodeType::Instance) && node->cold().source && instance &&
                   !node->rare().overrides.empty();
  // Components and sets leave here with the targets chosen above. Of the other layers, those
  // inside an instance are left out too, so the property rows show only for a layer that a
  // component owns directly.
  if (is_component || is_set) return plan;
  if (engine::is_inside_instance(document, id)) return plan;
  plan.component_property = engine::owning_component(document, id).has_value();
  return plan;
}

void component_section(EditorApp& app, const doc::Document& document, std::span<const doc::NodeId> ids) {
  const SectionPlan plan = plan_component_section(document, ids);
  if (ids.size() != 1) return;
  const doc::Node* node = document.node(ids.front());
  if (!node) return;
  const UiTokens tokens = ui_tokens(memory());
  ImGui::PushID("component_section");
  if (plan.properties_target) component_properties_section(app, document, *plan.properties_target);
  if (plan.description_target) {
    const std::string* description = description_of(*node);
    // A description target is set only for components and sets, the two kinds for which
    // description_of returns text; the empty view covers the null pointer in the type.
    component_description(app, *plan.description_target, description ? *description : std::string_view());
  }
  if (plan.instance_header) instance_header(app, document, *node);
  if (plan.slot) slot_subsection(app, document, node->id, *plan.slot, tokens);
  if (plan.overrides) overrides_section(app, *node);
  if (plan.component_property) component_property_rows(app, document, *node);
  ImGui::PopID();
}

std::string slot_content_text(const doc::Document& document, doc::NodeId slot) {
  const doc::Node* node = document.node(slot);
  // Asked before the number of children, so a slot whose content was replaced by nothing reports a
  // count of 0 layers and not "Empty". "Empty" also stands for a missing layer.
  if (replaced_content(node)) return tr_plural("{n} layers", node->children.size());
  if (node && node->children.size() > 0) return std::string(tr("Default content"));
  return std::string(tr("Empty"));
}

std::string cut_description(std::string_view text) {
  // Finds the byte at which character 10000 begins, so the cut cannot split a character: 10001
  // times "é", at two bytes each, keeps 20000 bytes. Without such a position the text stays whole.
  const std::optional<std::size_t> end = base::utf8::char_to_byte(text, kDescriptionLimit);
  return std::string(end ? text.substr(0, *end) : text);
}

void icon_name_chip(std::string_view text, Icon icon) {
  const UiTokens tokens = ui_tokens(memory());
  const ImVec2 at = ImGui::GetCursorScreenPos();
  ImGui::Dummy({84.0f, 20.0f});
  ImDrawList* dl = ImGui::GetWindowDrawList();
  const float cy = at.y + 10.0f;
  paint_icon(dl, {at.x, cy - 6.0f, at.x + 12.0f, cy + 6.0f}, icon, tokens.icon_secondary, pixels_per_point());
  ImFont* font = ImGui::GetFont();
  // The icon takes 12 and the gap 6, which leaves 66 for the text. Measuring and drawing must use
  // the same wrap width, or a name of two lines would no longer be centred on the row.
  const float wrap = 84.0f - 18.0f;
  const ImVec2 size = font->CalcTextSizeA(11.0f, FLT_MAX, wrap, text.data(), text.data() + text.size());
  dl->AddText(face_for_size(font, 11.0f), 11.0f, {std::floor(at.x + 18.0f), std::floor(cy - size.y / 2)},
              tokens.text_secondary, text.data(), text.data() + text.size(), wrap);
}

void slot_content_field(EditorApp& app, const doc::Document& document, doc::NodeId slot,
                        std::span<const doc::NodeId> preferred, std::span<const LocalComponent> components,
                        float width) {
  const std::string shown = slot_content_text(document, slot);
  ImGui::PushID("slot_content");
  const ItemResponse response = dropdown(shown, width, DropdownIcon{Icon::Slot});
  const std::string_view hover = tr("Add content to this slot");
  describe_combo(memory(), response, hover, shown, is_popup_open(response));
  if (response.hovered) show_tooltip(hover);
  PopupSettings settings = popup_below(response);
  // The popup may be wider than its field: a field of 60 still opens a menu of at least 200, so
  // that component names have room.
  settings.min_width = std::max(width, 200.0f);
  const bool replaced = replaced_content(document.node(slot));
  show_popup(settings, [&] { slot_content_menu(app, document, slot, preferred, components, replaced); });
  ImGui::PopID();
}

void slot_content_menu(EditorApp& app, const doc::Document& document, doc::NodeId slot,
                       std::span<const doc::NodeId> preferred, std::span<const LocalComponent> components,
                       bool replaced) {
  const UiTokens tokens = ui_tokens(memory());
  if (!preferred.empty()) {
    menu_group_label(tr("Preferred"), tokens.text_secondary);
    for (const doc::NodeId id : preferred) {
      const doc::Node* node = document.node(id);
      // The preferred list may name components that have since been deleted; they are passed over
      // here and stay in the list.
      if (!node) continue;
      ImGui::PushID(static_cast<int>(id));
      if (menu_item(node->name)) {
        run_slot_insert(slot, app, id);
        ImGui::CloseCurrentPopup();
      }
      ImGui::PopID();
    }
  }
  menu_group_label(tr("All components"), tokens.text_secondary);
  std::size_t offered = 0;
  // Counts with the same test that slot_insert_menu applies, so the height matches the rows it
  // will draw. If the two differed, the list would end in a gap or scroll needlessly.
  for (const LocalComponent& c : components) offered += slot_may_take(document, slot, c.id) ? 1 : 0;
  const float height = std::min(kSlotListHeight, static_cast<float>(offered) * kMenuItemHeight);
  // ImGui reads a child height of 0 as "use the remaining space", so with nothing to offer the
  // child is left out altogether.
  if (height > 0) {
    ImGui::BeginChild("##all_components", {0.0f, height}, false, ImGuiWindowFlags_NoBackground);
    slot_insert_menu(components, document, slot, app);
    ImGui::EndChild();
  }
  if (menu_item(tr("Select slot"))) {
    send(app, "select.set", {{"ids", json::Value(json::Array{json::Value(slot)})}});
    ImGui::CloseCurrentPopup();
  }
  // replaced comes first because menu_item draws the entry: a slot with its default content does
  // not show it.
  if (replaced && menu_item(tr("Reset slot"))) {
    send(app, "instance.resetSlot", {{"id", json::Value(slot)}});
    ImGui::CloseCurrentPopup();
  }
}

void component_description(EditorApp& app, doc::NodeId component, std::string_view description) {
  separator();
  list_row(tr("Description"), std::nullopt);
  // The id is made from the component, so selecting another one gives a separate field and does
  // not carry over text being typed.
  const WidgetId id = part_id("comp_desc", component);
  const std::string_view hint = tr("Describe how and when to use this component");
  const std::optional<std::string> edited = text_area(id, description, hint, 3);
  // As long as text_area returns nothing, the text typed so far is passed on in each frame. Once
  // it returns an edit, nullopt goes here instead and the text itself goes to store_description.
  keep_typed_description(app, component, description, edited ? std::nullopt : text_area_typed(id));
  if (edited) store_description(app, component, *edited);
  right::vertical_space(8.0f);
}

}  // namespace sketvane::ui::component_panel
