/*
 * Draws the caption, outlined button and choice rows straight at the ImGui layout cursor. Each row
 * first claims its strip; a clickable one then senses the pointer over its rectangle, reports
 * itself for accessibility and paints from the response, so hover fill and click belong to the
 * same frame. The button's geometry is worked out apart from the painting, as plain numbers that
 * can be checked on their own.
 */
#include "ui/right/small_widgets.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "ui/a11y/describe.hpp"
#include "ui/text_faces.hpp"
#include "ui/widget_memory.hpp"
#include "ui/widgets/buttons.hpp"

namespace sketvane::ui::right {

namespace {

// The cursor is read before Dummy moves it past the strip. Dummy only reserves room, so a
// clickable row has to sense the returned rectangle itself.
Rect take(float width, float height) {
  const ImVec2 at = ImGui::GetCursorScreenPos();
  ImGui::Dummy({width, height});
  return {at.x, at.y, at.x + width, at.y + height};
}

// The salt keeps a button and a choice row with the same text apart. Two rows of one kind with
// equal texts in the same ID scope share an id, so a caller has to push an ID around them.
WidgetId salted_id(std::string_view salt, std::string_view text) {
  ImGui::PushID(salt.data(), salt.data() + salt.size());
  const ImGuiID id = ImGui::GetID(text.data(), text.data() + text.size());
  ImGui::PopID();
  // ImGui uses 0 for "no item", so a hash of 0 is moved to 1.
  return id == 0 ? 1 : id;
}

void paint_text(ImDrawList* dl, ImFont* font, float size, float x, float cy, Rgba colour, std::string_view text) {
  const ImVec2 s = font->CalcTextSizeA(size, FLT_MAX, 0.0f, text.data(), text.data() + text.size());
  // Rounded to whole points: a text 10.5 high centred on 11 starts at floor(5.75 + 0.5) = 6.
  dl->AddText(face_for_size(font, size), size, {std::floor(x + 0.5f), std::floor(cy - s.y / 2 + 0.5f)},
              colour, text.data(), text.data() + text.size());
}

}  // namespace

void menu_caption(const UiTokens& tokens, std::string_view text) {
  const Rect strip = take(ImGui::GetContentRegionAvail().x, 22.0f);
  paint_text(ImGui::GetWindowDrawList(), ImGui::GetFont(), 10.5f, strip.min_x + 8.0f, (strip.min_y + strip.max_y) / 2,
             tokens.text_secondary, text);
}

OutlineButtonPicture outline_button_picture(const Rect& button, bool hovered, const OutlineButtonColors& colors,
                                            float label_width, float label_height) {
  const float cx = (button.min_x + button.max_x) / 2;
  const float cy = (button.min_y + button.max_y) / 2;
  OutlineButtonPicture out;
  if (hovered) out.fill = colors.hover_fill;
  out.outline = colors.outline;
  // ImGui does not wrap at a width of 0 or less, so a button of 16 points or narrower still gets
  // 1.
  out.wrap_width = std::max(outline_button_wrap_width(button), 1.0f);
  // For a button {16, 8, 224, 32} and a label 150 × 30 the corner is floor(45.5) = 45, floor(5.5)
  // = 5; a label taller than the button sticks out above and below.
  out.text_block = {std::floor(cx - label_width / 2 + 0.5f), std::floor(cy - label_height / 2 + 0.5f), 0, 0};
  out.text_block.max_x = out.text_block.min_x + label_width;
  out.text_block.max_y = out.text_block.min_y + label_height;
  return out;
}

bool outline_button_row(float height, float margin, const OutlineButtonColors& colors, std::string_view text) {
  const Rect strip = take(ImGui::GetContentRegionAvail().x, height);
  // The button stays 24 high whatever the row's height, so even room needs height = 2 * margin +
  // 24, as with 40 and 8. In a strip under 32 wide the right edge is held at the left one, giving
  // zero width, not a negative one.
  const Rect button{strip.min_x + 16.0f, strip.min_y + margin, std::max(strip.min_x + 16.0f, strip.max_x - 16.0f),
                    strip.min_y + margin + 24.0f};
  WidgetMemory& memory = widget_memory(ImGui::GetCurrentContext());
  const ItemResponse response = sense_area(button, salted_id("outline_button_row", text));
  describe_button(memory, response, text);
  ImFont* font = ImGui::GetFont();
  // Must equal the picture's wrap width, or the label would be centred by a size it is not drawn
  // at.
  const float wrap = std::max(outline_button_wrap_width(button), 1.0f);
  const ImVec2 size = font->CalcTextSizeA(11.0f, FLT_MAX, wrap, text.data(), text.data() + text.size());
  const OutlineButtonPicture picture = outline_button_picture(button, response.hovered, colors, size.x, size.y);
  ImDrawList* dl = ImGui::GetWindowDrawList();
  if (picture.fill) dl->AddRectFilled({button.min_x, button.min_y}, {button.max_x, button.max_y}, *picture.fill, 5.0f);
  dl->AddRect({button.min_x + 0.5f, button.min_y + 0.5f}, {button.max_x - 0.5f, button.max_y - 0.5f},
              picture.outline, 5.0f, 0, 1.0f);
  dl->AddText(face_for_size(font, 11.0f), 11.0f, {picture.text_block.min_x, picture.text_block.min_y},
              colors.text, text.data(), text.data() + text.size(), picture.wrap_width);
  return response.clicked;
}

bool choice_row(Rgba hover_fill, Rgba text_color, std::string_view text) {
  const Rect row = take(320.0f, 30.0f);
  WidgetMemory& memory = widget_memory(ImGui::GetCurrentContext());
  const ItemResponse response = sense_area(row, salted_id("choice_row", text));
  describe_button(memory, response, text);
  ImDrawList* dl = ImGui::GetWindowDrawList();
  // Painted before the label, since later draws cover earlier ones.
  if (response.hovered) dl->AddRectFilled({row.min_x, row.min_y}, {row.max_x, row.max_y}, hover_fill, 5.0f);
  paint_text(dl, ImGui::GetFont(), 12.0f, row.min_x + 10.0f, (row.min_y + row.max_y) / 2, text_color, text);
  return response.clicked;
}

}  // namespace sketvane::ui::right
