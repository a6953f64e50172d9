/*
 * Draws four samples one below another: a button with its tooltip, a menu, a reorder list and a
 * focus ring. Each sample starts at the layout cursor and must leave it under what it drew,
 * because draw_gallery_section_b adds just a gap between them. The menu and the list paint at
 * absolute positions, so they move the cursor themselves and submit an empty item to claim their
 * space. Colours come from tokens read once per call.
 */
#include "ui/widgets/gallery_section_b.hpp"

#include <imgui.h>

#include <array>
#include <string_view>

#include "ui/a11y/focus_imgui.hpp"
#include "ui/a11y/focus_regions.hpp"
#include "ui/theme.hpp"
#include "ui/ui_motion.hpp"
#include "ui/widgets/menu_item.hpp"
#include "ui/widgets/reorder.hpp"

namespace sketvane::ui {

namespace {

constexpr float kGap = 12.0f;

// Refers to the item submitted last, so call it before submitting another.
Rect item_rect() {
  const ImVec2 a = ImGui::GetItemRectMin(), b = ImGui::GetItemRectMax();
  return {a.x, a.y, b.x, b.y};
}

// A button with its tooltip held open beside it, as hovering shows it.
void tooltip_sample(WidgetMemory& memory) {
  constexpr std::string_view kText = "Duplicate  Ctrl+D";
  const bool clicked = ImGui::Button("Duplicate");
  ItemResponse response = last_item_response(clicked);
  describe_button(memory, response, kText);
  // Affects the next window begun, so it must stand directly before the tooltip is shown.
  ImGui::SetNextWindowPos({response.rect.max_x + 8, response.rect.min_y});
  show_tooltip_now(kText);
}

void menu_sample(const UiTokens& tokens, float width) {
  const ImVec2 at = ImGui::GetCursorScreenPos();
  constexpr float kPad = 4.0f;
  // The 4 is the number of entries below and appears again in the child's height; adding an entry
  // means changing both.
  constexpr float kHeight = 4 * kMenuItemHeight + 2 * kPad;
  ImDrawList* list = ImGui::GetWindowDrawList();
  // Painted before the child window, which has no background of its own and lets this panel show
  // through.
  list->AddRectFilled(at, {at.x + width, at.y + kHeight}, tokens.bg_popup, 8.0f);
  list->AddRect(at, {at.x + width, at.y + kHeight}, tokens.border, 8.0f);
  ImGui::SetCursorScreenPos({at.x + kPad, at.y + kPad});
  ImGui::BeginGroup();
  // With the usual spacing between items the four entries would be taller than the child.
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, {0.0f, 0.0f});
  ImGui::PushItemWidth(width - 2 * kPad);
  ImGui::BeginChild("gallery_menu", {width - 2 * kPad, 4 * kMenuItemHeight}, false, ImGuiWindowFlags_NoBackground);
  menu_item("Copy", "Ctrl+C");
  menu_item("Paste here");
  check_menu_item(true, "Show grid");
  check_menu_item(false, "Snap to pixels");
  ImGui::EndChild();
  ImGui::PopItemWidth();
  ImGui::PopStyleVar();
  ImGui::EndGroup();
  ImGui::SetCursorScreenPos({at.x, at.y + kHeight});
  // Moving the cursor does not by itself extend the enclosing group; this empty item does.
  ImGui::Dummy({width, 0.0f});
}

// The rows are constants, so the result of the drop is discarded and the order stays as listed.
void reorder_sample(const UiTokens& tokens, float width) {
  static constexpr std::array<std::string_view, 3> kRows = {"Brand/Primary", "Brand/Secondary", "Surface"};
  ReorderList list = begin_reorder_list(widget_id("gallery_reorder"), false);
  ImDrawList* draw = ImGui::GetWindowDrawList();
  for (std::size_t i = 0; i < kRows.size(); ++i) {
    const ImVec2 at = ImGui::GetCursorScreenPos();
    const Rect row{at.x, at.y, at.x + width, at.y + 28};
    // Stops one point short of the row's end, leaving a thin line between neighbours, while the
    // full row is used for reordering.
    draw->AddRectFilled({row.min_x, row.min_y}, {row.max_x, row.max_y - 1}, i % 2 ? tokens.bg_hover : tokens.bg_panel);
    draw->AddText({row.min_x + kGripWidth + 6, row.min_y + 7}, tokens.text, kRows[i].data(),
                  kRows[i].data() + kRows[i].size());
    reorder_row(list, i, row, row, [&] { return style_ghost_label(kRows[i]); });
    ImGui::SetCursorScreenPos({at.x, row.max_y});
  }
  ImGui::Dummy({width, 0.0f});
  (void)reorder_drop(list);
}

void focus_ring_sample(const UiTokens& tokens) {
  ImGui::Button("Focused");
  // A default focus description stands in for real keyboard focus; if it yields no rectangle, the
  // button's own is used.
  stroke_focus_ring(ImGui::GetWindowDrawList(), focus_ring_rect(A11yFocusInfo{}, item_rect()).value_or(item_rect()),
                    tokens.focus);
}

}  // namespace

void draw_gallery_section_b(float width) {
  WidgetMemory& memory = widget_memory(ImGui::GetCurrentContext());
  const UiTokens tokens = ui_tokens(memory);
  // Keeps the samples' widget names from clashing with equal names elsewhere in the same window.
  ImGui::PushID("gallery_section_b");
  tooltip_sample(memory);
  ImGui::Dummy({0.0f, kGap});
  menu_sample(tokens, width);
  ImGui::Dummy({0.0f, kGap});
  reorder_sample(tokens, width);
  ImGui::Dummy({0.0f, kGap});
  focus_ring_sample(tokens);
  ImGui::PopID();
}

}  // namespace sketvane::ui
