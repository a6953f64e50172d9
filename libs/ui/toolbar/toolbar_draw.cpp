/*
 * Paints rectangles, icons and text for the toolbar and the rail, and turns a rectangle into
 * something that can be pressed. The text helpers measure first, then place the text by its top
 * left corner. `sense` submits an invisible item and paints nothing; tooltips and descriptions
 * then ask about that last item, so they must follow it directly.
 */
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cfloat>

#include "ui/a11y/focus_imgui.hpp"
#include "ui/text_faces.hpp"
#include "ui/toolbar/toolbar_draw_p.hpp"
#include "ui/ui_motion.hpp"

namespace sketvane::ui {

namespace {

// A scale of 0 or less counts as 1, so icons are never painted at no size.
float pixels_per_point() {
  const float s = ImGui::GetIO().DisplayFramebufferScale.x;
  return s > 0 ? s : 1.0f;
}

// No width limit and no wrapping; the end is passed because a string_view need not end in a null.
ImVec2 text_size(std::string_view text, float size) {
  return ImGui::GetFont()->CalcTextSizeA(size, FLT_MAX, 0.0f, text.data(), text.data() + text.size());
}

void text_at(ImDrawList* dl, float x, float y, std::string_view text, float size, Rgba colour) {
  dl->AddText(face_for_size(ImGui::GetFont(), size), size, ImVec2(x, y), colour, text.data(),
              text.data() + text.size());
}

}  // namespace

void fill_rect(ImDrawList* dl, const Rect& r, Rgba colour, float radius) {
  dl->AddRectFilled(ImVec2(r.min_x, r.min_y), ImVec2(r.max_x, r.max_y), colour, radius);
}

void draw_icon_in(ImDrawList* dl, const Rect& r, Icon icon, Rgba colour) {
  paint_icon(dl, r, icon, colour, pixels_per_point());
}

float text_width(std::string_view text, float size) { return text_size(text, size).x; }

// `cy` is the middle of the line: text 12 high at 38 starts at 32.
void text_left(ImDrawList* dl, float x, float cy, std::string_view text, float size, Rgba colour) {
  text_at(dl, x, cy - text_size(text, size).y / 2, text, size, colour);
}

void text_right(ImDrawList* dl, float x, float cy, std::string_view text, float size, Rgba colour) {
  const ImVec2 s = text_size(text, size);
  text_at(dl, x - s.x, cy - s.y / 2, text, size, colour);
}

// Text wider than the rectangle spills evenly over both sides, and a rectangle of no height
// centres it on that line.
void text_centred(ImDrawList* dl, const Rect& r, std::string_view text, float size, Rgba colour) {
  const ImVec2 s = text_size(text, size);
  text_at(dl, (r.min_x + r.max_x - s.x) / 2, (r.min_y + r.max_y - s.y) / 2, text, size, colour);
}

void plain_tooltip(std::string_view text) {
  if (!ImGui::IsItemHovered() || text.empty()) return;
  if (!tooltip_due(widget_memory(ImGui::GetCurrentContext()), text)) return;
  ImGui::BeginTooltip();
  ImGui::TextUnformatted(text.data(), text.data() + text.size());
  ImGui::EndTooltip();
}

Sensed sense(const Rect& r, std::string_view salt, std::string_view key) {
  ImGui::PushID(salt.data(), salt.data() + salt.size());
  if (!key.empty()) ImGui::PushID(key.data(), key.data() + key.size());
  ImGui::SetCursorScreenPos(ImVec2(r.min_x, r.min_y));
  Sensed s;
  // The toolkit asserts on a button of zero size, so each side is at least 1.
  s.clicked = ImGui::InvisibleButton(
      "##b", ImVec2(std::max(r.max_x - r.min_x, 1.0f), std::max(r.max_y - r.min_y, 1.0f)));
  s.hovered = ImGui::IsItemHovered();
  s.focused = ImGui::IsItemFocused();
  s.id = ImGui::GetItemID();
  note_clickable_item();
  // Enter on the focused item counts as a click too; with a release in the same frame it is still
  // one click.
  if (!s.clicked && s.focused && enter_pressed()) s.clicked = true;
  if (!key.empty()) ImGui::PopID();
  ImGui::PopID();
  return s;
}

bool enter_pressed() {
  const int keys[] = {ImGui::GetKeyIndex(ImGuiKey_Enter), ImGui::GetKeyIndex(ImGuiKey_KeyPadEnter)};
  // An unmapped key has index -1 and is skipped; without repeat, holding Enter presses once.
  for (int k : keys)
    if (k >= 0 && ImGui::IsKeyPressed(k, false)) return true;
  return false;
}


}  // namespace sketvane::ui
