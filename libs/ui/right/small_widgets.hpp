#pragma once

// Small drawing pieces that panels beyond the layout sections share: the
// caption over a group of menu entries, a full-width outlined button in a
// row of its own, and a wide clickable row with a label. Callers pass texts
// already translated.

#include <optional>
#include <string_view>

#include "ui/theme.hpp"
#include "ui/window_model.hpp"

namespace sketvane::ui::right {

// A 22-point strip across the available width, not interactive, with the
// text at 10.5 points in the secondary text colour 8 points from its left.
void menu_caption(const UiTokens& tokens, std::string_view text);

struct OutlineButtonColors {
  Rgba outline = 0;
  Rgba text = 0;
  Rgba hover_fill = 0;
};

// What an outlined button paints: the hover fill (none unhovered), the
// outline, and the block of its 11-point label wrapped within the
// button's width less 16 and centred in the button.
struct OutlineButtonPicture {
  std::optional<Rgba> fill;
  Rgba outline = 0;
  Rect text_block;
  float wrap_width = 0;
};
// `label_width` × `label_height` is the label laid out at the wrap width.
OutlineButtonPicture outline_button_picture(const Rect& button, bool hovered, const OutlineButtonColors& colors,
                                            float label_width, float label_height);
inline float outline_button_wrap_width(const Rect& button) { return button.max_x - button.min_x - 16.0f; }

// A strip of the available width by `height`; inside it, inset 16 points
// left and right and `margin` above and below, a button 24 points high
// across the inset area. True on the frame it is clicked.
bool outline_button_row(float height, float margin, const OutlineButtonColors& colors, std::string_view text);

// A row 320 × 30 at the layout cursor: the hover fill with 5-point corners
// while hovered, the 12-point text 10 points from its left. True on the
// frame it is clicked.
bool choice_row(Rgba hover_fill, Rgba text_color, std::string_view text);

}  // namespace sketvane::ui::right
