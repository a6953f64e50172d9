/*
 * Draws one compact field and passes on the text committed in it. glyph_field reserves its space
 * in the layout, lets typed_entry handle the input over that rectangle, and then picks the border
 * and decides whether to paint the value from the state typed_entry reports. The glyph comes from
 * glyph_picture as strokes around a centre point.
 */
#include "ui/typography/glyph_field.hpp"

#include <imgui.h>

#include <cfloat>
#include <cmath>

#include "ui/a11y/describe.hpp"
#include "ui/text_faces.hpp"
#include "ui/theme.hpp"
#include "ui/translate.hpp"
#include "ui/widgets/text_fields.hpp"

namespace sketvane::ui {

namespace {

constexpr float kFieldHeight = 24.0f;

// Rounds the top-left corner after centring: a text 7 wide around cx 12 starts at floor(12 - 3.5 +
// 0.5) = 9.
void centred_text(ImDrawList* dl, float size, float cx, float cy, Rgba colour, std::string_view text) {
  ImFont* font = ImGui::GetFont();
  const ImVec2 s = font->CalcTextSizeA(size, FLT_MAX, 0.0f, text.data(), text.data() + text.size());
  dl->AddText(face_for_size(font, size), size,
              {std::floor(cx - s.x / 2 + 0.5f), std::floor(cy - s.y / 2 + 0.5f)}, colour, text.data(),
              text.data() + text.size());
}

}  // namespace

GlyphPicture glyph_picture(std::uint8_t glyph) {
  switch (glyph) {
    case 0:
      return {{{-5, -6, 5, -6}, {-5, 6, 5, 6}}, true};
    case 1:
      return {{{-6, -5, -6, 5}, {6, -5, 6, 5}}, true};
    default:
      // Two pairs of strokes, 2.5 apart within a pair and 5 between the pairs. Any number other
      // than 0 and 1 ends up here.
      return {{{-5, -5, 5, -5}, {-5, -2.5f, 5, -2.5f}, {-5, 2.5f, 5, 2.5f}, {-5, 5, 5, 5}}, false};
  }
}

std::string glyph_field_initial_text(std::string_view value_text) {
  // Compares with the translated word, so the caller must pass the text in the current language
  // for it to be recognised.
  if (value_text == tr("Mixed")) return {};
  return std::string(value_text);
}

std::optional<std::string> glyph_field(WidgetId id, std::uint8_t glyph, std::string_view value_text, float width,
                                       std::string_view label) {
  const UiTokens tokens = ui_tokens(widget_memory(ImGui::GetCurrentContext()));
  const ImVec2 at = ImGui::GetCursorScreenPos();
  ImGui::Dummy({width, kFieldHeight});
  const Rect r{at.x, at.y, at.x + width, at.y + kFieldHeight};
  const float cx = r.min_x + 12.0f;
  const float cy = (r.min_y + r.max_y) * 0.5f;
  ImDrawList* dl = ImGui::GetWindowDrawList();
  dl->AddRectFilled({r.min_x, r.min_y}, {r.max_x, r.max_y}, tokens.field_fill(), 5.0f);

  const Rect box{r.min_x + 24.0f + 2.0f, r.min_y + 4.0f, r.max_x - 2.0f, r.max_y - 4.0f};
  // Starts 26 points in, past the glyph, and is 30 narrower than the field: a width of 100 gives
  // an entry from 26 to 96. The floor of 1 keeps the rectangle from turning inside out in a very
  // narrow field.
  const Rect box_sized{box.min_x, box.min_y, box.min_x + std::max(width - 24.0f - 6.0f, 1.0f), box.max_y};
  // The position below the field, restored after the entry so that whatever cursor moves it makes
  // do not shift the items that follow.
  const ImVec2 after = ImGui::GetCursorScreenPos();
  const TypedEntry entry =
      typed_entry(id, r, box_sized, label, value_text, glyph_field_initial_text(value_text), 11.0f);
  ImGui::SetCursorScreenPos(after);
  // Typing takes precedence over hovering, so one border at most is drawn. The half-point inset
  // centres the 1-point line inside the field's edge.
  if (entry.typing) {
    dl->AddRect({r.min_x + 0.5f, r.min_y + 0.5f}, {r.max_x - 0.5f, r.max_y - 0.5f}, tokens.accent_color(), 5.0f, 0,
                1.0f);
  } else if (entry.hovered) {
    dl->AddRect({r.min_x + 0.5f, r.min_y + 0.5f}, {r.max_x - 0.5f, r.max_y - 0.5f}, tokens.hover_border(), 5.0f, 0,
                1.0f);
  }
  if (entry.hovered && !entry.typing && !label.empty()) show_tooltip(label);

  const GlyphPicture picture = glyph_picture(glyph);
  for (const GlyphLine& l : picture.lines) {
    dl->AddLine({cx + l.x0, cy + l.y0}, {cx + l.x1, cy + l.y1}, tokens.icon_secondary, 1.0f);
  }
  if (picture.letter_a) centred_text(dl, 9.5f, cx, cy, tokens.icon_secondary, "A");
  // Left out while typing, as the value would otherwise be painted in the same place as the text
  // being entered.
  if (!entry.typing) {
    ImFont* font = ImGui::GetFont();
    const ImVec2 s = font->CalcTextSizeA(11.0f, FLT_MAX, 0.0f, value_text.data(), value_text.data() + value_text.size());
    const Rgba colour = value_text == tr("Mixed") ? tokens.text_tertiary : tokens.text_color();
    const ImVec4 clip(r.min_x + 26.0f, r.min_y, r.max_x - 2.0f, r.max_y);
    dl->AddText(face_for_size(font, 11.0f), 11.0f, {r.min_x + 26.0f, std::floor(cy - s.y / 2 + 0.5f)}, colour,
                value_text.data(), value_text.data() + value_text.size(), 0.0f, &clip);
  }
  return entry.committed;
}

}  // namespace sketvane::ui
