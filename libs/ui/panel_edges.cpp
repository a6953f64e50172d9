/*
 * Turns drags on panel borders into new panel widths. For each edge it lays an invisible button
 * over the border in a small ImGui window, and shows a resize cursor and a line while that button
 * is hovered or held. The grab offset taken on the press is kept in widget memory under the edge's
 * id, so a drag carries on from frame to frame. Changed widths are clamped before they reach the
 * caller's arrays.
 */
#include "ui/panel_edges.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>

#include "ui/theme.hpp"
#include "ui/widget_memory.hpp"

namespace sketvane::ui {

namespace {

constexpr std::size_t kEdgeColour = 14;
constexpr float kEdgeLineWidth = 2.0f;

// The latest pointer position, else where the press happened.
float pointer_x() {
  const ImGuiIO& io = ImGui::GetIO();
  return ImGui::IsMousePosValid(&io.MousePos) ? io.MousePos.x : io.MouseClickedPos[0].x;
}

}  // namespace

float clamp_panel_width(float width, bool left) {
  // NaN and infinity become 240, which lies within both ranges: 200 to 480 on the left, 240 to 480
  // on the right.
  return std::clamp(std::isfinite(width) ? width : 240.0f, left ? 200.0f : 240.0f, 480.0f);
}

void panel_edges(const Rect& region, std::span<const PanelEdge> edges, std::array<float, 2>& widths,
                 bool main_window, std::array<float, 2>& pref_widths, bool& dirty) {
  WidgetMemory& memory = widget_memory(ImGui::GetCurrentContext());
  const Rgba colour = token_colour(ui_tokens(memory), kEdgeColour);
  const float height = region.max_y - region.min_y;
  // Written as a negation so that a NaN height returns here too.
  if (!(height > 0)) return;
  for (const PanelEdge& edge : edges) {
    const WidgetId id = widget_id("panel_edge", edge.name);
    // A window of its own per edge, so that the edge wins the pointer over
    // the panels and the canvas beneath it.
    const std::string window = "##panel_edge_" + edge.name;
    ImGui::SetNextWindowPos(ImVec2(edge.x - kPanelEdgeGrabRadius, region.min_y));
    ImGui::SetNextWindowSize(ImVec2(2 * kPanelEdgeGrabRadius, height));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowMinSize, ImVec2(1, 1));
    ImGui::Begin(window.c_str(), nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground |
                     ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoFocusOnAppearing |
                     ImGuiWindowFlags_NoBringToFrontOnFocus | ImGuiWindowFlags_NoNav |
                     ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoScrollWithMouse);
    ImGui::PopStyleVar(3);
    // A window that never comes forward on a click starts at the back;
    // put it over the panels once, where dialogs opened later still cover it.
    if (ImGui::IsWindowAppearing()) ImGui::BringWindowToDisplayFront(ImGui::GetCurrentWindow());
    ImGui::SetCursorScreenPos(ImVec2(edge.x - kPanelEdgeGrabRadius, region.min_y));
    ImGui::InvisibleButton(edge.name.c_str(), ImVec2(2 * kPanelEdgeGrabRadius, height));
    const bool dragged = ImGui::IsItemActive();
    if (ImGui::IsItemHovered() || dragged) {
      ImGui::SetMouseCursor(ImGuiMouseCursor_ResizeEW);
      ImGui::GetWindowDrawList()->AddLine(ImVec2(edge.x, region.min_y), ImVec2(edge.x, region.max_y), colour,
                                          kEdgeLineWidth);
    }
    // Must run before the drag below, which already reads the offset in the frame of the press.
    if (ImGui::IsItemActivated()) memory.store<float>(id, pointer_x() - edge.x);
    if (dragged) {
      const float offset = memory.get<float>(id).value_or(0.0f);
      // With direction 1, edge and width at 240 and a press at 243, the offset is 3; moving to 263
      // gives 240 + (263 - 3 - 240) = 260.
      const float width = edge.width + edge.direction * (pointer_x() - offset - edge.x);
      if (width != edge.width) {
        const bool left = edge.name == "left";
        // Any name other than "left" resizes the right panel. The side not dragged is clamped as
        // well.
        const float l = clamp_panel_width(left ? width : widths[0], true);
        const float r = clamp_panel_width(left ? widths[1] : width, false);
        widths = {l, r};
        if (main_window) pref_widths = {l, r};
        dirty = true;
      }
    }
    ImGui::End();
  }
}

}  // namespace sketvane::ui
