#pragma once

// What the comment panels share to draw: texts through the toolkit with
// their emoji as stand-in glyphs, lines wrapped at a width, and colours by
// their token number.

#include <imgui.h>

#include <string>
#include <string_view>
#include <vector>

#include "ui/comments/comment_glyphs.hpp"
#include "ui/text_faces.hpp"
#include "ui/theme.hpp"
#include "ui/ui_fonts.hpp"

namespace sketvane::ui::comments_draw {

inline ImFont* face(KitFont font) { return face_for_size(font.font ? font.font : ImGui::GetFont(), font.size); }

inline float text_width(std::string_view text, KitFont font) {
  const std::string shown = drawable_text(text);
  return face(font)->CalcTextSizeA(font.size, FLT_MAX, 0.0f, shown.data(), shown.data() + shown.size()).x;
}

// The text from x with its vertical centre at cy, cut at clip_right.
inline void text_at(ImDrawList* dl, float x, float cy, std::string_view text, KitFont font, Rgba colour,
                    float clip_right = 1e9f) {
  const std::string shown = drawable_text(text);
  ImFont* f = face(font);
  const float h = f->CalcTextSizeA(font.size, FLT_MAX, 0.0f, "Ag").y;
  const ImVec4 clip(x, cy - h, clip_right, cy + h);
  dl->AddText(f, font.size, ImVec2(x, cy - h * 0.5f), colour, shown.data(), shown.data() + shown.size(), 0.0f, &clip);
}

// The text laid out at `width`: one entry per line, as the toolkit wraps.
inline std::vector<std::string> wrapped_lines(std::string_view text, KitFont font, float width) {
  const std::string shown = drawable_text(text);
  ImFont* f = face(font);
  std::vector<std::string> lines;
  const char* s = shown.data();
  const char* end = s + shown.size();
  const float scale = font.size / f->FontSize;
  while (s < end) {
    const char* nl = s;
    while (nl < end && *nl != '\n') ++nl;
    const char* line = s;
    while (line < nl) {
      const char* cut = f->CalcWordWrapPositionA(scale, line, nl, std::max(width, 1.0f));
      if (cut == line) cut = line + 1;
      lines.emplace_back(line, cut);
      line = cut;
      while (line < nl && (*line == ' ' || *line == '\t')) ++line;
    }
    if (nl == s) lines.emplace_back();
    s = nl < end ? nl + 1 : end;
  }
  return lines;
}

inline Rgba tok(const UiTokens& t, std::size_t n) { return token_colour(t, n); }

}  // namespace sketvane::ui::comments_draw
