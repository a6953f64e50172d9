/*
 * Shared drawing pieces for the version panels, built on Dear ImGui's layout cursor and draw
 * lists. A row is first taken from the layout as a rectangle, and texts, hover tests and the
 * "More" button are then placed by that rectangle's coordinates. Measuring and drawing text are
 * separate calls, so a caller can work out a row's height before taking it.
 */
#include "ui/versions/panel_draw.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <string>

#include "ui/icons.hpp"
#include "ui/text_faces.hpp"
#include "ui/translate.hpp"
#include "ui/widget_memory.hpp"
#include "ui/widgets/buttons.hpp"
#include "ui/widgets/popup.hpp"

namespace sketvane::ui::versions_draw {

Rect take_row(float height) {
  const ImVec2 at = ImGui::GetCursorScreenPos();
  const float width = std::max(ImGui::GetContentRegionAvail().x, 1.0f);
  const ImRect bb(at, ImVec2(at.x + width, at.y + height));
  // Moves the cursor on but registers no item, so the caller can sense the rectangle under an id
  // of its own. The style's vertical item spacing still follows the row; rows touch only where
  // that is 0.
  ImGui::ItemSize(bb);
  return {bb.Min.x, bb.Min.y, bb.Max.x, bb.Max.y};
}

WidgetId row_id(std::string_view salt, std::string_view key) {
  ImGuiID seed = ImGui::GetID(salt.data(), salt.data() + salt.size());
  const ImGuiID id = ImHashData(key.data(), key.size(), seed);
  // Dear ImGui reads id 0 as "no item", so a hash that lands there becomes 1.
  return id == 0 ? 1 : id;
}

bool pointer_over(const Rect& r) {
  const ImVec2 m = ImGui::GetIO().MousePos;
  // The right and bottom edges are left out: with rows at 0 to 50 and 50 to 100, a pointer at y 50
  // is over the second alone.
  return ImGui::IsWindowHovered(ImGuiHoveredFlags_AllowWhenBlockedByActiveItem) && m.x >= r.min_x &&
         m.x < r.max_x && m.y >= r.min_y && m.y < r.max_y;
}

float text_width(std::string_view text, KitFont font) {
  ImFont* face = font.font ? font.font : ImGui::GetFont();
  return face->CalcTextSizeA(font.size, FLT_MAX, 0.0f, text.data(), text.data() + text.size()).x;
}

void text_at(ImDrawList* dl, float x, float cy, std::string_view text, KitFont font, Rgba colour,
             float clip_right) {
  ImFont* face = font.font ? font.font : ImGui::GetFont();
  const ImVec2 s = face->CalcTextSizeA(font.size, FLT_MAX, 0.0f, text.data(), text.data() + text.size());
  // The start is rounded to whole units below: centre 18 with text 11 high gives 12.5, drawn at
  // 13.
  const ImVec4 clip(x - 1.0f, cy - s.y, clip_right, cy + s.y);
  dl->AddText(face_for_size(face, font.size), font.size, ImVec2(IM_FLOOR(x + 0.5f), IM_FLOOR(cy - s.y / 2 + 0.5f)),
              colour, text.data(), text.data() + text.size(), 0.0f, &clip);
}

float wrapped_height(std::string_view text, float size, float wrap) {
  return ImGui::GetFont()->CalcTextSizeA(size, FLT_MAX, wrap, text.data(), text.data() + text.size()).y;
}

void wrapped_text(ImDrawList* dl, float x, float y, std::string_view text, float size, float wrap, Rgba colour) {
  ImFont* face = ImGui::GetFont();
  dl->AddText(face_for_size(face, size), size, ImVec2(IM_FLOOR(x + 0.5f), IM_FLOOR(y + 0.5f)), colour, text.data(),
              text.data() + text.size(), wrap);
}

void wrapped_block(std::string_view text, float left, float right, float top, float bottom, float size,
                   Rgba colour) {
  const float width = std::max(ImGui::GetContentRegionAvail().x, 1.0f);
  // Measuring and drawing must use the same size and wrap, or the text could outgrow its row. A
  // width of 240 with 16 at each side wraps at 208.
  const float wrap = std::max(width - left - right, 20.0f);
  const float h = wrapped_height(text, size, wrap);
  const Rect row = take_row(top + h + bottom);
  wrapped_text(ImGui::GetWindowDrawList(), row.min_x + left, row.min_y + top, text, size, wrap, colour);
}

MoreButton more_button(const Rect& row, float centre_y, WidgetId id, bool row_hovered, const UiTokens& tokens,
                       const std::function<void()>& menu_body) {
  const float cx = row.max_x - 22.0f, cy = row.min_y + centre_y;
  const Rect square{cx - 12.0f, cy - 12.0f, cx + 12.0f, cy + 12.0f};
  ItemResponse probe;
  probe.id = id;
  probe.rect = square;
  // The popup is looked up by id before anything is sensed, because the square must stay while its
  // menu is open, even after the pointer has left the row. When neither holds, the early return
  // senses nothing, so a hidden button takes no clicks.
  const bool open = is_popup_open(probe);
  MoreButton out{.menu_open = open};
  if (!row_hovered && !open) return out;
  const ItemResponse response = sense_area(square, id);
  describe_button(widget_memory(ImGui::GetCurrentContext()), response, tr("More"));
  if (response.hovered) show_tooltip(tr("More"));
  ImDrawList* dl = ImGui::GetWindowDrawList();
  if (response.hovered || open) {
    dl->AddRectFilled(ImVec2(square.min_x, square.min_y), ImVec2(square.max_x, square.max_y), token_colour(tokens, 11),
                      5.0f);
  }
  paint_icon(dl, {square.min_x + 5, square.min_y + 5, square.max_x - 5, square.max_y - 5}, Icon::Dots,
             token_colour(tokens, 8), ImGui::GetIO().DisplayFramebufferScale.x);
  out.hovered = response.hovered;
  out.menu_open = show_popup(popup_below(response), menu_body);
  return out;
}

}  // namespace sketvane::ui::versions_draw
