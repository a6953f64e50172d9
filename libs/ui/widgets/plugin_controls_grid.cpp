#include "ui/widgets/plugin_controls_grid.hpp"

#include <imgui.h>
#include <imgui_internal.h>

namespace sketvane::ui {

namespace {

// Half of the 12 points between columns and of the 8 between rows: the
// toolkit pads each side of a cell.
const ImVec2 kCellPadding{6, 4};

}  // namespace

bool begin_plugin_controls_grid(std::string_view key) {
  ImGui::PushID("plugin_controls");
  const ImGuiID id = ImGui::GetID(key.data(), key.data() + key.size());
  ImGui::PopID();
  ImGui::PushStyleVar(ImGuiStyleVar_CellPadding, kCellPadding);
  const bool begun = ImGui::BeginTableEx("plugin_controls", id, 2,
                                         ImGuiTableFlags_SizingFixedFit | ImGuiTableFlags_NoPadOuterX);
  ImGui::PopStyleVar();
  return begun;
}

void end_plugin_controls_grid(bool begun) {
  if (begun) ImGui::EndTable();
}

}  // namespace sketvane::ui
