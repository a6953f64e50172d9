/*
 * Draws the stroke position and weight row, the four side weights and the switch for the advanced
 * block. stroke_weight_values compares the selected layers' strokes setting by setting, so the
 * position can still be shown when the weights differ. stroke_weight_block draws from that result
 * and sends edits through the app. Whether the advanced block is open is kept in the widget
 * memory, and the block itself is drawn last by stroke_style_section.
 */
#include "ui/right/stroke_weight.hpp"

#include <imgui.h>

#include <algorithm>
#include <string>

#include "base/json/value.hpp"
#include "ui/a11y/describe.hpp"
#include "ui/editor_app.hpp"
#include "ui/right/field_edit.hpp"
#include "ui/right/panel_rows.hpp"
#include "ui/right/stroke_menus.hpp"
#include "ui/translate.hpp"
#include "ui/widget_memory.hpp"
#include "ui/widgets/buttons.hpp"
#include "ui/widgets/menu_item.hpp"
#include "ui/widgets/popup.hpp"
#include "ui/widgets/property_field.hpp"

namespace sketvane::ui {

namespace json = base::json;

namespace {

WidgetMemory& memory() { return widget_memory(ImGui::GetCurrentContext()); }

// The kinds whose four sides can carry separate weights.
bool has_sides(doc::NodeType t) {
  return t == doc::NodeType::Frame || t == doc::NodeType::Rectangle || t == doc::NodeType::Component ||
         t == doc::NodeType::ComponentSet || t == doc::NodeType::Instance;
}

struct AlignEntry {
  std::string_view label;
  std::string_view value;
};
// stroke_weight_block uses the align enum's value as an index here, so the entries must follow the
// enum's order.
constexpr AlignEntry kAligns[] = {{"Inside", "inside"}, {"Center", "center"}, {"Outside", "outside"}};

struct SideField {
  std::string_view letter;
  std::string_view key;
};
// The order top, right, bottom, left is the order of the stored side weights, and index i is used
// for both. The sides menu builds its array in the same order.
constexpr SideField kSides[] = {{"T", "strokeTopWeight"},
                                {"R", "strokeRightWeight"},
                                {"B", "strokeBottomWeight"},
                                {"L", "strokeLeftWeight"}};

}  // namespace

// Finds the first layer's stroke and compares the rest with it, keeping a separate flag per
// setting so that one difference does not hide the others.
StrokeWeightValues stroke_weight_values(const doc::Document& document, std::span<const doc::NodeId> ids) {
  StrokeWeightValues out;
  const doc::StrokeProps* first = nullptr;
  bool same_weight = true, same_align = true, same_sides = true;
  bool individual = !ids.empty();
  for (const doc::NodeId id : ids) {
    const doc::Node* node = document.node(id);
    if (!node) {
      // An unknown id switches off the sides button but takes no part in the comparisons.
      individual = false;
      continue;
    }
    individual = individual && has_sides(node->type());
    const doc::StrokeProps& stroke = node->stroke.get();
    if (!first) {
      first = &stroke;
      continue;
    }
    // Layers that share one record need no comparison.
    if (&stroke == first) continue;
    same_weight = same_weight && stroke.weight == first->weight;
    same_align = same_align && stroke.align == first->align;
    same_sides = same_sides && stroke.sides == first->sides;
  }
  out.individual = individual;
  out.style = stroke_style_values(document, ids);
  // The style is filled in before this return, so it is set even when no layer was found.
  if (!first) return out;
  // Holds the first layer's weight even when the weights differ. Readers must check same_weight
  // before treating it as shared.
  out.weight = first->weight;
  // NaN never equals itself, so a lone NaN weight shows "Mixed" too.
  out.same_weight = same_weight && first->weight == first->weight;
  if (same_align) out.align = first->align;
  if (same_sides) out.sides = first->sides;
  return out;
}

// The key does not include the selection, so the block stays open or closed when other layers are
// selected. Until the first click it counts as closed.
bool stroke_adv_state() { return memory().get<bool>(widget_id("stroke_adv")).value_or(false); }

void stroke_align_menu(EditorApp& app, std::span<const doc::NodeId> ids) {
  for (const AlignEntry& entry : kAligns) {
    if (!menu_item(tr(entry.label))) continue;
    set_node_prop(app, ids, "strokeAlign", json::Value(entry.value));
    ImGui::CloseCurrentPopup();
  }
}

void stroke_sides_menu(EditorApp& app, std::span<const doc::NodeId> ids, bool same_weight, double weight) {
  // With differing weights there is no single number to put on a side, so 1 is used.
  const double w = same_weight ? weight : 1.0;
  constexpr std::string_view kItems[] = {"All", "Top", "Right", "Bottom", "Left", "Custom"};
  for (std::size_t i = 0; i < std::size(kItems); ++i) {
    if (!menu_item(tr(kItems[i]))) continue;
    json::Value sides;
    // "All" sends the default value instead of a list of four.
    if (i > 0) {
      json::Array four;
      for (std::size_t side = 0; side < 4; ++side) {
        // Items 1 to 4 set one side and zero the rest: "Right" at weight 3 is item 2 and gives [0,
        // 3, 0, 0]. Item 5, "Custom", starts all four at the weight.
        four.push_back(i == 5 || side + 1 == i ? json::Value::f64_or_null(w) : json::Value::f64_or_null(0.0));
      }
      sides = json::Value(std::move(four));
    }
    set_node_prop(app, ids, "strokeSides", std::move(sides));
    ImGui::CloseCurrentPopup();
  }
}

void stroke_weight_block(EditorApp& app, const doc::Document& document, const std::vector<doc::NodeId>& ids,
                         const StrokeWeightValues& values) {
  (void)document;
  const float full = ImGui::GetContentRegionAvail().x;
  const float half = (full - 40) / 2;
  const std::string_view mixed = tr("Mixed");
  const bool advanced = stroke_adv_state();
  {
    right::PropertyRow row;
    row.next(half);
    const std::string_view shown =
        values.align ? tr(kAligns[static_cast<std::size_t>(*values.align)].label) : mixed;
    caption_dropdown("stroke_align", tr("Stroke position"), shown, half, [&] { stroke_align_menu(app, ids); });

    // The sides button takes another 28 points from the field, so the row keeps its width with or
    // without it.
    const float weight_width = values.individual ? half - 60 : half - 32;
    row.next(weight_width);
    // An empty value makes the field show "Mixed". The first layer's weight is still handed over
    // as the last argument.
    const FieldResponse weight = property_field(
        app, ids, "strokeWeight", widget_id("stroke_w"), LeadIcon{Icon::Menu, std::string(tr("Stroke weight"))},
        values.same_weight ? std::optional<double>(values.weight) : std::nullopt, "", weight_width, mixed,
        values.weight);
    commit_field_edit(app, ids, "strokeWeight", node_set_args_non_negative, weight);

    if (values.individual) {
      row.next(24);
      const ItemResponse sides =
          icon_button(widget_id("stroke_sides"), Icon::IndependentCorners, 24.0f, false, tr("Individual strokes"));
      show_popup(popup_below(sides),
                 [&] { stroke_sides_menu(app, ids, values.same_weight, values.weight); });
    }
    row.next(24);
    if (icon_button(widget_id("stroke_adv_button"), Icon::Dots, 24.0f, advanced, tr("Advanced stroke")).clicked) {
      // advanced was read at the top of the block, so the click shows its effect from the next
      // frame on.
      memory().store<bool>(widget_id("stroke_adv"), !advanced);
    }
  }
  if (values.sides) {
    // At 240 points the fields are 84 wide, and in a narrow panel they stop shrinking at 40.
    const float width = std::max(40.0f, (full - 72) / 2);
    // Two rows of two: top and right, then bottom and left.
    for (std::size_t first = 0; first < 4; first += 2) {
      right::PropertyRow row;
      for (std::size_t i = first; i < first + 2; ++i) {
        row.next(width);
        // The index is part of the widget id, which keeps the four fields apart.
        const FieldResponse edit =
            property_field(app, ids, kSides[i].key, widget_id("stroke_side", i),
                           LeadText{std::string(kSides[i].letter)}, (*values.sides)[i], "", width, mixed);
        commit_field_edit(app, ids, kSides[i].key, node_set_args_non_negative, edit);
      }
    }
  }
  if (advanced) stroke_style_section(app, ids, values.style);
}

}  // namespace sketvane::ui
