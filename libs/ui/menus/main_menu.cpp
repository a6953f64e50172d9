/*
 * Draws the body of the main menu anew each frame: the actions row first, then one row per menu
 * name, with the open submenu's popup beside its row. Which submenu is open is kept in the
 * WidgetMemory of the current ImGui context, so the choice lasts from one frame to the next
 * without state in these functions. Both public bodies only ever set `close` to true, so the
 * caller has to start it at false.
 */
#include "ui/menus/main_menu.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <cfloat>
#include <string>

#include "engine/core/shortcut_table.hpp"
#include "ui/a11y/a11y_state.hpp"
#include "ui/a11y/focus_imgui.hpp"
#include "ui/icons.hpp"
#include "ui/menus/main_menu_entries.hpp"
#include "ui/menus/menu_rows.hpp"
#include "ui/shortcuts/shortcut_keys.hpp"
#include "ui/shortcuts/toolkit_input.hpp"
#include "ui/text_faces.hpp"
#include "ui/translate.hpp"
#include "ui/widget_memory.hpp"
#include "ui/widgets/labels.hpp"

namespace sketvane::ui {

namespace {

constexpr float kMainSubmenuGap = 12.0f;

void paint_text(ImDrawList* list, ImVec2 at, Rgba colour, std::string_view text) {
  if (text.empty()) return;
  list->AddText(face_for_size(ImGui::GetFont(), kMenuFontSize), kMenuFontSize, at, colour, text.data(),
                text.data() + text.size());
}

// Width on a single line: FLT_MAX lifts the width limit and 0.0f turns wrapping off. It measures
// at kMenuFontSize, the size paint_text draws at, which right alignment depends on.
float text_width(std::string_view text) {
  if (text.empty()) return 0.0f;
  return ImGui::GetFont()->CalcTextSizeA(kMenuFontSize, FLT_MAX, 0.0f, text.data(), text.data() + text.size()).x;
}

// A zero or negative scale counts as 1, so the icon painter never gets an unusable factor.
float pixels_per_point() {
  const float s = ImGui::GetIO().DisplayFramebufferScale.x;
  return s > 0 ? s : 1.0f;
}

// The "Actions…" row; true when it was clicked or activated by keyboard.
bool actions_row(const MenuBodyHost& host, const UiTokens& tokens, float width) {
  // Read before the button, which moves the cursor on to the next row.
  const ImVec2 min = ImGui::GetCursorScreenPos();
  const bool clicked = ImGui::InvisibleButton("main_actions", ImVec2(width, kActionsRowHeight));
  note_focusable_item();
  const std::string_view label = tr("Actions…");
  // IsItemFocused asks about the last submitted item, so no other item may come between the button
  // and this check. The painting below goes to the draw list and adds none.
  if (ImGui::IsItemFocused()) a11y_set_label(widget_memory(ImGui::GetCurrentContext()), label);

  const ImVec2 max(min.x + width, min.y + kActionsRowHeight);
  ImDrawList* list = ImGui::GetWindowDrawList();
  list->AddRectFilled(ImVec2(min.x + 2, min.y + 2), ImVec2(max.x - 2, max.y - 2), kActionsRowFill, 5.0f);
  const float mid = (min.y + max.y) / 2;
  const Rgba colour = tokens.menu_text_secondary;
  // A 14 by 14 box centred 16 from the left edge, so it spans 9 to 23 and leaves a gap before the
  // label at 32.
  paint_icon(list, {min.x + 16 - 7, mid - 7, min.x + 16 + 7, mid + 7}, Icon::Search, colour, pixels_per_point());
  const float text_top = mid - kMenuFontSize / 2;
  paint_text(list, ImVec2(min.x + 32, text_top), colour, label);

  if (const std::optional<std::string> keys = menu_shortcut(host, "app.actions")) {
    const std::string shown = platform_key_label(*keys);
    // Right aligned: the text ends 10 before the row's edge, whatever its width.
    paint_text(list, ImVec2(max.x - 10 - text_width(shown), text_top), colour, shown);
  }
  return clicked;
}

// What was typed this frame, when it holds more than spaces (a space
// activates the focused row instead).
std::string typed_search() {
  std::string typed = frame_typed_text(ImGui::GetIO());
  // The cast keeps UTF-8 bytes from 0x80 up; as signed chars they would be negative and be erased
  // as control characters.
  std::erase_if(typed, [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; });
  // Spaces only count as nothing typed, but " ab" is returned with its leading space.
  if (typed.find_first_not_of(' ') == std::string::npos) return {};
  return typed;
}

}  // namespace

void main_menu(const MenuBodyHost& host, const UiTokens& tokens, bool& close) {
  WidgetMemory& memory = widget_memory(ImGui::GetCurrentContext());
  const float width = menu_width_setup();
  // A click wins over text typed in the same frame, so the palette is opened at most once.
  if (actions_row(host, tokens, width)) {
    if (host.open_palette) host.open_palette(std::string());
    close = true;
  } else if (const std::string typed = typed_search(); !typed.empty()) {
    // Typing with the menu open is a search of its actions, as a click on
    // the row and then the same letters would be.
    if (host.open_palette) host.open_palette(typed);
    close = true;
  }
  ImGui::Dummy(ImVec2(0, 6));
  for (std::string_view name : kMainMenuNames) {
    const ItemResponse row = submenu_row(tr(name), tokens.menu_text, tokens.menu_hover);
    // Nothing here clears the choice when the pointer leaves the row, so the submenu stays open
    // while the pointer crosses the gap to it.
    if (row.hovered || row.has_focus) set_main_submenu(memory, name);
    if (main_submenu(memory) != name) continue;
    if (!(row.rect.max_x > row.rect.min_x)) continue;
    const auto [x, y] = submenu_origin(row.rect, kMainSubmenuGap);
    // Built from the table's name, not its translation, so the popup keeps its ImGui id when the
    // language changes.
    const std::string id = "menu##" + std::string(name);
    const MenuFrameResponse frame =
        menu_frame(id.c_str(), x, y, kMinMenuWidth, [&] { main_submenu(host, name, close); },
                   submenu_flip(row.rect, kMainSubmenuGap));
    note_submenu_rect(memory, ImGui::GetFrameCount(), frame.rect);
  }
}

void main_submenu(const MenuBodyHost& host, std::string_view name, bool& close) {
  menu_width_setup();
  if (menu_contents(host, name)) close = true;
}

}  // namespace sketvane::ui
