#pragma once

// The open style picker of a window and what its views hand back: which
// style reference of the layers it works on (the slot), the editor's
// unsaved name and description, the style a row stands for, the style the
// selection shares, and the one action per frame that the popup runs after
// drawing.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "doc/text/text.hpp"
#include "doc/tree/node_id.hpp"

namespace sketvane::ui {

enum class StyleSlot : std::uint8_t { Fill = 0, Stroke = 1, Effect = 2, Grid = 3, Text = 4 };

inline constexpr StyleSlot kStyleSlots[] = {StyleSlot::Fill, StyleSlot::Stroke, StyleSlot::Effect, StyleSlot::Grid,
                                            StyleSlot::Text};

// "fill", "stroke", "effect", "grid", "text": the "which" of the commands.
std::string_view style_slot_field(StyleSlot slot);
// The "type" of "style.create": "paint" for fills, else as the field.
std::string_view style_slot_create_type(StyleSlot slot);
// "Color", "Effect", "Grid" or "Text": what new styles are named after.
std::string_view style_slot_base_name(StyleSlot slot);
// The slot of a field name; none for any other text.
std::optional<StyleSlot> parse_style_slot(std::string_view text);

struct StyleEditorState {
  std::string style;  // the edited style's id
  std::string name;
  std::string description;
  // Set on creation: the name field takes the focus with its text selected.
  bool focus_name = false;
  friend bool operator==(const StyleEditorState&, const StyleEditorState&) = default;
};

struct StylePickerState {
  std::vector<doc::NodeId> ids;
  std::string query;
  std::optional<StyleEditorState> editor;
  float top = 0;
  StyleSlot slot = StyleSlot::Fill;
  friend bool operator==(const StylePickerState&, const StylePickerState&) = default;
};

// Where the picker opens without a known pointer position.
inline constexpr float kStylePickerDefaultTop = 140.0f;

// The style a row stands for: its id (inside the library's document for a
// library's style) and, for a library's style, the library's id.
struct StyleChoice {
  std::string id;
  std::optional<std::string> library;
  friend bool operator==(const StyleChoice&, const StyleChoice&) = default;
};

// The style the selected layers share for a slot.
struct SharedStyle {
  struct None {
    friend bool operator==(const None&, const None&) = default;
  };
  struct Mixed {
    friend bool operator==(const Mixed&, const Mixed&) = default;
  };
  struct Id {
    std::string id;
    friend bool operator==(const Id&, const Id&) = default;
  };
  std::variant<None, Mixed, Id> value;
  friend bool operator==(const SharedStyle&, const SharedStyle&) = default;
};

// What the views ask of the popup, at most one per frame.
struct StylePickerAction {
  struct Apply {
    StyleChoice choice;
  };
  struct BindVariable {
    std::string variable;
    std::optional<std::string> library;
  };
  struct Create {};
  struct DetachStyle {};
  struct Edit {
    std::string style;
  };
  struct Back {};
  struct EditPaint {
    std::string style;
    std::size_t index = 0;
  };
  struct Unbind {
    std::string style;
    std::string field;
  };
  struct SetText {
    doc::TextStyle text;
    std::string style;
  };
  struct UpdateFromSelection {
    std::string style;
  };
  struct Delete {
    std::string style;
  };
  struct ToggleFolder {
    std::string key;
  };
  struct ToggleGrid {};
  std::variant<Apply, BindVariable, Create, DetachStyle, Edit, Back, EditPaint, Unbind, SetText, UpdateFromSelection,
               Delete, ToggleFolder, ToggleGrid>
      value;
};

// What the views report for one frame: the requested action (a later one
// replaces an earlier one) and the choice under the pointer.
struct StylePickerOutput {
  std::optional<StylePickerAction> action;
  std::optional<StyleChoice> hovered;
  void request(StylePickerAction a) { action = std::move(a); }
};

}  // namespace sketvane::ui
