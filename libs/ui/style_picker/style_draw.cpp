/*
 * Measures, shortens and paints text and icons with Dear ImGui, and senses the picker's buttons.
 * Colours come from the tokens in the current context's widget memory, and the button and section
 * label draw into the current window, so both need a frame with a window begun. Text goes to ImGui
 * as begin and end pointers, so a view needs no terminating zero.
 */
#include <imgui_internal.h>

#include <algorithm>
#include <string>

#include "ui/a11y/a11y_state.hpp"
#include "ui/style_picker/style_draw_p.hpp"
#include "ui/text_faces.hpp"
#include "ui/widget_memory.hpp"
#include "ui/widgets/buttons.hpp"
#include "ui/widgets/labels.hpp"

namespace sketvane::ui::style_draw {

float text_width(std::string_view text, float size, ImFont* face) {
  if (!face) face = ImGui::GetFont();
  return face->CalcTextSizeA(size, FLT_MAX, 0.0f, text.data(), text.data() + text.size()).x;
}

void text_at(ImDrawList* dl, float x, float cy, Rgba colour, std::string_view text, float size, const Rect* clip,
             ImFont* face) {
  if (!face) face = ImGui::GetFont();
  const ImVec2 s = face->CalcTextSizeA(size, FLT_MAX, 0.0f, text.data(), text.data() + text.size());
  const ImVec4 c = clip ? ImVec4(clip->min_x, clip->min_y, clip->max_x, clip->max_y) : ImVec4();
  // Adding 0.5 and flooring puts the text on whole coordinates: cy 20 with a height of 13 gives y
  // 14.
  dl->AddText(face_for_size(face, size), size, ImVec2(IM_FLOOR(x + 0.5f), IM_FLOOR(cy - s.y * 0.5f + 0.5f)),
              colour, text.data(), text.data() + text.size(), 0.0f, clip ? &c : nullptr);
}

std::string elide(std::string_view text, float width, float size, ImFont* face) {
  // Pass the size and face that text_at will get, or the shortened text may not fit.
  return fit_label(text, width, [&](std::string_view t) { return text_width(t, size, face); });
}

void icon_in(ImDrawList* dl, const Rect& square, Icon icon, Rgba colour) {
  paint_icon(dl, square, icon, colour, ImGui::GetIO().DisplayFramebufferScale.x);
}

ItemResponse picker_icon_button(const Rect& square, Icon icon, std::string_view tooltip) {
  WidgetMemory& memory = widget_memory(ImGui::GetCurrentContext());
  const UiTokens tokens = ui_tokens(memory);
  // The id is made from the tooltip, not the square, so the tooltip has to tell buttons apart.
  const ItemResponse r = sense_area(square, widget_id("style_picker_btn", tooltip));
  ImDrawList* dl = ImGui::GetWindowDrawList();
  // Drawn before the icon, which would otherwise lie under the fill.
  if (r.hovered) dl->AddRectFilled({square.min_x, square.min_y}, {square.max_x, square.max_y}, tokens.menu_hover, 5.0f);
  icon_in(dl, {square.min_x + 5, square.min_y + 5, square.max_x - 5, square.max_y - 5}, icon, tokens.menu_text);
  hover_text_with_shortcut(memory, r, tooltip);
  return r;
}

void style_section_label(std::string_view text) {
  const UiTokens tokens = ui_tokens(widget_memory(ImGui::GetCurrentContext()));
  // Read before Dummy, which moves the cursor on. The text wraps at w, so the row grows beyond 14
  // when it needs several lines.
  const ImVec2 at = ImGui::GetCursorScreenPos();
  const float w = ImGui::GetContentRegionAvail().x;
  const ImVec2 s = ImGui::GetFont()->CalcTextSizeA(10.0f, FLT_MAX, w, text.data(), text.data() + text.size());
  ImGui::Dummy(ImVec2(w, std::max(s.y, 14.0f)));
  ImGui::GetWindowDrawList()->AddText(face_for_size(ImGui::GetFont(), 10.0f), 10.0f, at,
                                      tokens.menu_text_secondary, text.data(), text.data() + text.size(), w);
}

bool pointer_in(const Rect& r) {
  const ImVec2 m = ImGui::GetIO().MousePos;
  return ImGui::IsMousePosValid(&m) && r.contains(m.x, m.y);
}

bool activated(const ItemResponse& r) { return r.clicked; }

}  // namespace sketvane::ui::style_draw
