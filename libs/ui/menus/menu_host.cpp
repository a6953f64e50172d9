/*
 * Draws the window's popups once per frame and decides when each closes. Each menu is drawn first,
 * because its rectangle and its content's close request feed the closing rule that runs right
 * after. The rules themselves are pure functions of MenuInput, which lets them be tested without a
 * window. The state is reached through pointers, and a null pointer or an empty hook just skips
 * its part.
 */
#include "ui/menus/menu_host.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include "ui/menus/menu_bar.hpp"
#include "ui/widgets/escape_levels.hpp"

namespace sketvane::ui {

namespace {

MenuInput frame_input() {
  const ImGuiContext& g = *ImGui::GetCurrentContext();
  const ImGuiIO& io = ImGui::GetIO();
  MenuInput in;
  // Any button counts, so a right or middle press outside closes a menu as well.
  for (bool clicked : io.MouseClicked) in.pointer_pressed = in.pointer_pressed || clicked;
  in.pointer_known = ImGui::IsMousePosValid();
  in.layer_under_pointer = g.HoveredWindow != nullptr;
  return in;
}

}  // namespace

bool main_menu_closes(const MenuInput& input, bool close_request) {
  if (close_request) return true;
  // Without a pointer position nothing can be said about the layer below, so such a press counts
  // in any case.
  const bool pressed = input.pointer_pressed && (!input.pointer_known || input.layer_under_pointer);
  return (pressed || input.escape) && !(input.pointer_known && input.pointer_over_popup);
}

bool context_menu_closes(const MenuInput& input, bool close_request) {
  if (input.pointer_pressed) {
    if (!input.pointer_known) return true;
    if (input.layer_under_pointer && !input.pointer_over_popup) return true;
  }
  return close_request || input.escape;
}

PaletteStep palette_step(bool escape, bool chosen) {
  // The choice is tested first, so an Escape in the same frame can't discard it.
  if (chosen) return PaletteStep::CloseAndRun;
  return escape ? PaletteStep::Close : PaletteStep::Stay;
}

PopupLook palette_look(const UiTokens& tokens) {
  return {.margin = 8,
          .radius = 13,
          .fill = tokens.bg_panel,
          .outline = tokens.border,
          .outline_width = 1,
          .shadow_dx = 0,
          .shadow_dy = 8,
          .blur = 32,
          .shadow = tokens.shadow};
}

namespace {

// A press inside an open submenu is a press on the menu, not outside it.
bool over_submenu(const WidgetMemory& memory) {
  const ImVec2 mouse = ImGui::GetIO().MousePos;
  return ImGui::IsMousePosValid(&mouse) && pointer_over_submenu(memory, ImGui::GetFrameCount(), mouse.x, mouse.y);
}

}  // namespace

void menu_host(const MenuHostState& state, const MenuHostHooks& hooks) {
  WidgetMemory& memory = widget_memory(ImGui::GetCurrentContext());
  const UiTokens tokens = ui_tokens(memory);
  MenuInput input = frame_input();

  if (state.main_menu_open && *state.main_menu_open) {
    bool close = false;
    const MenuFrameResponse frame = menu_frame("main_menu", kMainMenuX, kMainMenuY, kMinMenuWidth, [&] {
      if (hooks.main_menu) hooks.main_menu(tokens, close);
    });
    // These two fields belong to one menu at a time; the context menu below overwrites them, while
    // the pointer fields serve both.
    input.pointer_over_popup = frame.hovered || over_submenu(memory);
    input.escape = escape_closes(widget_id("main_menu"), WhileTyping::Closes);
    if (main_menu_closes(input, close)) *state.main_menu_open = false;
  }

  // Handled before the context menu is drawn, so a menu placed by the keyboard appears in this
  // same frame.
  if (state.context_menu_key_request && *state.context_menu_key_request) {
    *state.context_menu_key_request = false;
    if (hooks.place_context_menu_by_keyboard) hooks.place_context_menu_by_keyboard();
  }

  if (state.context_menu && *state.context_menu) {
    const ImGuiContext& g = *ImGui::GetCurrentContext();
    if (g.NavId != 0 && hooks.note_focus_return) hooks.note_focus_return(WidgetId(g.NavId), widget_id("ctx_menu"));
    // A copy, so the position and layers stay valid even if the content changes the state while it
    // draws.
    const ContextMenuAt menu = **state.context_menu;
    bool close = false;
    const MenuFrameResponse frame = menu_frame("ctx_menu", menu.position[0], menu.position[1], kMinMenuWidth, [&] {
      if (hooks.context_menu) hooks.context_menu(tokens, menu, close);
    });
    input.pointer_over_popup = frame.hovered || over_submenu(memory);
    input.escape = escape_closes(widget_id("ctx_menu"), WhileTyping::Closes);
    if (context_menu_closes(input, close)) {
      state.context_menu->reset();
      // Without this the next context menu would come up with its layer submenu already open.
      forget_select_layer_submenu(memory);
    }
  }

  if (hooks.colour_pickers) hooks.colour_pickers();

  if (state.palette && *state.palette) {
    const ImGuiViewport* screen = ImGui::GetMainViewport();
    const float x = screen->Pos.x + screen->Size.x / 2 - kPaletteHalfWidth;
    const float y = screen->Pos.y + kPaletteTop;
    // The body edits a copy of the search, which is written back only if the palette stays open.
    std::string search = **state.palette;
    std::optional<std::string> chosen;
    (void)framed_popup("palette", x, y, 0, palette_look(tokens), [&] {
      if (hooks.palette_body) hooks.palette_body(search, chosen);
    });
    switch (palette_step(escape_closes(widget_id("palette"), WhileTyping::Closes), chosen.has_value())) {
      case PaletteStep::Stay:
        *state.palette = std::move(search);
        break;
      case PaletteStep::Close:
        state.palette->reset();
        break;
      case PaletteStep::CloseAndRun:
        state.palette->reset();
        // The palette is reset before the action runs, so an action that opens it again isn't
        // undone. `chosen` holds a value whenever this case is reached.
        if (hooks.run_menu_action) hooks.run_menu_action(*chosen);
        break;
    }
  }

  // The flag is taken first, so it is cleared even when there is no repaint hook.
  if (take_menu_repaint(memory) && hooks.request_repaint) hooks.request_repaint(0);
}

}  // namespace sketvane::ui
