/*
 * Draws a bound field's chip and an unbound field's button in Dear ImGui's immediate mode, where
 * one call per frame both handles input and paints. The order inside a call matters: items are
 * registered and asked for clicks and focus first, accessibility nodes are published next, and the
 * icons are painted last, from the hover and focus just found. The chip is two overlapping items
 * whose ids derive from one widget id. What the user did comes back as the return value, and the
 * binding itself is left to the caller.
 */
#include "ui/widgets/variable_chip.hpp"

#include <algorithm>

#include "base/utf8.hpp"
#include "ui/translate.hpp"
#include "ui/widgets/kit_draw_p.hpp"

namespace sketvane::ui {

using namespace kit;

namespace {

// The view points into `label`, so it is valid only as long as the label is. A None label gives an
// empty view, which chip_accessible_name takes as the sign to fall back to the variable's name.
std::string_view property_text(const ChipLabel& label) {
  if (const auto* caption = std::get_if<ChipLabel::Caption>(&label.value)) return caption->text;
  if (const auto* icon = std::get_if<ChipLabel::IconLabel>(&label.value)) return icon->text;
  if (const auto* named = std::get_if<ChipLabel::Named>(&label.value)) return named->text;
  return {};
}

// The horizontal framebuffer scale, handed to paint_icon along with each icon.
float pixels_per_point() { return ImGui::GetIO().DisplayFramebufferScale.x; }

}  // namespace

// Characters are counted, not bytes, so an accented letter widens the lead once. "W" gives 7 + 12
// = 19, raised to 24; two characters give 26.
float chip_lead_width(const ChipLabel& label) {
  if (const auto* caption = std::get_if<ChipLabel::Caption>(&label.value)) {
    const auto chars = static_cast<float>(base::utf8::char_count(caption->text));
    return std::max(24.0f, 7.0f * chars + 12.0f);
  }
  if (std::holds_alternative<ChipLabel::IconLabel>(label.value)) return 24.0f;
  return 4.0f;
}

// The comparison is on the text alone, so an icon or an undrawn label whose text is "W" reads
// "Width" too. An empty text of any kind falls through to the variable's name.
std::string chip_accessible_name(const ChipLabel& label, std::string_view name) {
  const std::string_view text = property_text(label);
  if (text == "W") return std::string(tr("Width"));
  if (text == "H") return std::string(tr("Height"));
  if (!text.empty()) return std::string(text);
  return std::string(name);
}

ChipOutcome bound_variable_chip(WidgetId id, const ChipLabel& label, const Rect& rect, std::string_view name) {
  WidgetMemory& mem = memory();
  const UiTokens tokens = ui_tokens(mem);
  ImDrawList* dl = ImGui::GetWindowDrawList();
  const float cy = centre_y(rect);
  // For a rect from x 10 to 170 the square is centred on 159 and spans 150 to 168, which leaves 2
  // points free at the right edge.
  const Rect detach = square_at(rect.max_x - 11.0f, cy, 18.0f);
  const ImGuiID chip_id = im_id(child_id(id, "bound"));
  const ImGuiID detach_id = im_id(child_id(id, "detach"));
  ChipOutcome outcome = NoBindAction{};

  // The whole chip is one clickable item; the detach button over its right
  // end takes the pointer from it there.
  bool hovered = false, held = false, chip_clicked = false;
  // ItemAdd is false when the item is clipped away. The flags then stay false and no click is
  // reported, but the node is still published and the painting below still runs.
  const bool chip_added = ImGui::ItemAdd(im_rect(rect), chip_id);
  if (chip_added) {
    note_focusable_item();
    // The overlap flag and the SetItemAllowOverlap call belong together: they let the detach
    // button, added later over the same area, claim the pointer. Without them the chip would keep
    // the hover and the button could not be clicked.
    chip_clicked = behave(im_rect(rect), chip_id, &hovered, &held, ImGuiButtonFlags_AllowItemOverlap);
    ImGui::SetItemAllowOverlap();
  }
  // IsItemFocused speaks of the last item added, so it must be read before the detach button
  // becomes that item.
  const bool chip_focused = chip_added && ImGui::IsItemFocused();
  const std::string spoken = chip_accessible_name(label, name);
  if (chip_focused) a11y_set_label(mem, spoken);
  A11yNode node = kit_node(child_id(id, "bound"), A11yRole::Button, rect, spoken);
  // The label tells the property and the value tells the variable, so a chip for "W" reads as
  // "Width" with the variable's name as its value.
  node.value = std::string(name);
  a11y_publish(mem, std::move(node));

  bool detach_hovered = false, detach_held = false, detach_clicked = false, detach_focused = false;
  if (ImGui::ItemAdd(im_rect(detach), detach_id)) {
    note_focusable_item();
    detach_clicked = behave(im_rect(detach), detach_id, &detach_hovered, &detach_held);
    detach_focused = ImGui::IsItemFocused();
  }
  const std::string_view detach_text = tr("Detach variable");
  if (detach_focused) a11y_set_label(mem, detach_text);
  a11y_publish(mem, kit_node(child_id(id, "detach"), A11yRole::Button, detach, std::string(detach_text)));
  // A plain test of the rectangle, unlike `hovered`: it stays true while the detach button has the
  // pointer, so the outline and the button do not vanish when the pointer reaches the button.
  const bool pointer_over = ImGui::IsMouseHoveringRect(min_of(rect), max_of(rect));
  if (hovered && !detach_hovered) tooltip(name);

  // The field, the label and the pill.
  fill(dl, rect, tokens.bg_field, 5.0f);
  if (hovered || pointer_over) outline(dl, rect, tokens.border_hover, 5.0f);
  const float lead = chip_lead_width(label);
  if (const auto* caption = std::get_if<ChipLabel::Caption>(&label.value)) {
    draw_text(dl, rect.min_x + 8.0f, cy, Anchor::LeftCentre, tokens.text_secondary, caption->text, 11.0f);
  } else if (const auto* icon = std::get_if<ChipLabel::IconLabel>(&label.value)) {
    paint_icon(dl, square_at(rect.min_x + 13.0f, cy, 14.0f), icon->icon, tokens.icon, pixels_per_point());
  }
  // With the rect 10 to 170 and a lead of 24, the pill runs from 10 + 24 - 2 = 32 to 150 - 2 =
  // 148.
  const Rect pill{rect.min_x + lead - 2.0f, rect.min_y + 3.0f, detach.min_x - 2.0f, rect.max_y - 3.0f};
  fill(dl, pill, tokens.bg_hover, 4.0f);
  outline(dl, pill, tokens.border, 4.0f);
  // A long name is cut at the pill's edge, on one line.
  const ImVec4 clip(pill.min_x + 5.0f, pill.min_y, std::max(pill.min_x + 5.0f, pill.max_x - 5.0f), pill.max_y);
  // The max in the clip keeps its right edge from falling left of its left edge when the chip is
  // too narrow for the pill.
  draw_text(dl, pill.min_x + 5.0f, cy, Anchor::LeftCentre, tokens.text, name, 11.0f, nullptr, &clip);

  // The detach button shows only while the chip is pointed at or the button
  // has the keyboard.
  if (pointer_over || detach_hovered || detach_focused) {
    if (detach_hovered) {
      fill(dl, detach, tokens.bg_hover, 4.0f);
      tooltip(detach_text);
    }
    paint_icon(dl, shrink(detach, 3.0f), Icon::Detach, tokens.icon, pixels_per_point());
  }

  // Detaching is tested first, so a frame that saw both clicks still reports one action.
  if (detach_clicked) {
    outcome = DetachVariable{};
  } else if (chip_clicked) {
    outcome = OpenPicker{{rect.min_x, rect.max_y}};
  }
  return outcome;
}

bool apply_variable_button(const Rect& rect, WidgetId id, bool reveal_on_hover) {
  WidgetMemory& mem = memory();
  const UiTokens tokens = ui_tokens(mem);
  const Rect square = square_at(rect.max_x - 11.0f, centre_y(rect), 18.0f);
  const ImGuiID button_id = im_id(id);
  // A clipped button ends here: it reports no click and, unlike the chip, publishes no node.
  if (!ImGui::ItemAdd(im_rect(square), button_id)) return false;
  note_focusable_item();
  bool hovered = false, held = false;
  const bool clicked = behave(im_rect(square), button_id, &hovered, &held);
  const bool focused = ImGui::IsItemFocused();
  const std::string_view tip = tr("Apply variable");
  a11y_publish(mem, kit_node(id, A11yRole::Button, square, std::string(tip)));
  if (focused) a11y_set_label(mem, tip);
  // The final `false` switches off clipping to the window's clip rectangle, so the whole field
  // reveals the icon.
  const bool shown = !reveal_on_hover || focused || ImGui::IsMouseHoveringRect(min_of(rect), max_of(rect), false);
  // Hiding concerns the paint only. The item and its node are already in place, so the keyboard
  // can reach the hidden button and a click is still returned.
  if (!shown) return clicked;
  ImDrawList* dl = ImGui::GetWindowDrawList();
  if (hovered) {
    fill(dl, square, tokens.bg_hover, 4.0f);
    tooltip(tip);
  }
  paint_icon(dl, shrink(square, 3.0f), Icon::Variable, tokens.icon, pixels_per_point());
  return clicked;
}

}  // namespace sketvane::ui
