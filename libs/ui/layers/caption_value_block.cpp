#include "ui/layers/caption_value_block.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>

#include "ui/text_faces.hpp"

namespace sketvane::ui {

std::string caption_value_text(std::string_view value, float width, const WidthOf& measure) {
  return fit_label(value, width, measure);
}

void caption_value_block(float width, std::string_view caption, Rgba colour, std::string_view value) {
  ImGuiWindow* window = ImGui::GetCurrentWindow();
  ImGui::BeginGroup();
  const ImVec2 start = ImGui::GetCursorScreenPos();
  // The block is at most `width` wide: what reaches past it is clipped.
  const float right = start.x + std::max(width, 0.0f);
  ImGui::PushClipRect({start.x, -FLT_MAX}, {right, FLT_MAX}, true);
  (void)small_label(caption, colour);
  const std::string shown = caption_value_text(value, width, [](std::string_view t) {
    ImFont* face = face_for_size(ImGui::GetFont(), 11.0f);
    return face->CalcTextSizeA(11.0f, FLT_MAX, 0.0f, t.data(), t.data() + t.size()).x;
  });
  {
    const ScopedTextSize size(kCaptionValueTextSize);
    ImGui::TextUnformatted(shown.data(), shown.data() + shown.size());
  }
  ImGui::PopClipRect();
  // Exactly `width` wide (no wider than nothing for a width of 0 or less),
  // without adding a line.
  window->DC.CursorMaxPos.x = right;
  ImGui::EndGroup();
}

}  // namespace sketvane::ui
