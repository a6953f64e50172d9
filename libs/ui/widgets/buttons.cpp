#include "ui/widgets/buttons.hpp"

#include <algorithm>
#include <cmath>

#include "ui/widgets/kit_draw_p.hpp"
#include "ui/widgets/labels.hpp"

namespace sketvane::ui {

using namespace kit;

namespace {

// A click-sensing, focusable rectangle at a given id; a focused one also
// answers Enter and Space (the toolkit's keyboard activation).
ItemResponse sense(const Rect& r, ImGuiID id, bool enabled = true) {
  enabled = enabled && !in_disabled_area();
  const ImRect bb = im_rect(r);
  ItemResponse out{.id = id, .rect = r, .senses_click = enabled, .enabled = enabled};
  if (!ImGui::ItemAdd(bb, id, nullptr, enabled ? 0 : ImGuiItemFlags_Disabled)) return out;
  if (enabled) note_focusable_item();
  bool hovered = false, held = false;
  if (enabled) {
    out.clicked = behave(bb, id, &hovered, &held);
    out.hovered = hovered;
    out.has_focus = ImGui::IsItemFocused();
  } else {
    out.hovered = ImGui::ItemHoverable(bb, id);
  }
  return out;
}

ImGuiID layout_id(std::string_view salt, std::string_view text) { return region_part_id(salt, text, 0); }

void publish(const ItemResponse& r, A11yRole role, std::string_view label, std::optional<bool> toggled) {
  WidgetMemory& mem = memory();
  if (r.has_focus && !label.empty()) a11y_set_label(mem, label);
  A11yNode node = kit_node(r.id, role, r.rect, std::string(label));
  node.toggled = toggled;
  node.disabled = !r.enabled;
  a11y_publish(mem, std::move(node));
}

float pixels_per_point() { return ImGui::GetIO().DisplayFramebufferScale.x; }

}  // namespace

ButtonLook button_look(const UiTokens& tokens, bool primary, bool enabled, bool hovered) {
  const bool hot = enabled && hovered;
  ButtonLook look;
  if (primary) {
    look.fill = hot ? tokens.accent_hover : tokens.accent;
    look.text = kWhite;
  } else {
    if (hot) look.fill = tokens.bg_hover;
    look.text = tokens.text;
    look.outline = tokens.border_strong;
  }
  if (!enabled) {
    if (look.fill) look.fill = dimmed(*look.fill);
    look.text = dimmed(look.text);
  }
  return look;
}

float button_width(std::string_view text) { return text_size(text, kTextSize, semibold_font()).x + 24.0f; }

ItemResponse button(std::string_view text, bool primary, bool enabled) {
  const UiTokens tokens = ui_tokens(memory());
  const ImVec2 size = text_size(text, kTextSize, semibold_font());
  const Rect r = allocate(size.x + 24.0f, kRowHeight);
  const ItemResponse response = sense(r, layout_id("button", text), enabled);
  describe_button(memory(), response, text);
  const ButtonLook look = button_look(tokens, primary, enabled, response.hovered);
  ImDrawList* dl = ImGui::GetWindowDrawList();
  if (look.fill) fill(dl, r, *look.fill);
  if (look.outline) outline(dl, r, *look.outline);
  draw_text(dl, centre_x(r), centre_y(r), Anchor::Centre, look.text, text, kTextSize, semibold_font());
  return response;
}

ItemResponse sense_area(const Rect& rect, WidgetId id, bool enabled) {
  return sense(rect, im_id(id), enabled);
}

bool icon_button_at(const Rect& rect, WidgetId id, Icon icon, std::string_view tooltip_text) {
  const UiTokens tokens = ui_tokens(memory());
  const ItemResponse response = sense(rect, im_id(id));
  hover_text_with_shortcut(memory(), response, tooltip_text);
  ImDrawList* dl = ImGui::GetWindowDrawList();
  if (response.hovered) fill(dl, rect, tokens.bg_hover);
  paint_icon(dl, shrink(rect, 5.0f), icon, tokens.icon, pixels_per_point());
  return response.clicked;
}

ItemResponse icon_button(WidgetId id, Icon icon, float size, std::optional<bool> selected,
                         std::string_view tooltip_text) {
  const UiTokens tokens = ui_tokens(memory());
  const Rect rect = allocate(size, size);
  ItemResponse response = sense(rect, im_id(id));
  if (selected) {
    describe_toggle(memory(), response, tooltip_text, *selected);
  } else {
    describe_button(memory(), response, tooltip_text);
  }
  if (response.hovered && !tooltip_text.empty()) tooltip(tooltip_text);
  const bool held = response.enabled && ImGui::IsItemActive();
  ImDrawList* dl = ImGui::GetWindowDrawList();
  if (selected.value_or(false)) {
    fill(dl, rect, tokens.bg_selected);
  } else if (held) {
    fill(dl, rect, tokens.bg_pressed);
  } else if (response.hovered) {
    fill(dl, rect, tokens.bg_hover);
  }
  const float glyph = size >= 22.0f ? 16.0f : 12.0f;
  const float cx = std::round((rect.min_x + rect.max_x) / 2), cy = std::round((rect.min_y + rect.max_y) / 2);
  paint_icon(dl, {cx - glyph / 2, cy - glyph / 2, cx + glyph / 2, cy + glyph / 2}, icon,
             selected.value_or(false) ? tokens.accent_text : tokens.icon, pixels_per_point());
  return response;
}

namespace {

ItemResponse labelled_row_area(float max_width, std::string_view salt, std::string_view label) {
  const float width = std::min(ImGui::GetContentRegionAvail().x, max_width);
  const Rect r = allocate(width, kRowHeight);
  return sense(r, layout_id(salt, label));
}

void row_label(ImDrawList* dl, const Rect& r, const UiTokens& tokens, std::string_view label) {
  draw_text(dl, r.min_x + 22.0f, centre_y(r), Anchor::LeftCentre, tokens.text, label);
}

}  // namespace

bool check_row(bool checked, std::string_view label) {
  const UiTokens tokens = ui_tokens(memory());
  const ItemResponse response = labelled_row_area(200.0f, "check", label);
  publish(response, a11y_role(KitRole::CheckBox), label, checked);
  const Rect& r = response.rect;
  const float cy = centre_y(r);
  const Rect box{r.min_x, cy - 7.0f, r.min_x + 14.0f, cy + 7.0f};
  ImDrawList* dl = ImGui::GetWindowDrawList();
  if (checked) {
    fill(dl, box, tokens.accent, 3.0f);
    paint_icon(dl, shrink(box, 1.5f), Icon::Check, kWhite, pixels_per_point());
  } else {
    outline(dl, box, tokens.border_strong, 3.0f);
  }
  row_label(dl, r, tokens, label);
  return response.clicked;
}

bool radio_row(bool selected, std::string_view label) {
  const UiTokens tokens = ui_tokens(memory());
  const ItemResponse response = labelled_row_area(240.0f, "radio", label);
  publish(response, a11y_role(KitRole::RadioButton), label, selected);
  const Rect& r = response.rect;
  const ImVec2 centre(r.min_x + 7.0f, centre_y(r));
  ImDrawList* dl = ImGui::GetWindowDrawList();
  if (selected) {
    dl->AddCircleFilled(centre, 7.0f, tokens.accent, 24);
    dl->AddCircleFilled(centre, 2.5f, kWhite, 12);
  } else {
    dl->AddCircle(centre, 6.5f, response.hovered ? tokens.accent : tokens.border_strong, 24, 1.0f);
  }
  row_label(dl, r, tokens, label);
  return response.clicked;
}

std::optional<std::size_t> segmented(const std::vector<SegmentOption>& options, bool has_selection,
                                     std::size_t selected, float segment_width) {
  const UiTokens tokens = ui_tokens(memory());
  const Rect row = allocate(segment_width * static_cast<float>(options.size()), kRowHeight);
  ImDrawList* dl = ImGui::GetWindowDrawList();
  fill(dl, row, tokens.bg_field);
  std::optional<std::size_t> clicked;
  for (std::size_t i = 0; i < options.size(); ++i) {
    const float x0 = row.min_x + static_cast<float>(i) * segment_width;
    const Rect seg{x0, row.min_y, x0 + segment_width, row.min_y + kRowHeight};
    const ItemResponse response = sense(seg, region_part_id("seg", options[i].label, i));
    const bool is_selected = has_selection && i == selected;
    if (response.hovered) tooltip(options[i].label);
    describe_toggle(memory(), response, options[i].label, is_selected);
    const Rect inner = shrink(seg, 2.0f);
    if (is_selected) {
      fill(dl, inner, tokens.bg_panel, 4.0f);
      outline(dl, inner, tokens.border, 4.0f);
    } else if (response.hovered) {
      fill(dl, inner, tokens.bg_hover, 4.0f);
    }
    paint_icon(dl, square_at(centre_x(seg), centre_y(seg), 14.0f), options[i].icon,
               is_selected ? tokens.icon : tokens.icon_secondary, pixels_per_point());
    if (response.clicked) clicked = i;
  }
  return clicked;
}

DropdownText dropdown_text_room(const Rect& field, const DropdownLead& lead) {
  const float x = field.min_x + 8.0f;
  float start = x;
  if (std::holds_alternative<DropdownColorDot>(lead)) start = x + 16.0f;
  if (std::holds_alternative<DropdownIcon>(lead)) start = x + 18.0f;
  return {start, field.max_x - start - 20.0f};
}

ItemResponse dropdown(std::string_view text, float width, const DropdownLead& lead) {
  const UiTokens tokens = ui_tokens(memory());
  const Rect r = allocate(width, kRowHeight);
  ItemResponse response = sense(r, layout_id("dropdown", text));
  describe_combo(memory(), response, "", text, is_popup_open(response));
  if (response.has_focus) a11y_set_focus(memory(), response.id);
  ImDrawList* dl = ImGui::GetWindowDrawList();
  fill(dl, r, tokens.bg_field);
  if (response.hovered) outline(dl, r, tokens.border_hover);
  const float cy = centre_y(r);
  const float x = r.min_x + 8.0f;
  if (const auto* dot = std::get_if<DropdownColorDot>(&lead))
    dl->AddCircleFilled(v2(x + 5.0f, cy), 4.5f, dot->colour, 16);
  if (const auto* icon = std::get_if<DropdownIcon>(&lead)) {
    paint_icon(dl, square_at(x + 6.0f, cy, 14.0f), icon->icon, tokens.icon_secondary, pixels_per_point());
  }
  const DropdownText room = dropdown_text_room(r, lead);
  const std::string shown = fit_label(text, room.width);
  draw_text(dl, room.x, cy, Anchor::LeftCentre, tokens.text, shown);
  if (shown != text && response.hovered) tooltip(text);
  paint_icon(dl, square_at(r.max_x - 10.0f, cy, 12.0f), Icon::Chevron, tokens.icon_secondary,
             pixels_per_point());
  return response;
}

}  // namespace sketvane::ui
