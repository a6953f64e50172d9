#include "ui/widgets/banner.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <string>

#include "ui/theme.hpp"
#include "ui/ui_fonts.hpp"
#include "ui/widget_memory.hpp"
#include "ui/widgets/kit_draw_p.hpp"

namespace sketvane::ui {

namespace {

constexpr float kItemHeight = 24.0f;

}  // namespace

Point banner_anchor(const Rect& canvas) { return {(canvas.min_x + canvas.max_x) / 2, canvas.min_y + 12.0f}; }

bool begin_banner(std::string_view id, const Rect& canvas) {
  const UiTokens tokens = ui_tokens(widget_memory(ImGui::GetCurrentContext()));
  const Point at = banner_anchor(canvas);
  ImGui::SetNextWindowPos(ImVec2(at.x, at.y), ImGuiCond_Always, ImVec2(0.5f, 0.0f));
  // Margins 14 on the left, 8 on the other sides: the toolkit's padding
  // is the same on both sides, so the row starts 6 points further in.
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(8.0f, 8.0f));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 8.0f);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(8.0f, 0.0f));
  const std::string name = "##" + std::string(id);
  const bool shown =
      ImGui::Begin(name.c_str(), nullptr,
                   ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoMove |
                       ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoFocusOnAppearing |
                       ImGuiWindowFlags_NoNav | ImGuiWindowFlags_NoBackground);
  ImGuiWindow* window = ImGui::GetCurrentWindow();
  // Above the canvas picture and its overlays, every frame.
  ImGui::BringWindowToDisplayFront(window);
  ImDrawList* dl = ImGui::GetWindowDrawList();
  const ImVec2 min = window->Pos;
  const ImVec2 max(min.x + window->Size.x, min.y + window->Size.y);
  if (window->Size.x > 1.0f) {
    // Shadow 2 down, blurred over 12 points, under the fill and the border.
    dl->PushClipRect(ImVec2(min.x - 16, min.y - 16), ImVec2(max.x + 16, max.y + 20), false);
    const Rgba shadow = tokens.shadow;
    const float alpha = static_cast<float>((shadow >> 24) & 0xFF);
    for (int i = 6; i >= 1; --i) {
      const float grow = static_cast<float>(i);
      const auto a = static_cast<std::uint32_t>(alpha / 6.0f * (1.0f - grow / 7.0f));
      dl->AddRectFilled(ImVec2(min.x - grow, min.y + 2 - grow), ImVec2(max.x + grow, max.y + 2 + grow),
                        (shadow & 0x00FFFFFFu) | (a << 24), 8.0f + grow);
    }
    dl->PopClipRect();
    dl->AddRectFilled(min, max, token_colour(tokens, 1), 8.0f);
    dl->AddRect(ImVec2(min.x + 0.5f, min.y + 0.5f), ImVec2(max.x - 0.5f, max.y - 0.5f), token_colour(tokens, 3), 8.0f,
                0, 1.0f);
  }
  if (shown) {
    ImGui::Dummy(ImVec2(0.0f, kItemHeight));
    ImGui::SameLine(0, 6.0f);
  }
  return shown;
}

void end_banner() {
  ImGui::End();
  ImGui::PopStyleVar(4);
}

void banner_text(std::string_view text, float size, Rgba colour, bool semibold) {
  const KitFont font = semibold ? semibold_font(size) : KitFont{nullptr, size};
  const ImVec2 s = kit::text_size(text, size, font.font);
  const Rect r = kit::allocate(s.x, kItemHeight);
  kit::draw_text(ImGui::GetWindowDrawList(), r.min_x, kit::centre_y(r), kit::Anchor::LeftCentre, colour, text, size,
                 font.font);
  ImGui::SameLine();
}

}  // namespace sketvane::ui
