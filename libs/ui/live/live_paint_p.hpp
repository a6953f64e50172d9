#pragma once

// Drawing helpers the live-session painters share: measured and placed
// text at a size, and the speech-bubble shape (a sharp corner towards the
// pointer at the top left, round elsewhere).

#include <imgui.h>

#include <string_view>

#include "ui/theme.hpp"
#include "ui/window_model.hpp"

namespace sketvane::ui::live_paint {

// Wrapped at `wrap` points when it is positive.
ImVec2 text_size(ImFont* face, float size, std::string_view text, float wrap = 0.0f);
void text(ImDrawList* painter, ImFont* face, float size, float x, float y, Rgba colour, std::string_view text,
          float wrap = 0.0f);
// Corner radius 2 at the top left, 14 at the other three.
void speech_shape(ImDrawList* painter, const Rect& r, Rgba colour);

}  // namespace sketvane::ui::live_paint
