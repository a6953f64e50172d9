/*
 * Keeps one optional notice alive for its time and draws it centred near the bottom of a screen
 * rectangle. Each frame `notice_area` first calls `advance_notice`, which stamps a new notice or
 * empties an expired one; the repaint request, the drawing and the accessibility node follow only
 * while time is left. The caller owns the optional, which carries the text, state and start time
 * from frame to frame.
 */
#include "ui/notices.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>

#include "ui/a11y/a11y_state.hpp"
#include "ui/present/present_requests.hpp"
#include "ui/theme.hpp"
#include "ui/widget_memory.hpp"

namespace sketvane::ui {

std::optional<double> advance_notice(std::optional<Notice>& notice, double now) {
  if (!notice) return std::nullopt;
  if (notice->state == Notice::State::New) {
    notice->state = Notice::State::Shown;
    notice->shown_at = now;
  }
  // A notice first shown at 10.0 has 0.5 left at 12.5 and is dropped at 13.0, since exactly zero
  // counts as over.
  const double left = notice->shown_at + kNoticeSeconds - now;
  // A clock that is not a number never lets a notice run out: drop it.
  if (!(left > 0)) {
    notice.reset();
    return std::nullopt;
  }
  return left;
}

void notice_area(std::optional<Notice>& notice, double now, float screen_x, float screen_y, float screen_w,
                 float screen_h, const std::function<void(double seconds)>& request_repaint) {
  const std::optional<double> left = advance_notice(notice, now);
  if (!left) return;
  // Comes before the context check, so the repaint that ends the notice is asked for even when
  // nothing can be drawn.
  if (request_repaint && std::isfinite(*left)) request_repaint(*left);

  ImGuiContext* ctx = ImGui::GetCurrentContext();
  if (!ctx) return;
  // The pivot makes this point the window's bottom centre, so longer text grows upwards and the
  // gap below stays the same.
  ImGui::SetNextWindowPos(ImVec2(screen_x + screen_w / 2, screen_y + screen_h - kNoticeLift), ImGuiCond_Always,
                          ImVec2(0.5f, 1.0f));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(kNoticeMarginX, kNoticeMarginY));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, kNoticeRounding);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowMinSize, ImVec2(1, 1));
  ImGui::PushStyleColor(ImGuiCol_WindowBg, ImGui::ColorConvertU32ToFloat4(hex(0x1E1E1E)));
  const ImGuiWindowFlags flags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_AlwaysAutoResize |
                                 ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoFocusOnAppearing |
                                 ImGuiWindowFlags_NoNav | ImGuiWindowFlags_NoInputs | ImGuiWindowFlags_NoMove;
  if (ImGui::Begin("##toast", nullptr, flags)) {
    ImGui::BringWindowToDisplayFront(ImGui::GetCurrentWindow());
    toast_text(notice->text, Rect{screen_x, screen_y, screen_x + screen_w, screen_y + screen_h});
    // Published so that assistive technology, and control clients through
    // the accessibility tree, read the message while it shows.
    const ImGuiWindow* window = ImGui::GetCurrentWindow();
    a11y_publish(widget_memory(ctx),
                 A11yNode{.id = widget_id("toast"),
                          .role = A11yRole::Status,
                          .bounds = {window->Pos.x, window->Pos.y, window->Pos.x + window->Size.x,
                                     window->Pos.y + window->Size.y},
                          .label = notice->text});
  }
  // `End` is due whatever `Begin` returned, and the pops must match the four style variables and
  // one colour pushed above.
  ImGui::End();
  ImGui::PopStyleColor();
  ImGui::PopStyleVar(4);
}

}  // namespace sketvane::ui
