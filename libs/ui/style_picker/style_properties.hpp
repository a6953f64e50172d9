#pragma once

// What the style editor shows under "Properties": one row per paint,
// effect or layout grid of the edited style, or a text style's card with
// its type settings. Properties that variables can drive carry the
// variable badge. Nothing here runs a command: a click is recorded in the
// picker's output, which the style picker carries out after drawing.

#include <optional>
#include <string>
#include <string_view>

#include "doc/paint/paint.hpp"
#include "doc/tree/document.hpp"
#include "ui/style_picker/style_picker_state.hpp"
#include "ui/typography/font_picker.hpp"
#include "ui/variable_ui/picker_state.hpp"
#include "ui/window_model.hpp"

namespace sketvane::ui {

class EditorApp;

inline constexpr float kStylePropertyRowWidth = 240.0f;
inline constexpr float kStylePropertyRowHeight = 26.0f;

// A paint row's text: the paint's label (translated), two spaces, then the
// opacity as a whole percentage ("FF0000  100%", "Linear  50%").
std::string style_paint_row_text(const doc::Paint& paint);

// The key under which a variable drives an element of a style's list
// ("fills/0/color", "effects/2/radius", "layoutGrids/1/size") and what the
// variable must hold; none for elements no variable drives (gradient,
// image and pattern paints; noise, texture and glass effects).
struct StylePropertyKey {
  std::string field;
  PickerType type = PickerType::Color;
  friend bool operator==(const StylePropertyKey&, const StylePropertyKey&) = default;
};
std::optional<StylePropertyKey> style_paint_key(const doc::Paint& paint, std::size_t index);
std::optional<StylePropertyKey> style_effect_key(const doc::Effect& effect, std::size_t index);
StylePropertyKey style_grid_key(std::size_t index);

// One 240 × 26 row at the layout cursor: the paint's swatch (or the
// slot's icon) and the label. Only a row with a paint senses and reports
// clicks and is lit while the pointer is over it; the others sense
// hovering only. Described as a button (with a paint) or a list item.
bool style_property_row(std::string_view label, const doc::Paint* paint, StyleSlot slot);

// The variable badge of a style's property at the right end of `row`: the
// bound variable's chip, whose click detaches it, or the "Apply variable"
// button, which opens the variable picker for the field. True while the
// pointer is over the badge, so that the row under it can leave a click
// there to the badge.
bool style_field_binding(const doc::Document& document, const doc::Style& style, std::string_view field,
                         PickerType type, const Rect& row, StylePickerOutput& out);

// The text style's card (an "Ag" sample in its face, family, face and
// size) and its type settings on a dark panel with the family and face
// popups. `app` gives the sample in the style's own face; without it the
// sample is a plain label.
void text_style_card(const doc::Style& style, const doc::TextStyle& text, const FamilyPreview& preview,
                     EditorApp* app, StylePickerOutput& out);

// The list for the edited style, in the slot the picker lists.
void style_properties_list(const doc::Document& document, const doc::Style& style, StyleSlot slot,
                           const FamilyPreview& preview, EditorApp* app, StylePickerOutput& out);

}  // namespace sketvane::ui
