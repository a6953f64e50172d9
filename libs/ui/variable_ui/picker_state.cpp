/*
 * Keeps the state of the variable picker in the window's widget memory, under one fixed id for the
 * picker and another for its search text. The open functions differ only in the target they build,
 * and all of them store through `open_variable_picker`. Since the id is shared, opening a picker
 * replaces the one before it. Closing removes both entries, and the JSON report reads them back
 * without changing anything.
 */
#include "ui/variable_ui/picker_state.hpp"

#include <utility>

namespace sketvane::ui {

namespace json = base::json;

namespace {

json::Value id_list(const std::vector<doc::NodeId>& ids) {
  json::Array list;
  list.reserve(ids.size());
  for (const doc::NodeId id : ids) list.emplace_back(id);
  return json::Value(std::move(list));
}

// `ActionVariable` leaves the switch and shares the final return, so the function yields a name on
// every path and a new slot without a case would be reported as "actionVariable".
std::string_view slot_name(PrototypeSlot slot) {
  switch (slot) {
    case PrototypeSlot::ConditionLeft:
      return "conditionLeft";
    case PrototypeSlot::ConditionRight:
      return "conditionRight";
    case PrototypeSlot::ActionVariable:
      break;
  }
  return "actionVariable";
}

// Tries the kinds of target one after another and writes "kind" first, which tells a reader which
// other keys to expect.
json::Value target_json(const PickerTarget& target) {
  if (const auto* layers = std::get_if<PickerTarget::Layers>(&target.value)) {
    return json::Value(json::Object{{"kind", json::Value("layers")},
                                    {"ids", id_list(layers->ids)},
                                    {"field", json::Value(layers->field)}});
  }
  if (const auto* alias = std::get_if<PickerTarget::Alias>(&target.value)) {
    return json::Value(json::Object{{"kind", json::Value("alias")},
                                    {"variable", json::Value(alias->variable)},
                                    {"mode", json::Value(alias->mode)}});
  }
  if (const auto* style = std::get_if<PickerTarget::StyleField>(&target.value)) {
    return json::Value(json::Object{{"kind", json::Value("styleField")},
                                    {"style", json::Value(style->style)},
                                    {"field", json::Value(style->field)}});
  }
  // Reached only when the three other kinds did not match. `std::get` throws on a mismatch, so a
  // new kind of target needs its own branch above this line.
  const auto& proto = std::get<PickerTarget::Prototype>(target.value);
  json::Array path;
  for (const std::size_t i : proto.path) path.emplace_back(i);
  return json::Value(json::Object{{"kind", json::Value("prototype")},
                                  {"slot", json::Value(slot_name(proto.kind))},
                                  {"block", json::Value(proto.block)},
                                  {"path", json::Value(std::move(path))},
                                  {"layer", json::Value(proto.layer)},
                                  {"interaction", json::Value(proto.interaction)}});
}

}  // namespace

void open_variable_picker(WidgetMemory& memory, VariablePickerState state) {
  memory.store<VariablePickerState>(widget_id(kVariablePickerId), std::move(state));
}

std::optional<VariablePickerState> variable_picker_state(const WidgetMemory& memory) {
  return memory.get<VariablePickerState>(widget_id(kVariablePickerId));
}

// The search text goes together with the picker, so that the next one opened after this starts
// with an empty query.
void close_variable_picker(WidgetMemory& memory) {
  memory.remove<VariablePickerState>(widget_id(kVariablePickerId));
  memory.remove<std::string>(widget_id(kVariablePickerQueryId));
}

// No stored text reads as an empty query, so callers need not tell the two apart.
std::string variable_picker_query(const WidgetMemory& memory) {
  return memory.get<std::string>(widget_id(kVariablePickerQueryId)).value_or(std::string());
}

void open_binding_picker(WidgetMemory& memory, const std::vector<doc::NodeId>& ids, std::string_view field,
                         PickerType expected_type, Point anchor) {
  // The ids and the field name are copied into the target, because the stored state outlives this
  // call and the view passed in may not.
  open_variable_picker(memory, {.target = {PickerTarget::Layers{ids, std::string(field)}},
                                .anchor = anchor,
                                .expected_type = expected_type});
}

void open_alias_picker(WidgetMemory& memory, std::string_view variable, std::string_view mode,
                       PickerType expected_type, Point anchor) {
  open_variable_picker(memory, {.target = {PickerTarget::Alias{std::string(variable), std::string(mode)}},
                                .anchor = anchor,
                                .expected_type = expected_type});
}

void open_style_field_picker(WidgetMemory& memory, std::string_view style, std::string_view field,
                             PickerType expected_type, Point anchor) {
  open_variable_picker(memory, {.target = {PickerTarget::StyleField{std::string(style), std::string(field)}},
                                .anchor = anchor,
                                .expected_type = expected_type});
}

json::Value variable_picker_json(const WidgetMemory& memory) {
  const std::optional<VariablePickerState> state = variable_picker_state(memory);
  // A closed picker is reported as null and not as an object with empty fields.
  if (!state) return json::Value();
  return json::Value(json::Object{
      {"target", target_json(state->target)},
      {"expectedType", json::Value(static_cast<unsigned>(state->expected_type))},
      {"anchor", json::Value(json::Array{json::Value::f64_or_null(state->anchor.x),
                                         json::Value::f64_or_null(state->anchor.y)})},
      {"query", json::Value(variable_picker_query(memory))}});
}

}  // namespace sketvane::ui
