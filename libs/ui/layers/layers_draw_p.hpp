#pragma once

// Painting helpers of the left panel's files: rectangles and texts in
// points on the toolkit's draw list, and widget ids made from a salt and a
// layer id under the current window's id.

#include <imgui.h>
#include <imgui_internal.h>

#include <cstdint>
#include <string_view>

#include "ui/text_faces.hpp"
#include "ui/theme.hpp"
#include "ui/window_model.hpp"

namespace sketvane::ui::layers_draw {

inline constexpr Rgba kAccentBlue = hex(0x0D99FF);
inline constexpr Rgba kPurple = hex(0x9747FF);

inline ImGuiID part_id(ImGuiID seed, std::string_view salt, std::uint64_t key) {
  seed = ImHashData(salt.data(), salt.size(), seed);
  const ImGuiID id = ImHashData(&key, sizeof key, seed);
  return id == 0 ? 1 : id;
}

inline Rect square(float cx, float cy, float side) {
  return {cx - side / 2, cy - side / 2, cx + side / 2, cy + side / 2};
}
inline Rect inset(const Rect& r, float d) { return {r.min_x + d, r.min_y + d, r.max_x - d, r.max_y - d}; }

inline void fill(ImDrawList* dl, const Rect& r, Rgba colour, float radius) {
  dl->AddRectFilled(ImVec2(r.min_x, r.min_y), ImVec2(r.max_x, r.max_y), colour, radius);
}
// A 1-point outline inside the rectangle's edge.
inline void outline(ImDrawList* dl, const Rect& r, Rgba colour, float radius) {
  dl->AddRect(ImVec2(r.min_x + 0.5f, r.min_y + 0.5f), ImVec2(r.max_x - 0.5f, r.max_y - 0.5f), colour, radius, 0,
              1.0f);
}

// Text starting at x, vertically centred on cy; the current font when
// `font` is null.
inline void text_at(ImDrawList* dl, float x, float cy, std::string_view text, float size, Rgba colour,
                    ImFont* font) {
  if (!font) font = ImGui::GetFont();
  const ImVec2 s = font->CalcTextSizeA(size, FLT_MAX, 0.0f, text.data(), text.data() + text.size());
  dl->AddText(face_for_size(font, size), size, ImVec2(IM_FLOOR(x + 0.5f), IM_FLOOR(cy - s.y / 2 + 0.5f)),
              colour, text.data(), text.data() + text.size());
}
inline float text_width(std::string_view text, float size, ImFont* font) {
  if (!font) font = ImGui::GetFont();
  return font->CalcTextSizeA(size, FLT_MAX, 0.0f, text.data(), text.data() + text.size()).x;
}

}  // namespace sketvane::ui::layers_draw
