/*
 * Edits values the caller owns and reports what happened in the frame. The text and number fields
 * let the toolkit do the editing: they push an id, apply FieldStyle for the item alone, read the
 * item's state and publish it for assistive technology. The two labels instead reserve a
 * rectangle, sense the pointer over it, describe themselves and paint by hand. Item state is read
 * from the toolkit's last item, so nothing else may be submitted between a field and its last_item
 * call.
 */
#include "ui/widgets/form_controls.hpp"

#include <imgui.h>
#include <imgui_stdlib.h>

#include <algorithm>

#include <fmt/format.h>

#include "ui/widgets/buttons.hpp"
#include "ui/widgets/kit_draw_p.hpp"

namespace sketvane::ui {

using namespace kit;

namespace {

// The toolkit's framed field in the kit's colours.
class FieldStyle {
 public:
  // Styles whatever is drawn during the object's lifetime. The three background states share one
  // colour, so hovering or editing does not change the fill.
  explicit FieldStyle(const UiTokens& tokens) {
    ImGui::PushStyleColor(ImGuiCol_FrameBg, tokens.bg_field);
    ImGui::PushStyleColor(ImGuiCol_FrameBgHovered, tokens.bg_field);
    ImGui::PushStyleColor(ImGuiCol_FrameBgActive, tokens.bg_field);
    ImGui::PushStyleColor(ImGuiCol_Text, tokens.text);
    ImGui::PushStyleColor(ImGuiCol_TextDisabled, tokens.text_tertiary);
    ImGui::PushStyleVar(ImGuiStyleVar_FrameRounding, kRadius);
    // The toolkit makes a frame as high as the text plus twice this padding, which comes to
    // kRowHeight - 2: 22 for a row of 24.
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, v2(8.0f, (kRowHeight - kTextSize) * 0.5f - 1.0f));
  }
  ~FieldStyle() {
    // The counts must match the pushes in the constructor, two variables and five colours; a
    // mismatch would unbalance the toolkit's style stacks.
    ImGui::PopStyleVar(2);
    ImGui::PopStyleColor(5);
  }
  // A copy would pop the same styles a second time.
  FieldStyle(const FieldStyle&) = delete;
  FieldStyle& operator=(const FieldStyle&) = delete;
};

ItemResponse last_item(bool clicked) {
  ItemResponse r = last_item_response(clicked);
  r.has_focus = ImGui::IsItemActive() || ImGui::IsItemFocused();
  return r;
}

// While the field has focus its label is also set as the current accessible label; an empty label
// is skipped. The value is passed as text, so the number fields format theirs first.
void publish_field(const ItemResponse& r, std::string_view label, std::string value) {
  WidgetMemory& mem = memory();
  if (r.has_focus && !label.empty()) a11y_set_label(mem, label);
  A11yNode node = kit_node(r.id, a11y_role(KitRole::TextInput), r.rect, std::string(label));
  node.value = std::move(value);
  a11y_publish(mem, std::move(node));
}

// The false argument turns key repeat off, so holding Enter counts once.
bool enter_now() {
  return ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Enter), false) ||
         ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_KeyPadEnter), false);
}

}  // namespace

BoundFieldResponse bound_text_field(WidgetId id, std::string& text, float width, std::string_view hint,
                                    bool take_focus, std::string_view label) {
  const UiTokens tokens = ui_tokens(memory());
  BoundFieldResponse out;
  // The inner name "##field" is the same for each text field; the pushed id is what keeps two
  // fields in one window apart.
  ImGui::PushID(static_cast<int>(im_id(id)));
  {
    const FieldStyle style(tokens);
    ScopedFontSize size(kTextSize);
    // Applies to the next item submitted, so it has to precede the input.
    if (take_focus) ImGui::SetKeyboardFocusHere();
    ImGui::SetNextItemWidth(width);
    // A string_view need not end in a null character, which the toolkit's hint parameter requires.
    const std::string hint_text(hint);
    out.changed = ImGui::InputTextWithHint("##field", hint_text.c_str(), &text);
  }
  out.item = last_item(false);
  out.lost_focus = ImGui::IsItemDeactivated();
  // Enter ends a one-line edit in the frame of the press, so both conditions hold together.
  // Leaving by Tab or a click sets lost_focus alone.
  out.entered = out.lost_focus && enter_now();
  ImGui::PopID();
  if (out.item.has_focus) a11y_set_focus(memory(), out.item.id);
  publish_field(out.item, label.empty() ? hint : label, text);
  return out;
}

bool selectable_label(std::string_view text, bool selected, std::string_view hover_text) {
  const UiTokens tokens = ui_tokens(memory());
  const ImVec2 size = text_size(text);
  const Rect r = allocate(size.x + 16.0f, kRowHeight);
  // Sensed before painting because the fill depends on the hover state. Selection wins over hover
  // when both apply.
  const ItemResponse response = sense_area(r, region_part_id("selectable", text, 0));
  describe_toggle(memory(), response, text, selected);
  ImDrawList* dl = ImGui::GetWindowDrawList();
  if (selected) {
    fill(dl, r, tokens.bg_selected);
  } else if (response.hovered) {
    fill(dl, r, tokens.bg_hover);
  }
  draw_text(dl, r.min_x + 8.0f, centre_y(r), Anchor::LeftCentre, selected ? tokens.accent_text : tokens.text, text);
  if (response.hovered && !hover_text.empty()) show_tooltip(hover_text);
  return response.clicked;
}

bool link_label(std::string_view text, std::string_view hover_text) {
  const UiTokens tokens = ui_tokens(memory());
  const ImVec2 size = text_size(text);
  const Rect r = allocate(size.x, std::max(size.y, 16.0f));
  const ItemResponse response = sense_area(r, region_part_id("link", text, 0));
  describe_button(memory(), response, text);
  ImDrawList* dl = ImGui::GetWindowDrawList();
  draw_text(dl, r.min_x, centre_y(r), Anchor::LeftCentre, tokens.link_color(), text);
  if (response.hovered) {
    // Drawn one point above the bottom edge so the underline stays inside the sensed rectangle.
    dl->AddLine(v2(r.min_x, r.max_y - 1.0f), v2(r.max_x, r.max_y - 1.0f), tokens.link_color(), 1.0f);
    ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
    if (!hover_text.empty()) show_tooltip(hover_text);
  }
  return response.clicked;
}

bool drag_u32(WidgetId id, std::uint32_t& value, std::uint32_t lo, std::uint32_t hi, float width,
              std::string_view label) {
  const UiTokens tokens = ui_tokens(memory());
  bool changed = false;
  ImGui::PushID(static_cast<int>(im_id(id)));
  {
    const FieldStyle style(tokens);
    ScopedFontSize size(kTextSize);
    ImGui::SetNextItemWidth(width);
    // A speed of 0.2 means five pixels of dragging per unit. The clamp flag makes the limits hold
    // for typed numbers too, not just for drags.
    changed = ImGui::DragScalar("##drag", ImGuiDataType_U32, &value, 0.2f, &lo, &hi, "%u",
                                ImGuiSliderFlags_AlwaysClamp);
  }
  // Pulls in a value that arrived out of range even if nobody edited it: 0 with lo 1 becomes 1.
  // Requires lo <= hi, as std::clamp is undefined otherwise.
  value = std::clamp(value, lo, hi);
  const ItemResponse item = last_item(false);
  ImGui::PopID();
  publish_field(item, label, fmt::format("{}", value));
  return changed;
}

bool drag_f64(WidgetId id, double& value, double lo, double hi, float width, std::string_view label) {
  const UiTokens tokens = ui_tokens(memory());
  bool changed = false;
  ImGui::PushID(static_cast<int>(im_id(id)));
  {
    const FieldStyle style(tokens);
    ScopedFontSize size(kTextSize);
    ImGui::SetNextItemWidth(width);
    changed = ImGui::DragScalar("##drag", ImGuiDataType_Double, &value, 0.1f, &lo, &hi, "%g",
                                ImGuiSliderFlags_AlwaysClamp);
  }
  // The negated comparison also catches NaN and turns it into lo; std::clamp would let NaN
  // through.
  if (!(value >= lo)) value = lo;
  if (value > hi) value = hi;
  const ItemResponse item = last_item(false);
  ImGui::PopID();
  // Published after clamping, so the announced number is the one the caller now holds.
  publish_field(item, label, fmt::format("{}", value));
  return changed;
}

}  // namespace sketvane::ui
