/*
 * Paints a board of fixed size that shows several shared panel widgets with sample values. A child
 * area on the left holds the menus and caption blocks, and the compare view and an option list
 * stand to its right. Positions are counted from the cursor at entry, and what the widgets return
 * or choose is not used.
 */
#include "ui/right/shared_rows_gallery.hpp"

#include <imgui.h>

#include <optional>

#include "engine/json/plugin_manifest.hpp"
#include "ui/layers/caption_value_block.hpp"
#include "ui/layers/recent_sort_menu.hpp"
#include "ui/layout_panel/compare_view.hpp"
#include "ui/right/choice_lists.hpp"
#include "ui/theme.hpp"
#include "ui/widget_memory.hpp"

namespace sketvane::ui::right {

void draw_shared_rows_gallery() {
  WidgetMemory& memory = widget_memory(ImGui::GetCurrentContext());
  const UiTokens tokens = ui_tokens(memory);
  const ImVec2 origin = ImGui::GetCursorScreenPos();
  // The background goes into the draw list first, so what this window paints later lies on top.
  ImGui::GetWindowDrawList()->AddRectFilled(
      origin, {origin.x + kSharedRowsGalleryWidth, origin.y + kSharedRowsGalleryHeight}, tokens.bg_panel);
  // With no vertical spacing, the gaps in the left column come from the Dummy calls. The matching
  // pop is near the end of the function.
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, {8.0f, 0.0f});

  // The left column is an area of its own: menu entries take the width
  // they are given.
  ImGui::SetCursorScreenPos({origin.x + 8, origin.y + 4});
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, {0.0f, 0.0f});
  ImGui::BeginChild("shared_rows_left", {256, kSharedRowsGalleryHeight - 8}, false,
                    ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_NoScrollbar);
  // Receives the menu's choice and is then dropped, so a pick changes nothing here.
  std::optional<RecentSortChoice> sort;
  recent_sort_menu(tokens, false, RecentSortKey::LastModified, true, sort);
  ImGui::Dummy({0, 8});
  caption_value_block(240, "Invite link", tokens.text_secondary, "https://sketvane.test/j/4f2a");
  ImGui::Dummy({0, 4});
  caption_value_block(140, "WebSocket URL", tokens.text_secondary, "ws://192.168.1.20:7788/session/4f2a");
  ImGui::Dummy({0, 8});
  color_format_menu(memory, widget_id("gallery_color_format"));
  ImGui::EndChild();
  ImGui::PopStyleVar();

  // Set anew on every call, so the compare view is handed 0.4 each time.
  float split = 0.4f;
  const CompareSide before{.texture = 0, .min_x = 0, .min_y = 0, .max_x = 100, .max_y = 60, .caption = "Before"};
  const CompareSide now{.texture = 0, .min_x = 0, .min_y = 0, .max_x = 200, .max_y = 60, .caption = "Now"};
  compare_view({.background = tokens.bg_sunken, .caption = tokens.text_secondary},
               {origin.x + 280, origin.y + 8, origin.x + 592, origin.y + 188}, before, now, true, split);

  // 12 points below the compare view, which ends at 188.
  ImGui::SetCursorScreenPos({origin.x + 288, origin.y + 200});
  ImGui::BeginGroup();
  const engine::Param alignment{.name = "align", .label = "Align", .type = engine::ParamType::List,
                                .default_value = {}, .options = {"Left", "Centre", "Right"}, .min = {}, .max = {}};
  (void)list_param_options(alignment, std::string_view("Centre"));
  ImGui::EndGroup();

  ImGui::PopStyleVar();
  // Goes back to the start and reserves the full board, so the layout around it sees one item of
  // that size wherever the widgets above left the cursor.
  ImGui::SetCursorScreenPos(origin);
  ImGui::Dummy({kSharedRowsGalleryWidth, kSharedRowsGalleryHeight});
}

}  // namespace sketvane::ui::right
