#include "ui/dialogs/window_shadows.hpp"

#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "ui/widget_memory.hpp"

namespace sketvane::ui {

namespace {

// The windows that asked for the window shadow in the frame `frame`.
struct ShadowCasters {
  int frame = -1;
  std::vector<ImGuiID> windows;
};

WidgetId casters_id() { return widget_id("sketvane_window_shadows"); }

// Draws the shadow into the window's list and moves its drawing in front of
// everything the window drew, so that it lies under the window's background.
void shadow_behind(ImGuiWindow* window, const UiShadow& shadow) {
  if ((shadow.colour >> 24) == 0) return;
  ImDrawList* list = window->DrawList;
  if (list->CmdBuffer.Size == 0) list->AddDrawCmd();
  const ImVec2 min = window->Pos;
  const ImVec2 max(window->Pos.x + window->Size.x, window->Pos.y + window->Size.y);
  const float reach = shadow.blur / 2 + shadow.spread + std::max(std::abs(shadow.dx), std::abs(shadow.dy)) + 2;
  list->PushClipRect(ImVec2(min.x - reach, min.y - reach), ImVec2(max.x + reach, max.y + reach), false);
  // The shadow gets commands of its own, whatever the window's last one was.
  if (list->CmdBuffer.back().ElemCount != 0) list->AddDrawCmd();
  const int first = list->CmdBuffer.Size - 1;
  soft_shadow(list, min, max, ImVec2(shadow.dx, shadow.dy), shadow.blur, window->WindowRounding, shadow.colour,
              shadow.spread);
  ImDrawCmd* begin = list->CmdBuffer.Data;
  std::rotate(begin, begin + first, begin + list->CmdBuffer.Size);
  list->PopClipRect();
  // Whatever is drawn into the list later must start a command of its own:
  // the last command no longer ends where the indices do.
  const ImDrawCmd& last = list->CmdBuffer.back();
  if (last.IdxOffset + last.ElemCount != static_cast<unsigned>(list->IdxBuffer.Size)) list->AddDrawCmd();
}

}  // namespace

void soft_shadow(ImDrawList* list, ImVec2 min, ImVec2 max, ImVec2 offset, float blur, float radius, Rgba colour,
                 float spread) {
  const int steps = 8;
  const float alpha = float((colour >> 24) & 0xFF);
  for (int i = steps; i >= 1; --i) {
    const float grow = blur * float(i) / float(steps) / 2 + spread;
    const float a = alpha / float(steps) * (1.0f - float(i - 1) / float(steps));
    const Rgba c = (colour & 0x00FFFFFFu) | (Rgba(std::clamp(a, 0.0f, 255.0f)) << 24);
    list->AddRectFilled(ImVec2(min.x + offset.x - grow, min.y + offset.y - grow),
                        ImVec2(max.x + offset.x + grow, max.y + offset.y + grow), c, radius + grow);
  }
}

void cast_window_shadow() {
  ImGuiContext* context = ImGui::GetCurrentContext();
  if (!context) return;
  const ImGuiWindow* window = ImGui::GetCurrentWindow();
  const int frame = ImGui::GetFrameCount();
  widget_memory(context).update<ShadowCasters>(casters_id(), [&](ShadowCasters& casters) {
    if (casters.frame != frame) casters = {frame, {}};
    casters.windows.push_back(window->ID);
  });
}

void draw_window_shadows() {
  ImGuiContext* context = ImGui::GetCurrentContext();
  if (!context) return;
  WidgetMemory& memory = widget_memory(context);
  const UiVisuals look = visuals_from_tokens(ui_tokens(memory));
  const ShadowCasters casters = memory.get<ShadowCasters>(casters_id()).value_or(ShadowCasters{});
  const int frame = ImGui::GetFrameCount();
  auto casts_window_shadow = [&](ImGuiID id) {
    return casters.frame == frame && std::find(casters.windows.begin(), casters.windows.end(), id) != casters.windows.end();
  };
  for (ImGuiWindow* window : context->Windows) {
    if (!window->Active || window->Hidden || window->Size.x <= 0 || window->Size.y <= 0) continue;
    if (casts_window_shadow(window->ID)) {
      shadow_behind(window, look.window_shadow);
    } else if ((window->Flags & ImGuiWindowFlags_Popup) != 0) {
      shadow_behind(window, look.popup_shadow);
    }
  }
}

}  // namespace sketvane::ui
