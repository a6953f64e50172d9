#pragma once

// What the version history panel and its Branches section share to draw
// their rows: a full-width row at the layout cursor, texts placed by their
// vertical centre, the token colours by number, and the "More" button that
// shows while its row is hovered.

#include <cstdint>
#include <functional>
#include <string_view>

#include "ui/a11y/describe.hpp"
#include "ui/theme.hpp"
#include "ui/ui_fonts.hpp"
#include "ui/window_model.hpp"

struct ImDrawList;

namespace sketvane::ui::versions_draw {

// A row `height` high across the available width at the layout cursor.
Rect take_row(float height);

// A widget id from the salt and a text under the current window's id.
WidgetId row_id(std::string_view salt, std::string_view key);

// The pointer is over the rectangle of the current window.
bool pointer_over(const Rect& r);

// The text from x, centred on cy, cut at `clip_right`.
void text_at(ImDrawList* dl, float x, float cy, std::string_view text, KitFont font, Rgba colour,
             float clip_right = 1e9f);
float text_width(std::string_view text, KitFont font);

// A row of wrapped text across the available width, `left` and `right`
// points in from its sides, with `top` and `bottom` points of margin.
void wrapped_block(std::string_view text, float left, float right, float top, float bottom, float size,
                   Rgba colour);
// The height of the text wrapped at `wrap` points, and the same drawn.
float wrapped_height(std::string_view text, float size, float wrap);
void wrapped_text(ImDrawList* dl, float x, float y, std::string_view text, float size, float wrap, Rgba colour);

// The 24-point "More" square centred 22 left of the row's right edge and
// `centre_y` below its top, with the three dots, shown while the row is
// hovered or its menu is open; its menu body runs while open. Sensed
// before its row, so that the pointer over it is not the row's.
struct MoreButton {
  bool menu_open = false;
  bool hovered = false;
};
MoreButton more_button(const Rect& row, float centre_y, WidgetId id, bool row_hovered, const UiTokens& tokens,
                       const std::function<void()>& menu_body);

}  // namespace sketvane::ui::versions_draw
