#pragma once

// Floating windows and popups stand off what lies under them by a soft
// shadow in the theme's look (the window and popup shadows of
// `theme_visuals`). The toolkit draws no shadows of its own, and a window's
// background covers whatever went into its drawing before it, so the
// shadows are added once every window of the frame has ended, and moved to
// the front of each window's drawing.

#include <imgui.h>

#include "ui/theme.hpp"

namespace sketvane::ui {

// A soft shadow under a rounded rectangle: rings of falling alpha out to
// half the blur beyond the offset rectangle, grown by `spread`.
void soft_shadow(ImDrawList* list, ImVec2 min, ImVec2 max, ImVec2 offset, float blur, float radius, Rgba colour,
                 float spread = 0);

// Marks the window being drawn as one that casts the window shadow (the
// dialogs and tool windows); other popups cast the popup shadow.
void cast_window_shadow();

// Draws this frame's window and popup shadows behind their windows. Called
// after the last window of the frame ended and before the frame is rendered.
void draw_window_shadows();

}  // namespace sketvane::ui
