#include "ui/widgets/popup.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cfloat>
#include <optional>

#include "ui/widget_memory.hpp"

namespace sketvane::ui {

PopupSettings popup_below(const ItemResponse& button) {
  return {.popup_id = popup_id_of(button.id),
          .position = {button.rect.min_x, button.rect.max_y},
          .min_width = std::max(kMinPopupWidth, button.rect.max_x - button.rect.min_x),
          .toggle = button.clicked,
          .anchor_height = button.rect.max_y - button.rect.min_y};
}

Point place_popup(const PopupSettings& settings, Point size, const Rect& window) {
  const float left = window.min_x + kPopupEdgeMargin, top = window.min_y + kPopupEdgeMargin;
  const float right = window.max_x - kPopupEdgeMargin, bottom = window.max_y - kPopupEdgeMargin;
  Point at = settings.position;
  if (at.x + size.x > right) at.x = right - size.x;
  if (at.y + size.y > bottom) {
    const float above = settings.position.y - settings.anchor_height - size.y;
    at.y = above >= top ? above : bottom - size.y;
  }
  return {std::max(at.x, left), std::max(at.y, top)};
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
  // The last press of any button came while the popup was open.
  bool pressed_while_open = false;
  // The size the popup takes next frame, from what it drew in this one;
  // none before it has drawn.
  std::optional<Point> size;
};

// The size the toolkit gives an auto-sized popup next frame: what the
// current one drew, with its padding, at least `min_width` wide.
Point next_popup_size(float min_width) {
  const ImGuiWindow* w = ImGui::GetCurrentWindow();
  const float content_x = IM_FLOOR(std::max(w->DC.CursorMaxPos.x, w->DC.IdealMaxPos.x) - w->DC.CursorStartPos.x);
  const float content_y = IM_FLOOR(std::max(w->DC.CursorMaxPos.y, w->DC.IdealMaxPos.y) - w->DC.CursorStartPos.y);
  return {std::max(content_x + w->WindowPadding.x * 2.0f, min_width), content_y + w->WindowPadding.y * 2.0f};
}

// A click of any button, begun while the popup was open, completed in
// this frame without becoming a drag.
bool click_completed_while_open(const PopupTrack& track) {
  if (!track.pressed_while_open) return false;
  for (const ImGuiMouseButton b : {ImGuiMouseButton_Left, ImGuiMouseButton_Right, ImGuiMouseButton_Middle}) {
    if (ImGui::IsMouseReleased(b) && !ImGui::IsMouseDragPastThreshold(b)) return true;
  }
  return false;
}

}  // namespace

bool show_popup(const PopupSettings& settings, const std::function<void()>& body) {
  const auto id = static_cast<ImGuiID>(settings.popup_id);
  WidgetMemory& memory = widget_memory(ImGui::GetCurrentContext());
  const WidgetId track_id = child_id(settings.popup_id, "track");
  PopupTrack track = memory.get<PopupTrack>(track_id).value_or(PopupTrack{});
  const ImGuiIO& io = ImGui::GetIO();
  if (io.MouseClicked[0]) track.open_at_press = track.open_last_frame;
  if (io.MouseClicked[0] || io.MouseClicked[1] || io.MouseClicked[2]) track.pressed_while_open = track.open_last_frame;
  const bool closes_on_this_click = settings.close == PopupClose::OnAnyClick && track.open_last_frame &&
                                    click_completed_while_open(track);
  if (settings.toggle) {
    if (ImGui::IsPopupOpen(id, ImGuiPopupFlags_None)) {
      ImGui::ClosePopupToLevel(ImGui::GetCurrentContext()->BeginPopupStack.Size, true);
    } else if (!track.open_at_press) {
      ImGui::OpenPopupEx(id);
    }
    track.open_at_press = false;
  }
  const bool shown = ImGui::IsPopupOpen(id, ImGuiPopupFlags_None);
  // A popup opening measures itself in a hidden first frame.
  if (!shown || !track.open_last_frame) track.size.reset();
  track.open_last_frame = shown;
  memory.store(track_id, track);
  if (!shown) return false;
  ImGuiStyle& style = ImGui::GetStyle();
  const ImGuiStyle saved = style;
  menu_popup_style(style);
  const ImGuiViewport* viewport = ImGui::GetMainViewport();
  const Rect window{viewport->Pos.x, viewport->Pos.y, viewport->Pos.x + viewport->Size.x,
                    viewport->Pos.y + viewport->Size.y};
  const Point at = track.size ? place_popup(settings, *track.size, window) : settings.position;
  ImGui::SetNextWindowPos({at.x, at.y});
  ImGui::SetNextWindowSizeConstraints({settings.min_width, 0.0f}, {FLT_MAX, FLT_MAX});
  const bool open = ImGui::BeginPopupEx(id, ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoTitleBar |
                                                ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoMove);
  if (open) {
    // Above the window that opened it, also when that one is a foreground
    // area that raises itself every frame (the style picker does).
    ImGui::BringWindowToDisplayFront(ImGui::GetCurrentWindow());
    body();
    // The body's own entries close it as they choose; any other click
    // inside it closes it here (a second close of a popup the body has
    // closed already is no close of its parent: the toolkit ignores it).
    if (closes_on_this_click) ImGui::CloseCurrentPopup();
    const Point size = next_popup_size(settings.min_width);
    ImGui::EndPopup();
    memory.update<PopupTrack>(track_id, [&](PopupTrack& t) { t.size = size; });
  }
  style = saved;
  return open;
}

}  // namespace sketvane::ui
