#pragma once

// Controls of the kit's forms and dialogs that edit a value the caller
// holds, in place, every frame: a one-line text field bound to a text, a
// selectable label, a link, and dragged number fields. Each describes
// itself to assistive technology under its English-keyed label.

#include <cstdint>
#include <string>
#include <string_view>

#include "ui/a11y/describe.hpp"
#include "ui/window_model.hpp"

namespace sketvane::ui {

struct BoundFieldResponse {
  ItemResponse item;
  bool changed = false;     // the text changed this frame
  bool lost_focus = false;  // the field gave the keyboard up this frame
  bool entered = false;     // ... because Enter was pressed
};

// A one-line field `width` wide bound to `text`, with `hint` shown while it
// is empty. Its accessible name is `label`, or the hint when `label` is
// empty. `take_focus` gives it the keyboard.
BoundFieldResponse bound_text_field(WidgetId id, std::string& text, float width, std::string_view hint,
                                    bool take_focus = false, std::string_view label = {});

// A label as wide as its text plus 16, 24 high, filled while selected or
// hovered; described as a toggle. True when clicked.
bool selectable_label(std::string_view text, bool selected, std::string_view hover_text = {});

// Text in the link colour, underlined while hovered. True when clicked.
bool link_label(std::string_view text, std::string_view hover_text = {});

// A number dragged or typed within [lo, hi]; true when it changed. `label`
// is its accessible name.
bool drag_u32(WidgetId id, std::uint32_t& value, std::uint32_t lo, std::uint32_t hi, float width,
              std::string_view label);
bool drag_f64(WidgetId id, double& value, double lo, double hi, float width, std::string_view label);

}  // namespace sketvane::ui
