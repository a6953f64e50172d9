#pragma once

// Painting helpers shared by the toolbar, the left rail and the actions
// palette: rectangles, icons and texts in points, and this frame's keys.

#include <string_view>

#include "ui/icons.hpp"
#include "ui/theme.hpp"
#include "ui/window_model.hpp"

struct ImDrawList;

namespace sketvane::ui {

// Pills, badges and button labels are 11.5 points.
inline constexpr float kSemiboldSize = 11.5f;

void fill_rect(ImDrawList* dl, const Rect& r, Rgba colour, float radius);
void draw_icon_in(ImDrawList* dl, const Rect& r, Icon icon, Rgba colour);
float text_width(std::string_view text, float size);
// Texts vertically centred on `cy`: from x, ending at x, or centred in r.
void text_left(ImDrawList* dl, float x, float cy, std::string_view text, float size, Rgba colour);
void text_right(ImDrawList* dl, float x, float cy, std::string_view text, float size, Rgba colour);
void text_centred(ImDrawList* dl, const Rect& r, std::string_view text, float size, Rgba colour);
// The toolkit's tooltip for the item just drawn, while it is hovered.
void plain_tooltip(std::string_view text);
struct Sensed {
  bool clicked = false;
  bool hovered = false;
  bool focused = false;
  unsigned id = 0;
};
// A click-sensing rectangle with the id (salt, key) under the current id;
// Enter on it while it has keyboard focus counts as a click.
Sensed sense(const Rect& r, std::string_view salt, std::string_view key = {});

// An Enter key press arrived this frame.
bool enter_pressed();

}  // namespace sketvane::ui
