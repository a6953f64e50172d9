#pragma once

// The whole right panel of an editor window: the 48-point top bar (the
// people of a live session, the play control and the Share button), the
// 40-point tab row (Design and Prototype, and the zoom button), and the
// scroll area with the panel's body below them.

#include <optional>
#include <string>
#include <string_view>

#include "ui/window_model.hpp"

namespace sketvane::ui {

class EditorApp;

// The Share button's width for a label `label_width` wide: label + 24, at
// least 56.
float share_button_width(float label_width);

// The zoom button's text: the active view's zoom in percent, rounded
// (halves away from zero); "100%" without an open document.
std::string zoom_percent_text(std::optional<double> zoom);

// The play control's tooltip: "Present", two spaces and the display text
// of the command's shortcut (empty when it has none).
std::string present_tooltip();

// Whether a command is in this build's table.
bool command_available(const EditorApp& app, std::string_view command);

// The play popup's body: "Present" with its shortcut, then "Preview" (or
// "Close preview" while a canvas preview shows).
void present_menu(EditorApp& app, std::string_view shortcut);

// Draws the panel into `rect` (screen points) of the current window.
void right_panel_top_bar(EditorApp& app, const Rect& rect);

}  // namespace sketvane::ui
