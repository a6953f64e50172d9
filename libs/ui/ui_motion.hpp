#pragma once

// The interface style's spacing and timing in the toolkit: the space
// between items, the tooltip delay and the scroll animation (which reduced
// motion turns into a jump). `apply_theme` stores the style they read.

#include <optional>
#include <string_view>

struct ImGuiStyle;

namespace sketvane::ui {

class WidgetMemory;
struct UiStyle;

// The style's spacing in the toolkit's terms: the space between items, the
// padding of buttons and fields, and the inner margin of windows. Menus
// and popups set their own margin (8) where they open.
void apply_ui_spacing(const UiStyle& ui, ImGuiStyle& style);

// Whether the tooltip `text`, asked for in this frame because the pointer
// is over its item, may show: it has been asked for in every frame for the
// style's tooltip delay. Until then the wait left is noted for
// `take_tooltip_wait`, so that a frame is drawn when it ends.
bool tooltip_due(WidgetMemory& memory, std::string_view text);
// The wait noted by `tooltip_due` in this frame, in seconds; taken once.
std::optional<double> take_tooltip_wait(WidgetMemory& memory);
// The toolkit's tooltip with the text at once, for one shown held open
// (`show_tooltip` waits for the delay).
void show_tooltip_now(std::string_view text);

// Scrolls the current window to the vertical offset `y` as the style's
// scroll animation says: over 0.1 to 0.3 seconds at 1000 points a second,
// at once with reduced motion. `follow_scroll` carries it on.
void scroll_window_to(WidgetMemory& memory, float y);
// In the current window, every frame: moves its scroll animation on; true
// while it still moves (the caller asks for the next frame). Scrolling by
// other means (the wheel, the scroll bar) ends the animation.
bool follow_scroll(WidgetMemory& memory);

}  // namespace sketvane::ui
