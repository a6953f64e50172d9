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
#include "ui/widget_memory.hpp"
#include "ui/widgets/scrub_field.hpp"

namespace sketvane::ui {

class EditorApp;

// The kinds of variables a picker offers, by resolved type.
enum class PickerType : std::uint8_t { Color = 0, Float = 1, String = 2, Boolean = 3 };

// What the variable picker will bind: a named property of these layers.
inline constexpr std::uint8_t kPickerTargetNodeProperty = 3;
struct VariablePickerRequest {
  std::uint8_t target_kind = kPickerTargetNodeProperty;
  std::vector<doc::NodeId> ids;
  std::string property;
  PickerType resolved_type = PickerType::Float;
  Point anchor;
  friend bool operator==(const VariablePickerRequest&, const VariablePickerRequest&) = default;
};

inline constexpr std::string_view kVariablePickerId = "variable_picker";

// Stores the request under "variable_picker", which opens the picker on
// the next frame; `variable_picker_request` reads it back.
void open_variable_picker(WidgetMemory& memory, VariablePickerRequest request);
std::optional<VariablePickerRequest> variable_picker_request(const WidgetMemory& memory);

// The display name of the variable that every listed layer binds the
// property to; none when one differs, is unbound or missing, or the
// variable no longer exists.
std::optional<std::string> property_binding(const doc::Document& document,
                                            const std::vector<doc::NodeId>& ids, std::string_view property);

void open_binding_picker(WidgetMemory& memory, const std::vector<doc::NodeId>& ids, std::string_view property,
                         PickerType resolved_type, Point anchor);

// Carries out a field's bind action for the property of these layers: the
// picker, or "variable.bind" without a variable to detach.
void bind_variable(EditorApp& app, WidgetMemory& memory, const std::vector<doc::NodeId>& ids,
                   std::string_view property, PickerType resolved_type, const BindAction& action);

// The field for a numeric property of the listed layers (step 1).
FieldResponse property_field(EditorApp& app, const std::vector<doc::NodeId>& ids, std::string_view property,
                             WidgetId id, const FieldLead& lead, std::optional<double> value,
                             std::string_view unit, float width, std::string_view mixed_text);

}  // namespace sketvane::ui
