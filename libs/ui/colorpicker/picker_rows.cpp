/*
 * Lays out the small pieces that the colour picker's rows are built from. Each piece reserves its
 * space with ImGui's layout, then senses, describes and draws itself, and a drop-down also runs
 * the caller's body inside its popup.
 */
#include "ui/colorpicker/picker_rows.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "ui/text_faces.hpp"
#include "ui/theme.hpp"
#include "ui/ui_fonts.hpp"
#include "ui/widget_memory.hpp"
#include "ui/widgets/popup.hpp"

namespace sketvane::ui {

// With a spacing of 8, an indent of 16 is a dummy 8 wide plus the 8 that SameLine adds. The gap
// can't get smaller than the spacing itself.
void row_indent(float points) {
  // The item spacing that follows the space counts towards it.
  ImGui::Dummy({std::max(points - ImGui::GetStyle().ItemSpacing.x, 0.0f), 1.0f});
  ImGui::SameLine();
}

bool picker_dropdown(std::string_view key, std::string_view caption, std::string_view shown, float width,
                     const DropdownLead& lead, float popup_width, const std::function<void()>& body) {
  // The key is passed as a begin and end pointer because a string_view need not end in a zero.
  ImGui::PushID(key.data(), key.data() + key.size());
  const ItemResponse response = dropdown(shown, width, lead);
  const bool open = is_popup_open(response);
  describe_combo(widget_memory(ImGui::GetCurrentContext()), response, caption, shown, open);
  if (response.hovered && !open) show_tooltip(caption);
  PopupSettings popup = popup_below(response);
  // A popup_width of 0 leaves the minimum width from popup_below as it is.
  popup.min_width = std::max(popup.min_width, popup_width);
  // The picker's window comes to the front every frame; its menus must lie
  // above it to take the pointer.
  const bool shown_open = show_popup(popup, [&] {
    ImGui::BringWindowToDisplayFront(ImGui::GetCurrentWindow());
    body();
  });
  ImGui::PopID();
  return shown_open;
}

bool compact_button(std::string_view text, WidgetId id) {
  WidgetMemory& memory = widget_memory(ImGui::GetCurrentContext());
  const UiTokens tokens = ui_tokens(memory);
  const KitFont font = semibold_font(11.0f);
  // Without a semibold face the current font is used, for measuring and drawing alike.
  ImFont* face = font.font ? font.font : ImGui::GetFont();
  const ImVec2 size = face->CalcTextSizeA(11.0f, FLT_MAX, 0, text.data(), text.data() + text.size());
  const ImVec2 at = ImGui::GetCursorScreenPos();
  // Text 40.3 wide gives a button of 41 + 12 = 53, about 6 on each side.
  const float width = std::ceil(size.x) + 12.0f;
  ImGui::Dummy({width, 24.0f});
  const Rect r{at.x, at.y, at.x + width, at.y + 24.0f};
  const ItemResponse response = sense_area(r, id);
  describe_button(memory, response, text);
  const ButtonLook look = button_look(tokens, false, true, response.hovered);
  ImDrawList* dl = ImGui::GetWindowDrawList();
  if (look.fill) dl->AddRectFilled({r.min_x, r.min_y}, {r.max_x, r.max_y}, *look.fill, 5.0f);
  if (look.outline) dl->AddRect({r.min_x, r.min_y}, {r.max_x, r.max_y}, *look.outline, 5.0f);
  // Rounding down puts the text on whole coordinates after centring it.
  dl->AddText(face_for_size(face, 11.0f), 11.0f,
              {std::floor(at.x + (width - size.x) / 2), std::floor(at.y + (24.0f - size.y) / 2)}, look.text,
              text.data(), text.data() + text.size());
  return response.clicked;
}

}  // namespace sketvane::ui
