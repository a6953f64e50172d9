/*
 * Senses input, describes and paints the small widgets of the layout rows within one
 * immediate-mode call, so their state is passed in anew each frame. The body given to
 * menu_dropdown draws the popup's entries, and an entry drawn through menu_entry closes that popup
 * itself once chosen.
 */
#include "ui/layout_panel/layout_rows_p.hpp"

#include <imgui.h>

#include "ui/a11y/describe.hpp"
#include "ui/theme.hpp"
#include "ui/widgets/menu_item.hpp"
#include "ui/widgets/popup.hpp"

namespace sketvane::ui::layout_rows {

namespace {

// Falls back to 1 for a zero or negative framebuffer scale, so paint_icon is handed a positive
// one.
float pixels_per_point() {
  const float s = ImGui::GetIO().DisplayFramebufferScale.x;
  return s > 0 ? s : 1.0f;
}

}  // namespace

bool toggle_icon(WidgetId id, Icon icon, std::string_view tooltip, bool selected) {
  WidgetMemory& memory = widget_memory(ImGui::GetCurrentContext());
  const UiTokens tokens = ui_tokens(memory);
  const ImVec2 at = ImGui::GetCursorScreenPos();
  const Rect rect{at.x, at.y, at.x + 24.0f, at.y + 24.0f};
  const ItemResponse response = sense_area(rect, id);
  describe_toggle(memory, response, tooltip, selected);
  if (response.hovered) show_tooltip(tooltip);
  ImDrawList* dl = ImGui::GetWindowDrawList();
  if (selected) {
    dl->AddRectFilled({rect.min_x, rect.min_y}, {rect.max_x, rect.max_y}, tokens.bg_selected, 5.0f);
  } else if (response.hovered) {
    dl->AddRectFilled({rect.min_x, rect.min_y}, {rect.max_x, rect.max_y}, tokens.bg_hover, 5.0f);
  }
  // The inset of 5 on both sides leaves a 14-point icon box: 24 - 2 * 5.
  paint_icon(dl, {rect.min_x + 5, rect.min_y + 5, rect.max_x - 5, rect.max_y - 5}, icon, tokens.icon,
             pixels_per_point());
  return response.clicked;
}

ItemResponse menu_dropdown(std::string_view key, std::string_view caption, std::string_view shown, float width,
                           const DropdownLead& lead, const std::function<void()>& body) {
  WidgetMemory& memory = widget_memory(ImGui::GetCurrentContext());
  // The range form needs no null terminator. The popup is shown before PopID so that it stays
  // under this key.
  ImGui::PushID(key.data(), key.data() + key.size());
  const ItemResponse response = dropdown(shown, width, lead);
  describe_combo(memory, response, caption, shown, is_popup_open(response));
  if (response.hovered && !caption.empty()) show_tooltip(caption);
  show_popup(popup_below(response), body);
  ImGui::PopID();
  return response;
}

bool menu_entry(std::string_view label) {
  if (!menu_item(label)) return false;
  ImGui::CloseCurrentPopup();
  return true;
}

}  // namespace sketvane::ui::layout_rows
