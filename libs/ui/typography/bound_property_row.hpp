#pragma once

// The row the design panel shows while a property of the selected layers
// is bound to a variable: the bound variable's chip across the row. A
// click on the chip opens the variable picker to choose another variable;
// its detach button unbinds the property. No row and no space otherwise.

#include <string_view>
#include <vector>

#include "doc/tree/document.hpp"
#include "ui/variable_ui/picker_state.hpp"
#include "ui/widgets/variable_chip.hpp"

namespace sketvane::ui {

class EditorApp;

// `document` is the frame's snapshot; `max_width` caps the chip (infinity
// for none).
void bound_property_row(EditorApp& app, const doc::Document& document, const std::vector<doc::NodeId>& ids,
                        std::string_view field, PickerType kind, const ChipLabel& label, float max_width);

}  // namespace sketvane::ui
