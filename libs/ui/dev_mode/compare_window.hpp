#pragma once

// The compare changes window: how a frame or section marked ready for dev
// looked then ("Before") and looks now ("Now"), side by side or overlaid,
// with the list of what changed, and the way to resolve the change. The
// pictures are made only when the document is replaced, never per frame,
// and away from the UI thread when that takes longer than a frame.

#include <memory>

#include "ui/dev_mode/dev_mode_state.hpp"
#include "ui/icons.hpp"
#include "ui/window_model.hpp"

namespace sketvane::ui {
class EditorApp;
}

namespace sketvane::ui::dev_mode {

// The longer side of a compared picture, in pixels.
inline constexpr std::uint32_t kComparePicturePixels = 1400;

// clamp(width − 64, 560, 1120) by clamp(height − 96, 320, 700), the upper
// bound applied first.
Point compare_window_size(float screen_width, float screen_height);

// Draws the window for the stored state and carries out what the user
// asked for; nothing while no state is stored.
void compare_changes_window(EditorApp& app);

// Closes the window on a press of Escape without modifiers while it is
// open, before anything else sees the key; whether it did.
bool close_compare_on_escape(EditorApp& app);

}  // namespace sketvane::ui::dev_mode
