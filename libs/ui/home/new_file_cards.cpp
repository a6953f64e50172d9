/*
 * Draws two fixed-size cards side by side and reports which of them was clicked in the current
 * frame, leaving the caller to run anything. new_file_cards places the rectangles, and action_card
 * senses, describes and paints each one in immediate mode, so the call belongs inside an ImGui
 * window on every frame the cards should show. Nothing is kept here between frames.
 */
#include "ui/home/new_file_cards.hpp"

#include <imgui.h>

#include <cfloat>
#include <string>
#include <string_view>

#include "ui/a11y/describe.hpp"
#include "ui/icons.hpp"
#include "ui/theme.hpp"
#include "ui/translate.hpp"
#include "ui/text_faces.hpp"
#include "ui/ui_fonts.hpp"
#include "ui/widget_memory.hpp"
#include "ui/widgets/buttons.hpp"
#include "ui/widgets/labels.hpp"

namespace sketvane::ui {

namespace {

constexpr float kCardWidth = 260.0f;
constexpr float kCardHeight = 72.0f;
constexpr float kCardGap = 20.0f;
constexpr Rgba kTileBlue = hex(0x0D99FF);
constexpr Rgba kWhite = hex(0xFFFFFF);

// A scale of zero or less falls back to 1, so icons are not painted at a zero pixel scale.
float points_to_pixels() {
  const float s = ImGui::GetIO().DisplayFramebufferScale.x;
  return s > 0 ? s : 1.0f;
}

// Text left-aligned at x and centred on y.
void text_at(ImDrawList* dl, KitFont font, float x, float cy, Rgba colour, const std::string& text) {
  ImFont* face = font.font ? font.font : ImGui::GetFont();
  const ImVec2 size = face->CalcTextSizeA(font.size, FLT_MAX, 0.0f, text.c_str());
  dl->AddText(face, font.size, {x, cy - size.y / 2}, colour, text.c_str());
}

// One card: an icon tile, the title and the subtitle below it; true when
// activated.
bool action_card(const Rect& rect, std::string_view key, Icon icon, std::string_view title,
                 std::string_view subtitle) {
  WidgetMemory& memory = widget_memory(ImGui::GetCurrentContext());
  const UiTokens tokens = ui_tokens(memory);
  // The key keeps the two cards' widget ids apart, and sensing comes before painting because the
  // fill depends on the hover state.
  const ItemResponse response = sense_area(rect, widget_id("home_action_card", key));
  describe_button(memory, response, title);
  ImDrawList* dl = ImGui::GetWindowDrawList();
  const ImVec2 min{rect.min_x, rect.min_y}, max{rect.max_x, rect.max_y};
  dl->AddRectFilled(min, max, response.hovered ? tokens.bg_hover : tokens.bg, 8.0f);
  dl->AddRect(min, max, tokens.border, 8.0f, 0, 1.0f);
  const float middle = (rect.min_y + rect.max_y) / 2;
  const Rect tile{rect.min_x + 16, middle - 16, rect.min_x + 48, middle + 16};
  dl->AddRectFilled({tile.min_x, tile.min_y}, {tile.max_x, tile.max_y}, kTileBlue, 6.0f);
  paint_icon(dl, {tile.min_x + 8, tile.min_y + 8, tile.max_x - 8, tile.max_y - 8}, icon, kWhite, points_to_pixels());
  // Text starts 60 points in, after the tile; 260 - 72 = 188 points of room end it at 248, 12
  // short of the card's edge.
  const float room = kCardWidth - 72.0f;
  const KitFont title_font = semibold_font(12.0f);
  const KitFont subtitle_font = ui_font(11.0f);
  text_at(dl, title_font, rect.min_x + 60, middle - 8, tokens.text, fit_label(title, room, title_font));
  text_at(dl, subtitle_font, rect.min_x + 60, middle + 9, tokens.text_secondary,
          fit_label(subtitle, room, subtitle_font));
  return response.clicked;
}

}  // namespace

NewFileCards new_file_cards(const Rect& area) {
  NewFileCards out;
  // Only the area's top-left corner counts: with min_x at 0 the cards span 0 to 260 and 280 to
  // 540, however narrow the area is.
  const Rect first{area.min_x, area.min_y, area.min_x + kCardWidth, area.min_y + kCardHeight};
  const Rect second{first.max_x + kCardGap, first.min_y, first.max_x + kCardGap + kCardWidth, first.max_y};
  out.new_clicked = action_card(first, "new", Icon::Plus, tr("New design file"), tr("Start from a blank canvas"));
  out.open_clicked = action_card(second, "open", Icon::Page, tr("Open file"), tr("Open .sketvane, .svg or images"));
  return out;
}

}  // namespace sketvane::ui
