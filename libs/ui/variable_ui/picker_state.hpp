#pragma once

// The open variable picker of a window: what a pick will change, where the
// popup stands and which type of variable it offers. It lives in the
// window's widget memory, so each window has at most one picker; whoever
// wants a variable stores a state and the editor frame draws the popup from
// the next frame on.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/json/value.hpp"
#include "doc/tree/node_id.hpp"
#include "ui/icons.hpp"
#include "ui/widget_memory.hpp"

namespace sketvane::ui {

// The resolved type a picker offers: a variable's own type byte (colour 0,
// number 1, string 2, boolean 3), or any type.
enum class PickerType : std::uint8_t { Color = 0, Float = 1, String = 2, Boolean = 3, Any = 255 };

// Which variable slot of a prototype action a pick fills.
enum class PrototypeSlot : std::uint8_t { ActionVariable, ConditionLeft, ConditionRight };

struct PickerTarget {
  // A bindable property of layers, `field` as "variable.bind" takes it.
  struct Layers {
    std::vector<doc::NodeId> ids;
    std::string field;
    friend bool operator==(const Layers&, const Layers&) = default;
  };
  // The value of `variable` in `mode`, to become an alias of the pick.
  struct Alias {
    std::string variable;
    std::string mode;
    friend bool operator==(const Alias&, const Alias&) = default;
  };
  // A field of a shared style, as "style.bind" takes it.
  struct StyleField {
    std::string style;
    std::string field;
    friend bool operator==(const StyleField&, const StyleField&) = default;
  };
  // A variable slot of a prototype action: `path` leads from the
  // interaction's action list to the action through pairs of (conditional
  // action, block); `block` is read for the condition slots only.
  struct Prototype {
    PrototypeSlot kind = PrototypeSlot::ActionVariable;
    std::size_t block = 0;
    std::vector<std::size_t> path;
    doc::NodeId layer = 0;
    std::size_t interaction = 0;
    friend bool operator==(const Prototype&, const Prototype&) = default;
  };

  std::variant<Layers, Alias, StyleField, Prototype> value;
  friend bool operator==(const PickerTarget&, const PickerTarget&) = default;
};

struct VariablePickerState {
  PickerTarget target;
  // The popup's top-left corner goes 4 points below this point, the
  // bottom-left corner of the control that opened it.
  Point anchor;
  // The height of that control: a popup with no room below it opens above
  // the control rather than over it. The pickers are opened from field
  // rows, 24 points high.
  float anchor_height = 24.0f;
  PickerType expected_type = PickerType::Any;
  friend bool operator==(const VariablePickerState&, const VariablePickerState&) = default;
};

inline constexpr std::string_view kVariablePickerId = "variable_picker";
inline constexpr std::string_view kVariablePickerQueryId = "variable_picker_query";

// Stores the state, replacing the window's open picker; a search text
// typed into that one is kept until the popup closes.
void open_variable_picker(WidgetMemory& memory, VariablePickerState state);
std::optional<VariablePickerState> variable_picker_state(const WidgetMemory& memory);
// Removes the state and the search text.
void close_variable_picker(WidgetMemory& memory);
std::string variable_picker_query(const WidgetMemory& memory);

void open_binding_picker(WidgetMemory& memory, const std::vector<doc::NodeId>& ids, std::string_view field,
                         PickerType expected_type, Point anchor);
void open_alias_picker(WidgetMemory& memory, std::string_view variable, std::string_view mode,
                       PickerType expected_type, Point anchor);
void open_style_field_picker(WidgetMemory& memory, std::string_view style, std::string_view field,
                             PickerType expected_type, Point anchor);

// The open picker for outside agents: {"target": {"kind": "layers", "ids",
// "field"} (or "alias" with "variable" and "mode", "styleField" with
// "style" and "field", "prototype" with "slot", "block", "path", "layer"
// and "interaction"), "expectedType": the type byte, "anchor": [x, y],
// "query": the search text}; null while none is open.
base::json::Value variable_picker_json(const WidgetMemory& memory);

}  // namespace sketvane::ui
