/*
 * Draws the selected home page inside a margin by narrowing the current window's content and work
 * rectangles while the page runs, then putting them back. A group measures what the page drew, and
 * one dummy item from the frame's start claims that extent plus the margins, so scrolling covers
 * them.
 */
#include "ui/right/home_content_frame.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>

namespace sketvane::ui {

void home_content(std::uint8_t section, const HomePages& pages) {
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, {20.0f, 0.0f});
  const std::function<void()>& page = section == kHomeSectionTemplates ? pages.templates : pages.home;
  if (page) page();
  ImGui::PopStyleVar();
}

void home_content_frame(std::uint8_t section, const HomePages& pages) {
  ImGuiWindow* window = ImGui::GetCurrentWindow();
  const ImVec2 start = ImGui::GetCursorScreenPos();
  // The inner region: the space available here less the inset.
  const float right_edge = window->ContentRegionRect.Max.x;
  const float work_right = window->WorkRect.Max.x;
  window->ContentRegionRect.Max.x = right_edge - kHomeInsetX;
  window->WorkRect.Max.x = work_right - kHomeInsetX;
  ImGui::SetCursorScreenPos({start.x + kHomeInsetX, start.y + kHomeInsetY});
  ImGui::BeginGroup();
  home_content(section, pages);
  ImGui::EndGroup();
  const ImVec2 page_min = ImGui::GetItemRectMin(), page_max = ImGui::GetItemRectMax();
  window->ContentRegionRect.Max.x = right_edge;
  window->WorkRect.Max.x = work_right;
  // One item over the page and its inset; its response is not used.
  ImGui::SetCursorScreenPos(start);
  // The left inset is already inside the difference, so only the right one is added: from x = 10,
  // a page spanning 50 to 270 gives 270 - 10 + 40 = 300.
  const float width = std::max(page_max.x, page_min.x) - start.x + kHomeInsetX;
  const float height = std::max(page_max.y, page_min.y) - start.y + kHomeInsetY;
  ImGui::Dummy({width, height});
}

Rect home_online_rect(const Rect& content) {
  return {content.min_x + kHomeInsetX, content.min_y + kHomeInsetY, content.max_x - kHomeInsetX,
          content.max_y - kHomeInsetY};
}

}  // namespace sketvane::ui
