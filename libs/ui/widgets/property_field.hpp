#pragma once

// Numeric fields that edit one named property of every selected layer and
// can be bound to a variable of the document: the binding is looked up on
// the layers, shown as the variable's chip in place of the number, and the
// chip's and the bind button's actions are carried out.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "doc/tree/document.hpp"
#include "ui/icons.hpp"
#include "ui/variable_ui/picker_state.hpp"
#include "ui/widget_memory.hpp"
#include "ui/widgets/scrub_field.hpp"

namespace sketvane::ui {

class EditorApp;

// The display name of the variable that every listed layer binds the
// property to; none when one differs, is unbound or missing, or the
// variable no longer exists.
std::optional<std::string> property_binding(const doc::Document& document,
                                            const std::vector<doc::NodeId>& ids, std::string_view property);

// Carries out a field's bind action for the property of these layers: opens
// the picker at the action's point, or runs "variable.bind" without a
// variable to detach.
void bind_variable(EditorApp& app, WidgetMemory& memory, const std::vector<doc::NodeId>& ids,
                   std::string_view property, PickerType resolved_type, const BindAction& action);

// The field for a numeric property of the listed layers (step 1).
FieldResponse property_field(EditorApp& app, const std::vector<doc::NodeId>& ids, std::string_view property,
                             WidgetId id, const FieldLead& lead, std::optional<double> value,
                             std::string_view unit, float width, std::string_view mixed_text,
                             std::optional<double> mixed_start = std::nullopt);

}  // namespace sketvane::ui
