#pragma once

// Drawing helpers of the export rows' own files.

#include <imgui.h>

namespace sketvane::ui::export_panel {

inline float pixels_per_point() {
  const float s = ImGui::GetIO().DisplayFramebufferScale.x;
  return s > 0 ? s : 1.0f;
}

}  // namespace sketvane::ui::export_panel
