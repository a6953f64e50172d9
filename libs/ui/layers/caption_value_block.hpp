#pragma once

// A copyable value's block in a row of its own: the caption over the value
// on one line, the value cut with "…" to the block's width. The row puts a
// "Copy" button after it; the block itself holds no state.

#include <string>
#include <string_view>

#include "ui/theme.hpp"
#include "ui/widgets/labels.hpp"

namespace sketvane::ui {

// The value as the block shows it within `width`, measured at 11 points:
// whole when it fits, else its longest leading characters that fit with
// "…", else "…" alone.
std::string caption_value_text(std::string_view value, float width, const WidthOf& measure);

// The size the value line is drawn at, smaller than the 11 points it is
// measured at so that a value that fits is never cut when drawn.
inline constexpr float kCaptionValueTextSize = 10.5f;

// Draws the block at the layout cursor as a top-down group `width` wide
// (a width of 0 or less sets no minimum): the 11-point caption in
// `colour`, then the value line in the toolkit's own text colour.
void caption_value_block(float width, std::string_view caption, Rgba colour, std::string_view value);

}  // namespace sketvane::ui
