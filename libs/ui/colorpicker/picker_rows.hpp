#pragma once

// Layout pieces the colour picker's rows share: the space a row begins
// with, and a drop-down whose popup opens below it.

#include <functional>
#include <string_view>

#include "ui/widgets/buttons.hpp"

namespace sketvane::ui {

// `points` of empty space at the start of a row; the next item follows on
// the same line.
void row_indent(float points);

// A drop-down showing `shown`, described and hovered as `caption` (the
// hover text is not shown while its popup is open); a click opens `body`
// in a popup below it, at least `popup_width` wide. `key` tells apart two
// drop-downs that show the same text. True while the popup is open.
bool picker_dropdown(std::string_view key, std::string_view caption, std::string_view shown, float width,
                     const DropdownLead& lead, float popup_width, const std::function<void()>& body);

// A secondary text button only 12 points wider than its text, for rows
// whose buttons share the picker's narrow width.
bool compact_button(std::string_view text, WidgetId id);

}  // namespace sketvane::ui
