#pragma once

// The two controls every bindable field shares: the chip that stands for a
// bound variable in place of the value (its name in a pill; a click opens
// the picker, the detach button at its right end unbinds), and the small
// "Apply variable" button at the right end of an unbound field. One of each
// serves the whole editor.

#include <string>
#include <string_view>
#include <variant>

#include "ui/icons.hpp"
#include "ui/widget_memory.hpp"
#include "ui/window_model.hpp"

namespace sketvane::ui {

// What a chip shows at its left.
struct ChipLabel {
  // A short caption drawn in the chip, such as "W" or "H".
  struct Caption {
    std::string text;
    friend bool operator==(const Caption&, const Caption&) = default;
  };
  // An icon drawn in the chip; the text names the property.
  struct IconLabel {
    Icon icon = Icon::Variable;
    std::string text;
    friend bool operator==(const IconLabel&, const IconLabel&) = default;
  };
  // Nothing drawn; the text names the property.
  struct Named {
    std::string text;
    friend bool operator==(const Named&, const Named&) = default;
  };
  struct None {
    friend bool operator==(const None&, const None&) = default;
  };
  std::variant<Caption, IconLabel, Named, None> value;
  friend bool operator==(const ChipLabel&, const ChipLabel&) = default;
};

// The chip was clicked: the picker opens at `at`, the chip's bottom-left
// corner.
struct OpenPicker {
  Point at;
  friend bool operator==(const OpenPicker&, const OpenPicker&) = default;
};
struct DetachVariable {
  friend bool operator==(const DetachVariable&, const DetachVariable&) = default;
};
struct NoBindAction {
  friend bool operator==(const NoBindAction&, const NoBindAction&) = default;
};
// What a chip (or a field's bind button) reports for a frame.
using BindAction = std::variant<OpenPicker, DetachVariable, NoBindAction>;
using ChipOutcome = BindAction;

// The points the label takes at the chip's left: max(24, 7 × characters +
// 12) for a caption, 24 for an icon, else 4.
float chip_lead_width(const ChipLabel& label);
// The name assistive technology reads for the chip: the property's text
// ("W" and "H" read "Width" and "Height", translated), else the variable's
// name.
std::string chip_accessible_name(const ChipLabel& label, std::string_view name);

// Draws the chip of the variable called `name` in `rect`.
ChipOutcome bound_variable_chip(WidgetId id, const ChipLabel& label, const Rect& rect, std::string_view name);

// Draws the 18-point button 11 points left of `rect`'s right edge; true
// when clicked this frame. With `reveal_on_hover` the icon shows only while
// the pointer is over `rect` or the button has the keyboard, as in the
// numeric fields.
bool apply_variable_button(const Rect& rect, WidgetId id, bool reveal_on_hover = false);

}  // namespace sketvane::ui
