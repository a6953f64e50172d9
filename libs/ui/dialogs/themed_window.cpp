/*
 * Wraps a toolkit window in an object's lifetime: the constructor pushes the theme's style, begins
 * the window, marks it for a shadow and handles Escape, and the destructor ends it. Widgets drawn
 * in between belong to the window, so the object must outlive its body.
 */
#include "ui/dialogs/themed_window.hpp"

#include <imgui.h>

#include "ui/dialogs/window_shadows.hpp"
#include "ui/widgets/escape_levels.hpp"

namespace sketvane::ui {

// The toolkit takes the identity from "###" onwards, so "Export###export" and a translated title
// share one window.
std::string window_title(std::string_view shown, std::string_view id_text) {
  std::string title(shown);
  title += "###";
  title += id_text;
  return title;
}

void centre_next_window() {
  const ImGuiViewport* vp = ImGui::GetMainViewport();
  ImGui::SetNextWindowPos(ImVec2(vp->Pos.x + vp->Size.x * 0.5f, vp->Pos.y + vp->Size.y * 0.5f), ImGuiCond_Always,
                          ImVec2(0.5f, 0.5f));
}

ThemedWindow::ThemedWindow(std::string_view title, std::string_view id_text, bool* open, const UiTokens& tokens,
                           int extra_flags, EscapeCloses escape) {
  ImGui::PushStyleColor(ImGuiCol_WindowBg, tokens.panel_fill());
  ImGui::PushStyleColor(ImGuiCol_TitleBg, tokens.panel_fill());
  ImGui::PushStyleColor(ImGuiCol_TitleBgActive, tokens.panel_fill());
  ImGui::PushStyleColor(ImGuiCol_TitleBgCollapsed, tokens.panel_fill());
  ImGui::PushStyleColor(ImGuiCol_Text, tokens.text);
  ImGui::PushStyleColor(ImGuiCol_Border, tokens.border);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(kThemedWindowMargin, kThemedWindowMargin));
  const std::string label = window_title(title, id_text);
  const ImGuiWindowFlags flags = ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoResize |
                                 ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_AlwaysAutoResize |
                                 static_cast<ImGuiWindowFlags>(extra_flags);
  visible_ = ImGui::Begin(label.c_str(), open, flags);
  cast_window_shadow();
  // Tested after Begin(), which may already have cleared `*open` through the close button.
  if (open && *open && escape == EscapeCloses::Window && escape_closes(widget_id("themed_window", id_text)))
    *open = false;
  ImGui::PopStyleVar();
  // The count must match the pushes above.
  ImGui::PopStyleColor(6);
}

// End() is due even when Begin() returned false.
ThemedWindow::~ThemedWindow() { ImGui::End(); }

}  // namespace sketvane::ui
