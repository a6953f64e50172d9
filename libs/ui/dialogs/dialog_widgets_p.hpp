#pragma once

// Small layout helpers the dialog bodies share. Not for use outside
// libs/ui/dialogs.

#include <string_view>

#include "ui/theme.hpp"

namespace sketvane::ui::dialog {

// A label in the colour at `size` points, wrapped to the available width.
void wrapped_label(std::string_view text, Rgba colour, float size = 11.0f);

// A label in the colour at `size` points on one line.
void plain_label(std::string_view text, Rgba colour, float size = 11.0f);

// Vertical space.
void space(float points);

// Fixes the body's width: the next items may use up to `width` points.
void body_width(float width);

}  // namespace sketvane::ui::dialog
