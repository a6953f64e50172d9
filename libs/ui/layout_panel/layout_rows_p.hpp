#pragma once

// Small pieces the Layout section's rows share: a 24-point icon toggle, a
// dropdown with its menu, and one-property objects for "node.set".

#include <functional>
#include <string_view>

#include "base/json/value.hpp"
#include "ui/icons.hpp"
#include "ui/widget_memory.hpp"
#include "ui/widgets/buttons.hpp"

namespace sketvane::ui::layout_rows {

// A 24-point icon button at the layout cursor, drawn selected when
// `selected`, described as a toggle; true when clicked.
bool toggle_icon(WidgetId id, Icon icon, std::string_view tooltip, bool selected);

// A dropdown `width` wide showing `shown`, described with `caption`; a
// click toggles its menu below it, whose entries `body` draws (an entry
// closes the menu with `ImGui::CloseCurrentPopup`). `key` keeps apart
// dropdowns that show the same text.
ItemResponse menu_dropdown(std::string_view key, std::string_view caption, std::string_view shown, float width,
                           const DropdownLead& lead, const std::function<void()>& body);

// A menu entry that closes its menu when chosen.
bool menu_entry(std::string_view label);

}  // namespace sketvane::ui::layout_rows
