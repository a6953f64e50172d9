#include "ui/right/panel_rows.hpp"

#include <imgui_internal.h>

#include <string>

#include "ui/a11y/a11y_state.hpp"
#include "ui/a11y/describe.hpp"
#include "ui/text_faces.hpp"
#include "ui/theme.hpp"
#include "ui/translate.hpp"
#include "ui/ui_fonts.hpp"
#include "ui/widget_memory.hpp"

namespace sketvane::ui::right {

// `x_` is computed from `start_`, which works because `start_` is declared first in the class.
PropertyRow::PropertyRow(float height, float inset_top)
    : start_(ImGui::GetCursorScreenPos()),
      width_(ImGui::GetContentRegionAvail().x),
      x_(start_.x + 16.0f),
      height_(height),
      inset_top_(inset_top) {}

// Goes back to the start and reserves the whole row, so the layout moves on by `height_` whatever
// the widgets inside did to the cursor.
PropertyRow::~PropertyRow() {
  ImGui::SetCursorScreenPos(start_);
  ImGui::Dummy({width_, height_});
}

// In a panel 248 wide a standard field is (248 - 72) / 2 = 88, so two of them start at 16 and 16 +
// 88 + 8 = 112.
void PropertyRow::next(float width) {
  ImGui::SetCursorScreenPos({x_, start_.y + inset_top_});
  x_ += width + 8.0f;
}

void vertical_space(float points) { ImGui::Dummy({ImGui::GetContentRegionAvail().x, points}); }

// Keeps a view of the tip, whose text must outlive the area. The vertex count marks where the
// area's own drawing begins, so earlier widgets keep their strength.
DisabledArea::DisabledArea(bool disabled, std::string_view tip)
    : disabled_(disabled), tip_(tip), top_(ImGui::GetCursorScreenPos()) {
  if (!disabled_) return;
  ImGui::BeginDisabled();
  draw_list_ = ImGui::GetWindowDrawList();
  first_vertex_ = draw_list_->VtxBuffer.Size;
}

// Changes the alpha byte and leaves the colour bits: 255 at 0.4 becomes 102. The product is not
// clamped, so the factor must stay within 0..1.
void fade_vertices(ImDrawList& list, int first, float factor) {
  for (int i = std::max(first, 0); i < list.VtxBuffer.Size; ++i) {
    ImU32& c = list.VtxBuffer[i].col;
    const auto alpha = static_cast<ImU32>(static_cast<float>((c >> IM_COL32_A_SHIFT) & 0xFF) * factor + 0.5f);
    c = (c & ~IM_COL32_A_MASK) | (alpha << IM_COL32_A_SHIFT);
  }
}

Rect DisabledArea::rect() const {
  const float right = top_.x + ImGui::GetContentRegionAvail().x;
  return {top_.x, top_.y, right, ImGui::GetCursorScreenPos().y};
}

// The fade comes last because the vertices must exist first. `first_vertex_` counts within one
// draw list, so nothing is faded if the current list is another.
DisabledArea::~DisabledArea() {
  if (!disabled_) return;
  ImGui::EndDisabled();
  // The same 40 % strength as a disabled button.
  if (draw_list_ == ImGui::GetWindowDrawList()) fade_vertices(*draw_list_, first_vertex_, 0.4f);
  // Tested against the rectangle, since disabled widgets do not report hover by default; an area
  // without height shows no tip.
  const Rect r = rect();
  if (r.max_y > r.min_y && ImGui::IsWindowHovered(ImGuiHoveredFlags_AllowWhenBlockedByActiveItem) &&
      ImGui::IsMouseHoveringRect({r.min_x, r.min_y}, {r.max_x, r.max_y})) {
    show_tooltip(tr(tip_));
  }
}

void describe_unavailable(WidgetMemory& memory, const ItemResponse& response, std::string_view label) {
  A11yNode node = a11y_node_for(response, A11yRole::Button, label);
  node.disabled = true;
  node.description = std::string(tr(kNotAvailableYet));
  a11y_publish(memory, std::move(node));
  if (response.hovered) show_tooltip(tr(kNotAvailableYet));
}

void unavailable_section(std::string_view title) {
  WidgetMemory& memory = widget_memory(ImGui::GetCurrentContext());
  const UiTokens tokens = ui_tokens(memory);
  const ImVec2 at = ImGui::GetCursorScreenPos();
  const float width = ImGui::GetContentRegionAvail().x;
  ImGui::Dummy({width, 40.0f});
  const Rect r{at.x, at.y, at.x + width, at.y + 40.0f};
  const std::string_view shown = tr(title);
  ImFont* font = semibold_font();
  if (!font) font = ImGui::GetFont();
  // The measured height centres the title in the 40-point header: a text 11 high starts at 20 -
  // 5.5 = 14.5, then is floored to a whole pixel.
  const ImVec2 size = font->CalcTextSizeA(11.0f, FLT_MAX, 0.0f, shown.data(), shown.data() + shown.size());
  ImGui::GetWindowDrawList()->AddText(face_for_size(font, 11.0f), 11.0f,
                                      {IM_FLOOR(r.min_x + 16.0f), IM_FLOOR(at.y + 20.0f - size.y / 2)},
                                      tokens.text_tertiary, shown.data(), shown.data() + shown.size());
  A11yNode node;
  // Built from the untranslated title, so the id does not change with the language.
  node.id = widget_id("unavailable_section", title);
  node.role = A11yRole::Heading;
  node.bounds = r;
  node.label = std::string(shown);
  node.description = std::string(tr(kNotAvailableYet));
  node.disabled = true;
  a11y_publish(memory, std::move(node));
  if (ImGui::IsWindowHovered() && ImGui::IsMouseHoveringRect({r.min_x, r.min_y}, {r.max_x, r.max_y})) {
    show_tooltip(tr(kNotAvailableYet));
  }
}

}  // namespace sketvane::ui::right
