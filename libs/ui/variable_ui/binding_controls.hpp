#pragma once

// The control a property panel draws for a field that can be bound: the
// chip of the bound variable, acted on here, or nothing, and the panel
// draws its own value widget with an "Apply variable" button.

#include <string_view>
#include <vector>

#include "doc/tree/node_id.hpp"
#include "ui/variable_ui/picker_state.hpp"
#include "ui/window_model.hpp"

namespace sketvane::ui {

class EditorApp;

// True when every given layer binds `field` to one existing variable: the
// chip was drawn in `rect` and its click or detach carried out.
bool variable_binding_control(EditorApp& app, const std::vector<doc::NodeId>& ids, std::string_view field,
                              PickerType expected_type, const Rect& rect);

}  // namespace sketvane::ui
