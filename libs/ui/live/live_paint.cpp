/*
 * Measures and draws text and fills the speech bubble straight into an ImGui draw list. Measuring
 * and drawing pick the face through the same face_for_size call, so a box sized by text_size fits
 * what text draws when both get the same size and wrap.
 */
#include <algorithm>
#include <cfloat>
#include <numbers>

#include <imgui_internal.h>

#include "ui/live/live_paint_p.hpp"
#include "ui/text_faces.hpp"

namespace sketvane::ui::live_paint {

ImVec2 text_size(ImFont* face, float size, std::string_view text, float wrap) {
  ImFont* f = face_for_size(face, size);
  // Empty text still has one line of height, so a tag without a name keeps its shape.
  if (!f || text.empty()) return {0.0f, size};
  return f->CalcTextSizeA(size, FLT_MAX, wrap, text.data(), text.data() + text.size());
}

void text(ImDrawList* painter, ImFont* face, float size, float x, float y, Rgba colour, std::string_view text,
          float wrap) {
  if (text.empty()) return;
  painter->AddText(face_for_size(face, size), size, {IM_FLOOR(x + 0.5f), IM_FLOOR(y + 0.5f)}, colour, text.data(),
                   text.data() + text.size(), wrap);
}

void speech_shape(ImDrawList* painter, const Rect& r, Rgba colour) {
  const float w = r.max_x - r.min_x, h = r.max_y - r.min_y;
  // Negated so that NaN sizes are refused too.
  if (!(w > 0 && h > 0)) return;
  // Half the shorter side caps the radius: a box 20 high gets 10, not 14, and the arcs never
  // cross.
  const float big = std::min(14.0f, std::min(w, h) / 2), small = std::min(2.0f, big);
  constexpr float pi = std::numbers::pi_v<float>;
  painter->PathClear();
  painter->PathArcTo({r.min_x + small, r.min_y + small}, small, pi, 1.5f * pi);
  painter->PathArcTo({r.max_x - big, r.min_y + big}, big, 1.5f * pi, 2.0f * pi);
  painter->PathArcTo({r.max_x - big, r.max_y - big}, big, 0.0f, 0.5f * pi);
  painter->PathArcTo({r.min_x + big, r.max_y - big}, big, 0.5f * pi, pi);
  painter->PathFillConvex(colour);
}

}  // namespace sketvane::ui::live_paint
