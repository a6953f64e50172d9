#pragma once

// Menu popups opened from a button: anchored below the button, at least as
// wide as it (48 points at the least), opened and closed by clicks on it,
// and kept inside the window.

#include <cstdint>
#include <functional>

#include "ui/a11y/describe.hpp"
#include "ui/icons.hpp"

struct ImGuiStyle;

namespace sketvane::ui {

// What closes a popup besides Escape and its button: a click outside it,
// or any click, one inside it (on a note, its padding, its scroll bar)
// included.
enum class PopupClose : std::uint8_t { OnClickOutside, OnAnyClick };

struct PopupSettings {
  WidgetId popup_id = 0;  // the button's own popup (`popup_id_of`)
  Point position;         // the popup's top-left corner: the button's bottom-left
  float min_width = 48;
  bool toggle = false;    // the button was clicked this frame
  float anchor_height = 0;  // the button's height: a popup with no room below it opens above it
  PopupClose close = PopupClose::OnClickOutside;
};

inline constexpr float kMinPopupWidth = 48.0f;
// The least room left between a popup and the window's edges.
inline constexpr float kPopupEdgeMargin = 4.0f;

PopupSettings popup_below(const ItemResponse& button);

// The top-left corner of a popup of `size` inside `window`: at the settings'
// position when it fits; above the button when it does not fit below but
// does above, else against the window's bottom edge; moved left as far as
// it crosses the right edge; never past the window's top-left corner.
Point place_popup(const PopupSettings& settings, Point size, const Rect& window);

// The spacing and look of a menu popup's content, changed in place.
void menu_popup_style(ImGuiStyle& style);

// Opens or closes the popup on the button's click, and while it is open
// draws `body` in it with the menu style; the body may close it with
// `ImGui::CloseCurrentPopup()`. True while open.
bool show_popup(const PopupSettings& settings, const std::function<void()>& body);

}  // namespace sketvane::ui
