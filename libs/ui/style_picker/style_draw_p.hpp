#pragma once

// Drawing helpers shared by the style picker's files.

#include <imgui.h>

#include <string_view>

#include "ui/a11y/describe.hpp"
#include "ui/icons.hpp"
#include "ui/theme.hpp"
#include "ui/ui_fonts.hpp"
#include "ui/window_model.hpp"

namespace sketvane::ui::style_draw {

float text_width(std::string_view text, float size, ImFont* face = nullptr);
// Left-aligned at x, centred on cy, clipped to `clip` when given.
void text_at(ImDrawList* dl, float x, float cy, Rgba colour, std::string_view text, float size,
             const Rect* clip = nullptr, ImFont* face = nullptr);
// The text shortened with an ellipsis to `width` at `size`.
std::string elide(std::string_view text, float width, float size, ImFont* face = nullptr);
void icon_in(ImDrawList* dl, const Rect& square, Icon icon, Rgba colour);
// A button of the picker in `square`: hover fill, icon inset by 5, the
// tooltip as its hover text and accessible label.
ItemResponse picker_icon_button(const Rect& square, Icon icon, std::string_view tooltip);
// 10-point muted text on its own row.
void style_section_label(std::string_view text);
// The pointer is in the rectangle.
bool pointer_in(const Rect& r);
// A primary click or a keyboard activation of the last item.
bool activated(const ItemResponse& r);

}  // namespace sketvane::ui::style_draw
