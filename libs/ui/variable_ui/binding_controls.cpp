/*
 * Draws the chip of a shared variable binding and passes the chip's outcome on to be carried out,
 * or returns false without drawing.
 */
#include "ui/variable_ui/binding_controls.hpp"

#include <imgui.h>

#include "ui/editor_app.hpp"
#include "ui/widgets/property_field.hpp"
#include "ui/widgets/variable_chip.hpp"

namespace sketvane::ui {

bool variable_binding_control(EditorApp& app, const std::vector<doc::NodeId>& ids, std::string_view field,
                              PickerType expected_type, const Rect& rect) {
  const engine::OpenDoc* tab = app.engine.active_tab();
  if (!tab) return false;
  const std::optional<std::string> name = property_binding(*tab->document, ids, field);
  if (!name) return false;
  // The id takes in the field and then each layer in turn, so another selection gets a chip with
  // its own widget state.
  WidgetId id = widget_id("bound_chip", field);
  for (const doc::NodeId layer : ids) id = widget_id(std::to_string(id), layer);
  const ChipOutcome outcome = bound_variable_chip(id, {ChipLabel::None{}}, rect, *name);
  bind_variable(app, widget_memory(ImGui::GetCurrentContext()), ids, field, expected_type, outcome);
  return true;
}

}  // namespace sketvane::ui
