#pragma once

// A sheet over the whole window that shows every icon at 12, 16, 24 and 32
// points with its name, for reviewing the set in either theme.

#include "ui/theme.hpp"

namespace sketvane::ui {

// Icons per row in an area `width` points wide; at least one.
int icon_gallery_columns(float width);

// Draws the sheet as the frontmost area of the current toolkit frame.
void icon_gallery(const UiTokens& tokens);

}  // namespace sketvane::ui
