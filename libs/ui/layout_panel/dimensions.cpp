// The Dimensions block: width and height, the proportions lock, each
// axis's sizing mode and the minimum and maximum sizes.

#include <imgui.h>

#include <cmath>
#include <string>

#include "ui/a11y/describe.hpp"
#include "ui/editor_app.hpp"
#include "ui/layout_panel/layout_rows_p.hpp"
#include "ui/layout_panel/layout_section.hpp"
#include "ui/right/field_edit.hpp"
#include "ui/right/panel_rows.hpp"
#include "ui/text_faces.hpp"
#include "ui/theme.hpp"
#include "ui/translate.hpp"
#include "ui/ui_fonts.hpp"
#include "ui/widgets/common_bindings.hpp"
#include "ui/widgets/labels.hpp"
#include "ui/widgets/property_field.hpp"
#include "ui/widgets/scrub_field.hpp"

namespace sketvane::ui {

namespace json = base::json;
using layout_rows::menu_dropdown;
using layout_rows::menu_entry;

namespace {

// The names and texts that differ between width and height, so that the functions below serve both
// axes. The three keys are property names written to the layers as they stand; the other strings
// are English texts that pass through tr when drawn. The longer remove text labels the button in
// the limits row, the shorter one the menu entry.
struct Axis {
  std::string_view sizing_key, min_key, max_key, add_min, add_max, remove, min_label, max_label;
  std::string_view remove_menu;
};
constexpr Axis kHorizontal{"sizingH",       "minWidth",      "maxWidth",
                           "Add min width", "Add max width", "Remove min and max width",
                           "Min W",         "Max W",         "Remove min and max"};
constexpr Axis kVertical{"sizingV",        "minHeight",      "maxHeight",
                         "Add min height", "Add max height", "Remove min and max height",
                         "Min H",          "Max H",          "Remove min and max"};

json::Value size_value(double size) { return json::Value::f64_or_null(size); }

// One object with both limits set to null, so that minimum and maximum are removed by a single
// set_node_props call.
json::Value both_null(const Axis& axis) {
  json::Object props;
  props.insert(axis.min_key, json::Value());
  props.insert(axis.max_key, json::Value());
  return json::Value(std::move(props));
}

// The body of an axis's sizing drop-down: the modes that fit the selection, then entries that add
// or remove limits. Each entry acts on the whole of ids, also where its value comes from the first
// layer.
void sizing_menu(EditorApp& app, const std::vector<doc::NodeId>& ids, const LayoutFacts& facts, const Axis& axis,
                 const AxisLimits& limits) {
  for (const SizingEntry& e : sizing_menu_entries(facts)) {
    if (menu_entry(tr(e.label))) set_node_prop(app, ids, axis.sizing_key, json::Value(e.value));
  }
  if (!facts.show_limits()) return;
  ImGui::Separator();
  // The add entries look at the first layer alone, while removal depends on limits.any(). If the
  // first layer has no minimum but the second has one, both adding and removing are offered, and
  // adding writes the first layer's size to both.
  if (!limits.first_has_min && menu_entry(tr(axis.add_min)))
    set_node_prop(app, ids, axis.min_key, size_value(limits.first_size));
  if (!limits.first_has_max && menu_entry(tr(axis.add_max)))
    set_node_prop(app, ids, axis.max_key, size_value(limits.first_size));
  if (limits.any() && menu_entry(tr(axis.remove_menu))) set_node_props(app, ids, both_null(axis));
}

// Draws one axis's sizing drop-down, with sizing_menu as its body, and uses the rectangle it
// returns to place the marks for limits.
void sizing_field(EditorApp& app, const std::vector<doc::NodeId>& ids, const LayoutFacts& facts, const Axis& axis,
                  const Common<doc::Sizing>& sizing, const AxisLimits& limits, float fw) {
  // These starting values remain when the layers share no sizing mode, so a mixed selection reads
  // "Mixed" beside the Fixed icon. That is also why the Fixed case changes only the text.
  std::string_view text = "Mixed";
  Icon icon = Icon::Fixed;
  if (sizing == doc::Sizing::Fixed) text = "Fixed";
  if (sizing == doc::Sizing::Hug) {
    text = "Hug";
    icon = Icon::Hug;
  }
  if (sizing == doc::Sizing::Fill) {
    text = "Fill|sizing";
    icon = Icon::FillContainer;
  }
  const ItemResponse field =
      menu_dropdown(axis.sizing_key, tr(axis.sizing_key == "sizingH" ? "Horizontal sizing" : "Vertical sizing"),
                    tr(text), fw, DropdownIcon{icon}, [&] { sizing_menu(app, ids, facts, axis, limits); });
  if (!limits.any()) return;
  // Two short bars either side of the leading icon mark an axis with limits.
  const UiTokens tokens = ui_tokens(widget_memory(ImGui::GetCurrentContext()));
  ImDrawList* dl = ImGui::GetWindowDrawList();
  const float cy = (field.rect.min_y + field.rect.max_y) / 2;
  // The icon's centre. For a field starting at 100 it is 114, and the bars run from 105 to 106 and
  // from 122 to 123, each 8 high.
  const float x = field.rect.min_x + 14.0f;
  for (const float bx : {x - 8.5f, x + 8.5f}) {
    dl->AddRectFilled({bx - 0.5f, cy - 4.0f}, {bx + 0.5f, cy + 4.0f}, tokens.icon_secondary);
  }
}

// A slot no selected layer has: an outline with a plus and the label; a
// click adds the limit at the first layer's size.
void empty_slot(EditorApp& app, const std::vector<doc::NodeId>& ids, std::string_view key, std::string_view label,
                std::string_view add_text, double size, float fw) {
  WidgetMemory& memory = widget_memory(ImGui::GetCurrentContext());
  const UiTokens tokens = ui_tokens(memory);
  const ImVec2 at = ImGui::GetCursorScreenPos();
  const Rect r{at.x, at.y, at.x + fw, at.y + 24.0f};
  // The property key is part of the id, which keeps the slots apart when several are shown in the
  // same frame.
  const ItemResponse response = sense_area(r, widget_id("lay_limit_add", key));
  hover_text_with_shortcut(memory, response, add_text);
  ImDrawList* dl = ImGui::GetWindowDrawList();
  // Half a unit of inset keeps the one-unit stroke inside the slot's rectangle.
  dl->AddRect({r.min_x + 0.5f, r.min_y + 0.5f}, {r.max_x - 0.5f, r.max_y - 0.5f},
              response.hovered ? tokens.border_hover : tokens.border, 5.0f, 0, 1.0f);
  const float cy = at.y + 12.0f;
  const float px = r.min_x + 12.0f;
  // The plus is drawn as two crossing lines of 10 units, centred 12 from the left edge; the label
  // starts at 22, clear of it.
  dl->AddLine({px - 5.0f, cy}, {px + 5.0f, cy}, tokens.icon_secondary, 1.0f);
  dl->AddLine({px, cy - 5.0f}, {px, cy + 5.0f}, tokens.icon_secondary, 1.0f);
  ImFont* font = ImGui::GetFont();
  const ImVec2 ts = font->CalcTextSizeA(11.0f, FLT_MAX, 0.0f, label.data(), label.data() + label.size());
  dl->AddText(face_for_size(font, 11.0f), 11.0f, {std::floor(r.min_x + 22.0f), std::floor(cy - ts.y / 2)},
              tokens.text_secondary, label.data(), label.data() + label.size());
  // The edit comes after the drawing, so this frame still shows the empty slot.
  if (response.clicked) set_node_prop(app, ids, key, size_value(size));
}

// An editable minimum or maximum, used once some selected layer has that limit. The field reports
// typed or scrubbed changes and variable bindings separately, and each goes to its own handler
// below.
void limit_field(EditorApp& app, const std::vector<doc::NodeId>& ids, std::string_view key, std::string_view label,
                 const Common<double>& value, float fw) {
  WidgetMemory& memory = widget_memory(ImGui::GetCurrentContext());
  const engine::OpenDoc* tab = app.engine.active_tab();
  // Without an active tab there is no document to look in, and the field is drawn as unbound.
  const std::optional<std::string> bound = tab ? cached_property_binding(tab->document, ids, key) : std::nullopt;
  const FieldBinding binding = bound ? FieldBinding(BoundVariable{*bound}) : FieldBinding(Unbound{});
  const ScrubResult r =
      scrub_field(widget_id("lay_limit", key), LeadText{std::string(label)}, value, "", fw, 1.0, binding, tr("Mixed"));
  bind_variable(app, memory, ids, key, PickerType::Float, r.bind);
  commit_field_edit(app, ids, key, node_set_args_plain, r.change);
}

// One axis's limits: minimum, maximum and a button that removes both. Each of the two places is
// decided on its own, so with only a minimum set the row shows a "Min W" field beside an outlined
// "Max W" slot.
void limits_row(EditorApp& app, const std::vector<doc::NodeId>& ids, const Axis& axis, const AxisLimits& limits,
                float fw) {
  right::PropertyRow row;
  // Each next() call comes before the widget of that cell, since the slot and the button take
  // their position from the cursor it leaves.
  row.next(fw);
  if (limits.any_min) {
    limit_field(app, ids, axis.min_key, tr(axis.min_label), limits.min, fw);
  } else {
    empty_slot(app, ids, axis.min_key, tr(axis.min_label), tr(axis.add_min), limits.slot_size, fw);
  }
  row.next(fw);
  if (limits.any_max) {
    limit_field(app, ids, axis.max_key, tr(axis.max_label), limits.max, fw);
  } else {
    empty_slot(app, ids, axis.max_key, tr(axis.max_label), tr(axis.add_max), limits.slot_size, fw);
  }
  row.next(24.0f);
  const ImVec2 at = ImGui::GetCursorScreenPos();
  // The axis's min_key makes the id differ between the two rows, which can both be on screen.
  if (icon_button_at({at.x, at.y, at.x + 24.0f, at.y + 24.0f}, widget_id("lay_limit_remove", axis.min_key),
                     Icon::Minus, tr(axis.remove))) {
    set_node_props(app, ids, both_null(axis));
  }
}

}  // namespace

// Draws the block from the general to the particular: width, height and the lock for every
// selection, the sizing drop-downs where the facts call for them, and the limit rows last. Each
// widget's result is committed right after it is drawn.
void dimensions_section(EditorApp& app, const std::vector<doc::NodeId>& ids, const LayoutFacts& facts) {
  list_row(tr("Dimensions"), std::nullopt);
  const float fw = right::standard_field_width();
  const std::string_view mixed = tr("Mixed");
  {
    right::PropertyRow row;
    row.next(fw);
    const FieldResponse w =
        property_field(app, ids, "width", widget_id("lay_w"), LeadText{"W"}, facts.width, "", fw, mixed);
    commit_field_edit(app, ids, "width", node_set_args_non_negative, w);
    row.next(fw);
    const FieldResponse h =
        property_field(app, ids, "height", widget_id("lay_h"), LeadText{"H"}, facts.height, "", fw, mixed);
    commit_field_edit(app, ids, "height", node_set_args_non_negative, h);
    row.next(24.0f);
    // A selection without a common value counts as unlocked, so the first click on a mixed one
    // sends true for all of its layers and the next sends false.
    const bool locked = facts.proportions.value_or(false);
    if (layout_rows::toggle_icon(widget_id("lay_lock"), locked ? Icon::LinkOn : Icon::LinkOff,
                                 tr("Constrain proportions"), locked)) {
      set_node_prop(app, ids, "constrainProportions", json::Value(!locked));
    }
  }
  // Leaving here also skips the limit rows, whatever show_limits() would say.
  if (!facts.shows_sizing()) return;
  {
    right::PropertyRow row;
    row.next(fw);
    sizing_field(app, ids, facts, kHorizontal, facts.sizing_h, facts.limits_h, fw);
    row.next(fw);
    sizing_field(app, ids, facts, kVertical, facts.sizing_v, facts.limits_v, fw);
  }
  if (!facts.show_limits()) return;
  // An axis without limits gets no row, so its first limit is added from the sizing menu. The row
  // then offers the other one, and goes away again once both are removed.
  if (facts.limits_h.any()) limits_row(app, ids, kHorizontal, facts.limits_h, fw);
  if (facts.limits_v.any()) limits_row(app, ids, kVertical, facts.limits_v, fw);
}

}  // namespace sketvane::ui
