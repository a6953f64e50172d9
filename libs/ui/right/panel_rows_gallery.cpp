/*
 * Draws one sample of each small panel piece over a panel-coloured background, with colours from
 * the current theme's tokens. The choices and buttons ignore their clicks, as the picture is all
 * that matters. Whatever height the pieces take, the gallery ends by reserving its fixed size.
 */
#include "ui/right/panel_rows_gallery.hpp"

#include <imgui.h>

#include "ui/component_panel/component_menus.hpp"
#include "ui/right/small_widgets.hpp"
#include "ui/theme.hpp"
#include "ui/widget_memory.hpp"

namespace sketvane::ui::right {

void draw_panel_rows_gallery() {
  const UiTokens tokens = ui_tokens(widget_memory(ImGui::GetCurrentContext()));
  const ImVec2 origin = ImGui::GetCursorScreenPos();
  ImGui::GetWindowDrawList()->AddRectFilled(
      origin, {origin.x + kPanelRowsGalleryWidth, origin.y + kPanelRowsGalleryHeight}, tokens.bg_panel);
  // Removes the vertical gaps, so the pieces stack by their own heights; the pop must follow once
  // the group has ended.
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, {8.0f, 0.0f});
  ImGui::BeginGroup();
  menu_caption(tokens, "Sort by");
  (void)choice_row(tokens.bg_hover, tokens.text, "Selected layers");
  (void)choice_row(tokens.bg_hover, tokens.text, "Current page");
  const OutlineButtonColors colors{.outline = tokens.border, .text = tokens.text, .hover_fill = tokens.bg_hover};
  (void)outline_button_row(40, 8, colors, "Export page as PNG");
  (void)outline_button_row(56, 8, colors, "Export the 12 selected layers with all of their export settings into one folder");
  component_panel::menu_group_label("Preferred", tokens.text_secondary);
  component_panel::menu_group_label("All components", tokens.text_secondary);
  ImGui::EndGroup();
  ImGui::PopStyleVar();
  // Back to the origin before reserving, otherwise the fixed height would be added below the
  // pieces already laid out.
  ImGui::SetCursorScreenPos(origin);
  ImGui::Dummy({kPanelRowsGalleryWidth, kPanelRowsGalleryHeight});
}

}  // namespace sketvane::ui::right
