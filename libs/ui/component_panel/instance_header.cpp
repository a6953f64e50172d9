/*
 * Turns one instance layer into a column of rows, rebuilt on each call. instance_header_facts
 * reads the document first, and the row functions draw from its result; a click ends in a command
 * that names the layer by id, not in a write to a node. instance_header sets the order: actions
 * and title, main component field, description, expose row, the instance's own properties, then a
 * title and properties for each exposed nested instance. Colours, the component list and
 * accessibility nodes go through the widget memory of the current ImGui context.
 */
#include "ui/component_panel/instance_header.hpp"

#include <imgui.h>

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "base/utf8.hpp"
#include "engine/components/instance_rules.hpp"
#include "engine/components/instance_scope.hpp"
#include "engine/components/slot_queries.hpp"
#include "ui/a11y/describe.hpp"
#include "ui/component_panel/component_menus.hpp"
#include "ui/component_panel/instance_properties.hpp"
#include "ui/component_panel/local_components.hpp"
#include "ui/component_panel/section_rows_p.hpp"
#include "ui/shortcuts/shortcut_keys.hpp"
#include "ui/text_faces.hpp"
#include "ui/translate.hpp"
#include "ui/widgets/buttons.hpp"
#include "ui/widgets/labels.hpp"
#include "ui/widgets/menu_item.hpp"
#include "ui/widgets/popup.hpp"

namespace sketvane::ui::component_panel {

namespace json = base::json;

namespace {

constexpr float kButton = 24.0f;
constexpr float kMenuWidth = 220.0f;
constexpr float kSwapListHeight = 320.0f;
// The floor of the swap list in both directions, its height and its width.
constexpr float kSwapListMin = 64.0f;
constexpr float kNestedRowHeight = 28.0f;
constexpr float kDiamond = 14.0f;
// Kept in English because it is also the key for tr: instance_header_facts stores it untranslated
// and main_component_row translates it for display.
constexpr std::string_view kMainDeleted = "Main component deleted";

WidgetMemory& memory() { return widget_memory(ImGui::GetCurrentContext()); }

// The pointer leads into the node and lives no longer than the node does. Null means a kind
// without a description, which instance_header_facts passes over like a blank one.
const std::string* description_of(const doc::Node& node) {
  if (const auto* c = node.as<doc::NodeKind::Component>()) return &c->description;
  if (const auto* s = node.as<doc::NodeKind::ComponentSet>()) return &s->description;
  return nullptr;
}

void instance_actions_menu(SectionRow& row, bool main_deleted, EditorApp& app, doc::NodeId instance, bool nested) {
  row.trailing(kButton, kButton);
  const ItemResponse more =
      icon_button(part_id("instance_more", instance), Icon::Dots, kButton, std::nullopt, tr("More instance actions"));
  PopupSettings settings = popup_below(more);
  settings.min_width = kMenuWidth;
  show_popup(settings, [&] { component_menu(main_deleted, app, instance, nested); });
  // The slot is taken inside the condition too, so a nested instance has no gap where Detach would
  // be.
  if (!nested) {
    row.trailing(kButton, kButton);
    if (icon_button(part_id("instance_detach", instance), Icon::Detach, kButton, std::nullopt,
                    label_with_shortcut(tr("Detach instance"), "component.detach"))
            .clicked) {
      send(app, "component.detach", {{"ids", one_id(instance)}});
    }
  }
  row.trailing(kButton, kButton);
  if (icon_button(part_id("instance_reset", instance), Icon::Reset, kButton, std::nullopt, tr("Reset all changes"))
          .clicked) {
    send(app, "component.resetInstance", {{"ids", one_id(instance)}});
  }
}

// Adds 22 points for each caption and kMenuItemHeight for each entry, then holds the sum between
// 64 and 320: a lone caption still gets 64, and a longer list than 320 scrolls.
float swap_list_height(std::span<const LocalComponent> components, const doc::Document& document,
                       std::optional<doc::NodeId> variant_set, doc::NodeId main_id) {
  float height = 0;
  for (const SwapMenuLine& line : swap_menu_lines(components, document, variant_set, main_id))
    height += line.caption ? 22.0f : kMenuItemHeight;
  return std::clamp(height, kSwapListMin, kSwapListHeight);
}

// The body of the swap pop-up: the swap list in a scrolling area at most
// 320 points high.
void swap_instance_popup(std::span<const LocalComponent> components, const doc::Document& document,
                         Rgba caption_colour, std::optional<doc::NodeId> variant_set, doc::NodeId main_id,
                         EditorApp& app, doc::NodeId instance, float popup_width) {
  // A pop-up 268 wide gives a list 252 wide.
  const float list_width = std::max(popup_width - 16.0f, kSwapListMin);
  ImGui::BeginChild("##swap_instance", {list_width, swap_list_height(components, document, variant_set, main_id)},
                    false, ImGuiWindowFlags_NoBackground);
  swap_instance_menu(components, document, caption_colour, variant_set, main_id, app, instance);
  // ImGui requires EndChild after BeginChild whatever BeginChild returned, so that result is not
  // tested.
  ImGui::EndChild();
}

void main_component_row(EditorApp& app, const doc::Document& document, const doc::Node& layer,
                        const InstanceHeaderFacts& facts, std::span<const LocalComponent> components,
                        const UiTokens& tokens) {
  SectionRow row(kItemRowHeight);
  const float content = row.remaining();
  const float width = main_field_width(content);
  row.next(width, kButton);
  // With the main gone, shown_name holds the English text, so the constant is translated here
  // instead of showing the name.
  const std::string_view shown = facts.main_deleted ? tr(kMainDeleted) : std::string_view(facts.shown_name);
  const ItemResponse field = dropdown(shown, width, DropdownIcon{Icon::Instance});
  const std::string_view hover = tr("Swap instance");
  describe_combo(memory(), field, hover, shown, is_popup_open(field));
  if (field.hovered) show_tooltip(hover);
  PopupSettings settings = popup_below(field);
  // Measured from the whole row and not from the field: in a row of 150 the field is 118 wide but
  // the pop-up 200.
  settings.min_width = swap_popup_width(content);
  show_popup(settings, [&] {
    swap_instance_popup(components, document, tokens.text_secondary, facts.variant_set, facts.main_id, app, layer.id,
                        settings.min_width);
  });
  row.next(kButton, kButton);
  const std::string_view tip = facts.main_deleted ? tr("Restore main component") : tr("Go to main component");
  if (icon_button(part_id("instance_main", layer.id), Icon::Component, kButton, std::nullopt, tip).clicked) {
    // Both commands take a single "id", unlike detach and reset, which take a list under "ids".
    send(app, facts.main_deleted ? "component.restoreMain" : "component.goToMain", {{"id", json::Value(layer.id)}});
  }
}

void expose_row(EditorApp& app, const doc::Node& layer) {
  SectionRow row(kItemRowHeight);
  row.next(std::min(row.remaining(), 200.0f), kButton);
  if (check_row(layer.exposed, tr("Expose properties to instances"))) {
    // The check box holds no state of its own. It shows layer.exposed and sends the opposite, so
    // the tick changes only once the document has.
    send(app, "component.exposeInstance", {{"id", json::Value(layer.id)}, {"exposed", json::Value(!layer.exposed)}});
  }
}

// The outline of a diamond on the icon grid, in the kind colour.
void nested_diamond(const Rect& square) {
  const float p = pixels_per_point();
  // Pixels for one unit of the 16 unit grid: 0.875 at one pixel per point, 1.75 at two.
  float s = kDiamond * p / 16.0f;
  // From one pixel up, the scale drops to a quarter step: at 1.5 pixels per point 1.3125 becomes
  // 1.25. Smaller scales stay as they are, since the step could take a large part of them.
  if (s >= 1.0f) s = std::floor(s * 4.0f) / 4.0f;
  const float unit = s / p;
  // Centres the grid in the square, then moves its origin to a whole pixel.
  const float ox = std::round((square.min_x + (kDiamond - 16.0f * unit) / 2) * p) / p;
  const float oy = std::round((square.min_y + (kDiamond - 16.0f * unit) / 2) * p) / p;
  const ImVec2 points[4] = {{ox + 8 * unit, oy + 2 * unit},
                            {ox + 14 * unit, oy + 8 * unit},
                            {ox + 8 * unit, oy + 14 * unit},
                            {ox + 2 * unit, oy + 8 * unit}};
  // Rounded to whole pixels and at least one, then turned back into points: 1.575 becomes 2 pixels
  // at a scale of 0.875, and 3.15 becomes 3 at 1.75.
  const float stroke = std::max(std::round(1.8f * s), 1.0f) / p;
  ImGui::GetWindowDrawList()->AddPolyline(points, 4, kPropertyPurple, ImDrawFlags_Closed, stroke);
}

void nested_instance_title(const doc::Node& nested, const UiTokens& tokens) {
  SectionRow row(kNestedRowHeight);
  nested_diamond(row.next(kDiamond, kDiamond));
  header_title(row, nested.name, tokens);
}

}  // namespace

// Follows the instance to its main and from there to the main's direct parent, which counts only
// if it is a component set. main_id is kept even when no node has it any more.
std::optional<InstanceHeaderFacts> instance_header_facts(const doc::Document& document, const doc::Node& layer) {
  const auto* data = layer.as<doc::NodeKind::Instance>();
  if (!data) return std::nullopt;
  InstanceHeaderFacts facts;
  facts.main_id = data->component;
  const doc::Node* main = document.node(facts.main_id);
  facts.main_deleted = main == nullptr;
  const doc::Node* parent = main && main->parent ? document.node(*main->parent) : nullptr;
  const doc::Node* set = parent && parent->is(doc::NodeType::ComponentSet) ? parent : nullptr;
  if (set) facts.variant_set = set->id;
  facts.shown_id = set ? set->id : facts.main_id;
  const doc::Node* shown = set ? set : main;
  facts.shown_name = shown ? shown->name : std::string(kMainDeleted);
  facts.nested = engine::is_inside_instance(document, layer.id);
  // The main comes before the set, so a variant's own text wins and the set's is used only when
  // that is blank. Either pointer may be null.
  for (const doc::Node* candidate : {main, set}) {
    const std::string* text = candidate ? description_of(*candidate) : nullptr;
    if (!text) continue;
    const std::string_view trimmed = base::utf8::trim_white_space(*text);
    if (trimmed.empty()) continue;
    facts.description = std::string(trimmed);
    break;
  }
  // For a nested instance expose_row stays false and exposed stays empty.
  if (!facts.nested) {
    const std::optional<doc::NodeId> owner = engine::owning_component(document, layer.id);
    facts.expose_row = owner && *owner != layer.id;
    // Ids without a node are dropped here, and the order of the rest is kept.
    for (const doc::NodeId id : engine::exposed_instances(document, layer.id))
      if (document.node(id)) facts.exposed.push_back(id);
  }
  return facts;
}

// 300 gives 268; 111 would give 79 and is raised to 80, so in a narrow row the field can be wider
// than its share.
float main_field_width(float row_width) { return std::max(row_width - 32.0f, 80.0f); }
float swap_popup_width(float row_width) { return std::max(row_width - 32.0f, 200.0f); }

void description_label(std::string_view text, Rgba colour) {
  // Read before the first Dummy moves the cursor, because the text and the bounds are both placed
  // from it.
  const ImVec2 at = ImGui::GetCursorScreenPos();
  const float width = std::max(ImGui::GetContentRegionAvail().x, 0.0f);
  // Leaves 16 points on each side. The floor of 1 matters because ImGui takes a wrap width of 0 as
  // no wrapping.
  const float wrap = std::max(width - 32.0f, 1.0f);
  ImFont* font = ImGui::GetFont();
  const ImVec2 size = font->CalcTextSizeA(11.0f, FLT_MAX, wrap, text.data(), text.data() + text.size());
  const float height = std::ceil(size.y);
  // Drawing on the draw list does not move the cursor, so this reserves the space for the text.
  ImGui::Dummy({width, height});
  ImGui::GetWindowDrawList()->AddText(face_for_size(font, 11.0f), 11.0f,
                                      {std::floor(at.x + 16.0f), std::floor(at.y)}, colour, text.data(),
                                      text.data() + text.size(), wrap);
  A11yNode node;
  node.id = widget_id("instance_description");
  node.role = A11yRole::Status;
  node.bounds = {at.x, at.y, at.x + width, at.y + height};
  node.label = std::string(text);
  a11y_publish(memory(), std::move(node));
  ImGui::Dummy({width, 4.0f});
}

void instance_header(EditorApp& app, const doc::Document& document, const doc::Node& layer) {
  const std::optional<InstanceHeaderFacts> facts = instance_header_facts(document, layer);
  if (!facts) return;
  const UiTokens tokens = ui_tokens(memory());
  const LocalComponentList components = local_components(app, memory());
  ImGui::PushID("instance_header");
  separator();
  {
    // The block ends the row's lifetime before the next row is begun. The buttons take their
    // trailing slots before the title is laid out.
    SectionRow row(kHeaderHeight);
    instance_actions_menu(row, facts->main_deleted, app, layer.id, facts->nested);
    header_title(row, facts->nested ? tr("Nested instance") : tr("Instance"), tokens);
  }
  main_component_row(app, document, layer, *facts, *components, tokens);
  if (facts->description) description_label(*facts->description, tokens.text_secondary);
  if (facts->expose_row) expose_row(app, layer);
  instance_properties_section(app, document, layer, *components);
  for (const doc::NodeId id : facts->exposed) {
    // The ids were checked before the rows above could send a command, so each is looked up again.
    const doc::Node* nested = document.node(id);
    if (!nested) continue;
    nested_instance_title(*nested, tokens);
    instance_properties_section(app, document, *nested, *components);
  }
  ImGui::PopID();
}

}  // namespace sketvane::ui::component_panel
