/*
 * Covers the main viewport with one undecorated ImGui window, paints a background on it and lays
 * the icons out row by row in fixed cells, with the name under each. icon_gallery_columns sets the
 * row length from the window's width, and paint_icon gets the display's pixel density so that
 * strokes land on whole pixels.
 */
#include "ui/icon_gallery.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>

#include "ui/icons.hpp"
#include "ui/text_faces.hpp"

namespace sketvane::ui {

namespace {

constexpr float kCellWidth = 118.0f;
constexpr float kCellHeight = 70.0f;
constexpr float kMargin = 10.0f;
constexpr float kNameSize = 10.0f;

// Each icon at four sizes side by side: left edge offset and side.
constexpr float kSizes[4][2] = {{0, 12}, {16, 16}, {40, 24}, {72, 32}};

float pixels_per_point() {
  const float s = ImGui::GetIO().DisplayFramebufferScale.x;
  // fit_icon divides by this value, so a scale of zero counts as 1.
  return s > 0 ? s : 1.0f;
}

}  // namespace

int icon_gallery_columns(float width) {
  const float n = std::floor((width - 2 * kMargin) / kCellWidth);
  // A width of 1200 gives (1200 - 20) / 118 = 10 columns. NaN or a narrow window gives 1, so the
  // division by `columns` below never meets zero.
  if (!std::isfinite(n) || n < 1) return 1;
  return static_cast<int>(std::min(n, static_cast<float>(kIconCount)));
}

void icon_gallery(const UiTokens& tokens) {
  const ImGuiViewport* viewport = ImGui::GetMainViewport();
  ImGui::SetNextWindowPos(viewport->Pos);
  ImGui::SetNextWindowSize(viewport->Size);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
  constexpr ImGuiWindowFlags kFlags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                                      ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoBackground |
                                      ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_NoNav;
  ImGui::Begin("icon_gallery", nullptr, kFlags);
  ImGui::PopStyleVar(2);
  // Repeated in each frame, so a window opened later does not stay above the sheet.
  ImGui::BringWindowToDisplayFront(ImGui::GetCurrentWindow());

  ImDrawList* list = ImGui::GetWindowDrawList();
  const ImVec2 origin = ImGui::GetWindowPos();
  const ImVec2 size = ImGui::GetWindowSize();
  list->AddRectFilled(origin, ImVec2(origin.x + size.x, origin.y + size.y), tokens.bg_panel);

  const int columns = icon_gallery_columns(ImGui::GetContentRegionAvail().x);
  const float ppp = pixels_per_point();
  for (std::size_t i = 0; i < kIconCount; ++i) {
    const auto icon = static_cast<Icon>(i);
    const float x = origin.x + kCellWidth * static_cast<float>(static_cast<int>(i) % columns) + kMargin;
    const float y = origin.y + kCellHeight * static_cast<float>(static_cast<int>(i) / columns) + kMargin;
    for (const auto& [dx, side] : kSizes) paint_icon(list, {x + dx, y, x + dx + side, y + side}, icon, tokens.icon, ppp);
    const std::string_view name = icon_name(icon);
    // The name starts 8 points below the largest icon. The end pointer is passed because a
    // string_view need not end in a null.
    list->AddText(face_for_size(ImGui::GetFont(), kNameSize), kNameSize, ImVec2(x, y + 40), tokens.text,
                  name.data(), name.data() + name.size());
  }
  ImGui::End();
}

}  // namespace sketvane::ui
