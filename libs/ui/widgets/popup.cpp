#include "ui/widgets/popup.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cfloat>

#include "ui/widget_memory.hpp"

namespace sketvane::ui {

PopupSettings popup_below(const ItemResponse& button) {
  return {.popup_id = popup_id_of(button.id),
          .position = {button.rect.min_x, button.rect.max_y},
          .min_width = std::max(kMinPopupWidth, button.rect.max_x - button.rect.min_x),
          .toggle = button.clicked};
}

void menu_popup_style(ImGuiStyle& style) {
  style.WindowPadding = {4.0f, 4.0f};
  style.ItemSpacing = {0.0f, 0.0f};
  style.PopupRounding = 8.0f;
  style.PopupBorderSize = 1.0f;
}

namespace {

// A press on the button of an open popup closes the popup (it lies outside
// it) before the click completes; the click must then not open it again.
struct PopupTrack {
  bool open_last_frame = false;
  bool open_at_press = false;
};

}  // namespace

bool show_popup(const PopupSettings& settings, const std::function<void()>& body) {
  const auto id = static_cast<ImGuiID>(settings.popup_id);
  WidgetMemory& memory = widget_memory(ImGui::GetCurrentContext());
  const WidgetId track_id = child_id(settings.popup_id, "track");
  PopupTrack track = memory.get<PopupTrack>(track_id).value_or(PopupTrack{});
  if (ImGui::GetIO().MouseClicked[0]) track.open_at_press = track.open_last_frame;
  if (settings.toggle) {
    if (ImGui::IsPopupOpen(id, ImGuiPopupFlags_None)) {
      ImGui::ClosePopupToLevel(ImGui::GetCurrentContext()->BeginPopupStack.Size, true);
    } else if (!track.open_at_press) {
      ImGui::OpenPopupEx(id);
    }
    track.open_at_press = false;
  }
  const bool shown = ImGui::IsPopupOpen(id, ImGuiPopupFlags_None);
  track.open_last_frame = shown;
  memory.store(track_id, track);
  if (!shown) return false;
  ImGuiStyle& style = ImGui::GetStyle();
  const ImGuiStyle saved = style;
  menu_popup_style(style);
  ImGui::SetNextWindowPos({settings.position.x, settings.position.y});
  ImGui::SetNextWindowSizeConstraints({settings.min_width, 0.0f}, {FLT_MAX, FLT_MAX});
  const bool open = ImGui::BeginPopupEx(id, ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoTitleBar |
                                                ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoMove);
  if (open) {
    body();
    ImGui::EndPopup();
  }
  style = saved;
  return open;
}

}  // namespace sketvane::ui
