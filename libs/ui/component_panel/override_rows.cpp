/*
 * Draws two parts of a layer's panel: the overrides it carries, with buttons to reset them, and
 * the fields that can be tied to a property of the component that owns it. For the second part, a
 * layer's type decides its fields, each field's type name filters the owner's definitions into
 * candidates, and the menu turns a pick into a command. The type names are plain strings shared by
 * these steps, so they have to be spelled the same in each.
 */
#include "ui/component_panel/override_rows.hpp"

#include <imgui.h>

#include <array>
#include <cfloat>
#include <cmath>
#include <utility>

#include "engine/components/instance_rules.hpp"
#include "ui/a11y/describe.hpp"
#include "ui/component_panel/section_rows_p.hpp"
#include "ui/translate.hpp"
#include "ui/widgets/buttons.hpp"
#include "ui/widgets/labels.hpp"
#include "ui/widgets/menu_item.hpp"
#include "ui/widgets/popup.hpp"

namespace sketvane::ui::component_panel {

namespace json = base::json;

namespace {

// The twenty groups, by key in byte order.
constexpr std::array<std::pair<std::string_view, std::string_view>, 20> kGroupLabels{{
    {"alignment", "Alignment"},
    {"characters", "Text content"},
    {"component", "Swapped instance"},
    {"corners", "Corner radius"},
    {"effects", "Effects"},
    {"exports", "Export settings"},
    {"fills", "Fill"},
    {"gap", "Gap"},
    {"grids", "Layout grids"},
    {"interactions", "Interactions"},
    {"name", "Layer name"},
    {"opacity", "Opacity & blend"},
    {"padding", "Padding"},
    {"position", "Position"},
    {"props", "Instance properties"},
    {"size", "Size"},
    {"slot", "Slot content"},
    {"strokes", "Stroke"},
    {"textStyle", "Text style"},
    {"visible", "Visibility"},
}};

WidgetMemory& memory() { return widget_memory(ImGui::GetCurrentContext()); }

// Measured at size 11 with no width limit or wrapping, then rounded up: a text 30.2 wide reserves
// 31, so its last part is not cut off.
float label_width(std::string_view text) {
  return std::ceil(
      ImGui::GetFont()->CalcTextSizeA(11.0f, FLT_MAX, 0.0f, text.data(), text.data() + text.size()).x);
}

void row_label(SectionRow& row, std::string_view text, Rgba colour) {
  row.next(label_width(text), 14.0f);
  (void)small_label(text, colour);
}

Icon field_icon(std::string_view key) {
  if (key == "slot") return Icon::Slot;
  if (key == "characters") return Icon::Text;
  if (key == "visible") return Icon::Eye;
  return Icon::Instance;
}

// Without a group the argument is left out altogether, and the command then covers the whole
// layer.
void reset_override(EditorApp& app, doc::NodeId layer, std::optional<std::string_view> group) {
  json::Object args{{"id", json::Value(layer)}};
  if (group) args.insert("group", json::Value(*group));
  send(app, "component.resetOverride", std::move(args));
}

// Draws the entry as well as testing it, so a condition that should hide an entry has to stand
// before the call. It closes the current pop-up and must therefore run inside one.
bool closing_entry(std::string_view label) {
  if (!menu_item(label)) return false;
  ImGui::CloseCurrentPopup();
  return true;
}

// A property name ties the field to that property; a JSON null detaches it.
void bind_field(EditorApp& app, const BindingMenuInputs& in, json::Value property) {
  send(app, "component.bindProperty",
       {{"field", json::Value(in.field)}, {"layer", json::Value(in.layer)}, {"property", std::move(property)}});
}

}  // namespace

std::optional<std::string_view> override_group_label(std::string_view key) {
  for (const auto& [k, label] : kGroupLabels)
    if (k == key) return label;
  return std::nullopt;
}

// Keys without a label are left out, so they get no row of their own. The returned views point
// into the layer's own strings and hold just as long as that layer and its overrides stay
// unchanged.
std::vector<std::string_view> override_rows(const doc::Node& layer) {
  std::vector<std::string_view> out;
  for (const std::string& key : layer.rare().overrides)
    if (override_group_label(key)) out.push_back(key);
  return out;
}

namespace {

// The header's button that resets every override of the layer.
void reset_all_overrides_button(EditorApp& app, SectionRow& row, const doc::Node& layer) {
  row.trailing(24.0f, 24.0f);
  if (icon_button(part_id("reset_overrides", layer.id), Icon::Reset, 24.0f, std::nullopt,
                  tr("Reset all overrides on this layer"))
          .clicked) {
    reset_override(app, layer.id, std::nullopt);
  }
}

// A row's button that resets that one override group.
void reset_override_button(EditorApp& app, SectionRow& row, const doc::Node& layer, std::string_view key) {
  row.trailing(20.0f, 20.0f);
  if (icon_button(part_id("reset_override", layer.id, {key}), Icon::Close, 20.0f, std::nullopt,
                  tr("Reset this override"))
          .clicked) {
    reset_override(app, layer.id, key);
  }
}

}  // namespace

void overrides_section(EditorApp& app, const doc::Node& layer) {
  const std::vector<std::string_view> keys = override_rows(layer);
  // A layer without labelled overrides draws nothing at all, not even the separator.
  if (keys.empty()) return;
  const UiTokens tokens = ui_tokens(memory());
  separator();
  {
    // The inner block ends the header's row object before the loop creates the first override row.
    SectionRow row(kHeaderHeight);
    reset_all_overrides_button(app, row, layer);
    header_title(row, tr("Overrides"), tokens);
  }
  for (const std::string_view key : keys) {
    SectionRow row(kOverrideRowHeight);
    reset_override_button(app, row, layer, key);
    // The label has a value for each key here, because override_rows kept just the keys that have
    // one.
    row_label(row, tr(*override_group_label(key)), tokens.text_secondary);
  }
}

// Every layer offers its visibility; a text, frame or instance layer adds one more field. The
// third string of each entry has to match a name from prop_type_name, or the field would find no
// candidates.
std::vector<BindableField> bindable_fields(const doc::Node& layer) {
  std::vector<BindableField> out{{"visible", "Visibility", "boolean"}};
  if (layer.is(doc::NodeType::Text)) out.push_back({"characters", "Text", "text"});
  if (layer.is(doc::NodeType::Frame)) out.push_back({"slot", "Slot", "slot"});
  if (layer.is(doc::NodeType::Instance)) out.push_back({"mainComponent", "Instance", "instanceSwap"});
  return out;
}

std::string_view prop_type_name(const doc::PropDef& definition) {
  constexpr std::array<std::string_view, 5> kNames{"boolean", "text", "instanceSwap", "variant", "slot"};
  // The names are picked by the position of the alternative in PropDef, so their order has to
  // follow the order of its types. Reordering the types would mislabel them, and a sixth type
  // would read past the array.
  return kNames[definition.index()];
}

// Compares type names exactly. None of the fields above asks for "variant", so variant properties
// do not turn up as candidates for them.
std::vector<std::string> binding_candidates(const PropDefs& definitions, std::string_view type) {
  std::vector<std::string> out;
  for (const auto& [name, definition] : definitions)
    if (prop_type_name(definition) == type) out.push_back(name);
  return out;
}

void component_property_rows(EditorApp& app, const doc::Document& document, const doc::Node& layer) {
  const UiTokens tokens = ui_tokens(memory());
  const std::vector<BindableField> fields = bindable_fields(layer);
  // Stands in when the layer has no owning component, so the pointer is never null here and the
  // fields are still drawn, with no candidates. It is static so that the pointer outlives the
  // call.
  static const PropDefs kNone;
  const PropDefs* definitions = &kNone;
  if (const std::optional<doc::NodeId> owner = engine::owning_component(document, layer.id)) {
    const doc::Node* node = document.node(*owner);
    if (const auto* c = node ? node->as<doc::NodeKind::Component>() : nullptr) definitions = &c->props;
  }
  plain_header(tr("Component property"), tokens);
  for (const BindableField& field : fields) {
    const auto bound_it = layer.rare().prop_refs.find(field.key);
    // The reference is shown as stored, without looking it up in the definitions, so a name that
    // the component no longer defines still appears and can be detached.
    const std::optional<std::string_view> bound =
        bound_it == layer.rare().prop_refs.end() ? std::nullopt : std::optional<std::string_view>(bound_it->second);
    const std::vector<std::string> candidates = binding_candidates(*definitions, field.type);
    ImGui::PushID(field.key.data(), field.key.data() + field.key.size());
    SectionRow row(kItemRowHeight);
    row_icon(row, 14.0f, field_icon(field.key), bound ? kPropertyPurple : tokens.icon_secondary);
    row_label(row, tr(field.label), tokens.text_secondary);
    row.next(120.0f, 24.0f);
    const std::string shown = bound ? std::string(*bound) : std::string(tr("Not bound"));
    const ItemResponse response = dropdown(shown, 120.0f);
    const std::string_view hover = tr("Apply a component property");
    describe_combo(memory(), response, tr(field.label), shown, is_popup_open(response));
    if (response.hovered) show_tooltip(hover);
    PopupSettings settings = popup_below(response);
    settings.min_width = 180.0f;
    // Carries the label untranslated, although the row shows it translated, so a property created
    // from the menu gets the same name in every interface language.
    const BindingMenuInputs inputs{.candidates = candidates,
                                   .layer = layer.id,
                                   .field = field.key,
                                   .type = field.type,
                                   .bound = bound,
                                   .definitions = definitions,
                                   .label = field.label};
    show_popup(settings, [&] { property_binding_menu(app, inputs); });
    ImGui::PopID();
  }
}

// Counts up from 2 until a name is free: with "Text" and "Text 2" taken, the label "Text" gives
// "Text 3". Without definitions the label is returned as it is.
std::string new_bound_property_name(std::string_view label, const PropDefs* definitions) {
  std::string name(label);
  for (std::uint64_t n = 2; definitions && definitions->contains(name); ++n)
    name = std::string(label) + " " + std::to_string(n);
  return name;
}

void property_binding_menu(EditorApp& app, const BindingMenuInputs& in) {
  for (std::size_t i = 0; i < in.candidates.size(); ++i) {
    // The index gives each candidate its own id scope, so one named like a fixed entry, such as
    // "Detach property", does not share its id.
    ImGui::PushID(static_cast<int>(i));
    if (closing_entry(in.candidates[i])) bind_field(app, in, json::Value(in.candidates[i]));
    ImGui::PopID();
  }
  const bool slot = in.type == "slot";
  if (slot) {
    // The bound test comes first because closing_entry draws the entry: an unbound slot offers
    // just "Make slot" and a bound one just "Remove slot".
    if (!in.bound && closing_entry(tr("Make slot"))) send(app, "component.makeSlot", {{"id", json::Value(in.layer)}});
    if (in.bound && closing_entry(tr("Remove slot")))
      send(app, "component.removeSlot", {{"id", json::Value(in.layer)}});
    // Slots are made and removed by their own commands, so the entries for creating and detaching
    // a property are not offered for them.
    return;
  }
  if (closing_entry(tr("Create property\u2026"))) {
    send(app, "component.addProperty",
         {{"id", json::Value(in.layer)},
          {"name", json::Value(new_bound_property_name(in.label, in.definitions))},
          {"type", json::Value(in.type)}});
  }
  if (in.bound && closing_entry(tr("Detach property"))) bind_field(app, in, json::Value(nullptr));
}

}  // namespace sketvane::ui::component_panel
