/*
 * Turns raw mouse state into what happened to an area in this frame, and that into a strip
 * slider's value. The slider senses a slightly larger area but measures on the strip itself, and
 * it keeps no value between frames: the caller passes the current one in each time.
 */
#include "ui/colorpicker/picker_widgets.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>

namespace sketvane::ui {

PointerDrag sense_pointer_drag(const Rect& area, WidgetId id) {
  PointerDrag out;
  ImRect bb(area.min_x, area.min_y, area.max_x, area.max_y);
  // Parts outside the window's clip rectangle don't take the pointer.
  if (ImGuiWindow* window = ImGui::GetCurrentWindow()) bb.ClipWith(window->ClipRect);
  const ImGuiID iid = static_cast<ImGuiID>(id);
  // Kept alive by hand: the toolkit drops an active item that no frame
  // keeps alive, which would end a drag on its second frame.
  ImGui::KeepAliveID(iid);
  if (!ImGui::ItemAdd(bb, iid)) return out;
  bool hovered = false, held = false;
  (void)ImGui::ButtonBehavior(bb, iid, &hovered, &held, ImGuiButtonFlags_PressedOnClick);
  const ImGuiIO& io = ImGui::GetIO();
  out.hovered = hovered;
  out.held = held;
  // These two ask about the last item, so no other item may be added between ItemAdd and here.
  out.pressed = ImGui::IsItemActivated();
  out.released = ImGui::IsItemDeactivated();
  const float threshold = io.MouseDragThreshold;
  // The distance is the largest since the press, so a drag that returns to its start is still a
  // drag. On the release frame held is already false, hence the second condition.
  out.dragged = (held || out.released) && io.MouseDragMaxDistanceSqr[0] >= threshold * threshold;
  if (ImGui::IsMousePosValid(&io.MousePos)) out.pointer = Point{io.MousePos.x, io.MousePos.y};
  return out;
}

float strip_value_at(const Rect& strip, float x) {
  const float width = strip.max_x - strip.min_x;
  // Written as a negation so that a NaN width also ends here.
  if (!(width > 0)) return 0;
  // On a strip from 100 to 300, x = 150 gives 0.25.
  const float v = (x - strip.min_x) / width;
  return std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f);
}

StripResult strip_result(const PointerDrag& drag, const Rect& strip, float value) {
  // A click is live while the button is down and final on release.
  const bool clicked = drag.released && !drag.dragged;
  if ((drag.held || clicked) && drag.pointer) {
    return {clicked ? StripState::Final : StripState::Live, strip_value_at(strip, drag.pointer->x)};
  }
  return {drag.released ? StripState::Final : StripState::Untouched, value};
}

StripResult color_strip_slider(const Rect& strip, float value, WidgetId id) {
  // In the margin of 4 the value clamps to 0 or 1, which makes the ends easy to reach.
  const Rect area{strip.min_x - 4, strip.min_y - 4, strip.max_x + 4, strip.max_y + 4};
  const PointerDrag drag = sense_pointer_drag(area, id);
  ImDrawList* dl = ImGui::GetWindowDrawList();
  const float v = std::isnan(value) ? 0.0f : std::clamp(value, 0.0f, 1.0f);
  const float half = (strip.max_y - strip.min_y) * 0.5f;
  const ImVec2 centre(strip.min_x + v * (strip.max_x - strip.min_x), strip.min_y + half);
  dl->AddCircle(centre, half + 1, IM_COL32(255, 255, 255, 255), 0, 2.0f);
  dl->AddCircle(centre, half + 2, IM_COL32(0, 0, 0, 80), 0, 1.0f);
  return strip_result(drag, strip, value);
}

}  // namespace sketvane::ui
