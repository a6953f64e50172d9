/*
 * Draws the chip in a row 32 high when `property_binding` yields a variable name, then passes what
 * happened on the chip to `bind_variable`.
 */
#include "ui/typography/bound_property_row.hpp"

#include <imgui.h>

#include <algorithm>

#include "ui/editor_app.hpp"
#include "ui/widgets/property_field.hpp"

namespace sketvane::ui {

void bound_property_row(EditorApp& app, const doc::Document& document, const std::vector<doc::NodeId>& ids,
                        std::string_view field, PickerType kind, const ChipLabel& label, float max_width) {
  const std::optional<std::string> name = property_binding(document, ids, field);
  if (!name) return;
  const ImVec2 at = ImGui::GetCursorScreenPos();
  const float available = ImGui::GetContentRegionAvail().x;
  // Reserves the full row first, so the layout advances by the same amount whatever the chip does;
  // the cursor is put back below.
  ImGui::Dummy({available, 32.0f});
  const float inner = std::max(available - 32.0f, 0.0f);
  // With 240 available and a cap of 120, the chip is min(208, 120) = 120 wide.
  const float width = std::min(inner, max_width);
  const Rect chip{at.x + 16.0f, at.y + 4.0f, at.x + 16.0f + width, at.y + 28.0f};
  const ImVec2 after = ImGui::GetCursorScreenPos();
  const ChipOutcome outcome = bound_variable_chip(widget_id("bound_row", field), label, chip, *name);
  bind_variable(app, widget_memory(ImGui::GetCurrentContext()), ids, field, kind, outcome);
  ImGui::SetCursorScreenPos(after);
}

}  // namespace sketvane::ui
