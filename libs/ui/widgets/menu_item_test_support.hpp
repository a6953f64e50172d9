#pragma once

// A toolkit window over the whole scene, without padding or spacing, so
// that entries land at known places.

#include <imgui.h>

namespace sketvane::ui::testing {

inline void begin_scene_area(float width, float height) {
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, {0.0f, 0.0f});
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, {0.0f, 0.0f});
  ImGui::SetNextWindowPos({0.0f, 0.0f});
  ImGui::SetNextWindowSize({width, height});
  ImGui::Begin("scene_area", nullptr,
               ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_NoSavedSettings |
                   ImGuiWindowFlags_NoMove);
}

inline void end_scene_area() {
  ImGui::End();
  ImGui::PopStyleVar(2);
}

// Pointer at (x, y) from the first frame; pressed in `press_frame`,
// released in the frame after.
inline auto click_at(float x, float y, int press_frame) {
  return [=](ImGuiIO& io, int frame) {
    io.MousePos = {x, y};
    io.MouseDown[0] = frame == press_frame;
  };
}

}  // namespace sketvane::ui::testing
