/*
 * Draws a numeric field for one property of several layers and carries out what the user asks of
 * its variable binding. On each call `property_field` looks up the shared binding, hands it to the
 * scrub field and passes the resulting action on to `bind_variable`. A change of the number is
 * only returned, so applying it is left to the caller.
 */
#include "ui/widgets/property_field.hpp"

#include <imgui.h>

#include "ui/editor_app.hpp"
#include "ui/widgets/common_bindings.hpp"

namespace sketvane::ui {

namespace json = base::json;

std::optional<std::string> property_binding(const doc::Document& document,
                                            const std::vector<doc::NodeId>& ids, std::string_view property) {
  if (ids.empty()) return std::nullopt;
  // Holds the first layer's stored reference; the others must match it as text, before it is
  // looked up among the variables.
  std::optional<std::string> candidate;
  for (const doc::NodeId id : ids) {
    const doc::Node* node = document.node(id);
    if (!node) return std::nullopt;
    const auto& bound = node->rare().bound;
    const auto it = bound.find(property);
    if (it == bound.end()) return std::nullopt;
    if (!candidate) {
      candidate = it->second;
    } else if (*candidate != it->second) {
      return std::nullopt;
    }
  }
  const doc::Variable* variable = doc::variable_by_id(document.variables, *candidate);
  if (!variable) return std::nullopt;
  return variable->name;
}

void bind_variable(EditorApp& app, WidgetMemory& memory, const std::vector<doc::NodeId>& ids,
                   std::string_view property, PickerType resolved_type, const BindAction& action) {
  if (const auto* open = std::get_if<OpenPicker>(&action)) {
    open_binding_picker(memory, ids, property, resolved_type, open->at);
    return;
  }
  // An action that neither opens nor detaches ends here, so the field's result can be passed in on
  // every frame.
  if (!std::holds_alternative<DetachVariable>(action)) return;
  json::Array list;
  for (const doc::NodeId id : ids) list.emplace_back(id);
  json::Object args;
  args.insert("ids", json::Value(std::move(list)));
  args.insert("field", json::Value(property));
  args.insert("variable", json::Value(nullptr));
  app.run_command("variable.bind", json::Value(std::move(args)));
}

FieldResponse property_field(EditorApp& app, const std::vector<doc::NodeId>& ids, std::string_view property,
                             WidgetId id, const FieldLead& lead, std::optional<double> value,
                             std::string_view unit, float width, std::string_view mixed_text,
                             std::optional<double> mixed_start) {
  // Stays empty without an active tab, as there is no document to look in; the field then shows as
  // unbound.
  std::optional<std::string> bound;
  if (const engine::OpenDoc* tab = app.engine.active_tab())
    bound = cached_property_binding(tab->document, ids, property);
  const FieldBinding binding = bound ? FieldBinding{BoundVariable{*bound}} : FieldBinding{Unbound{}};
  const ScrubResult result = scrub_field(id, lead, value, unit, width, 1.0, binding, mixed_text, mixed_start);
  // Runs after the field is drawn, so a detach cannot alter what this call has already shown.
  bind_variable(app, widget_memory(ImGui::GetCurrentContext()), ids, property, PickerType::Float,
                result.bind);
  return result.change;
}

}  // namespace sketvane::ui
