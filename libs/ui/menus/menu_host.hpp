#pragma once

// The window-level popups: the main menu, the canvas context menu and the
// actions palette. Called once per frame after the keyboard shortcuts; it
// shows whichever is open, decides when each closes, and hands the action
// the palette chose to the menu actions. The colour picker windows run
// between the context menu and the palette so that they stack above the
// menus.

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "doc/tree/node_id.hpp"
#include "ui/menus/menu_rows.hpp"

namespace sketvane::ui {

inline constexpr float kMainMenuX = 8.0f;
inline constexpr float kMainMenuY = 88.0f;
inline constexpr float kPaletteHalfWidth = 260.0f;
inline constexpr float kPaletteTop = 120.0f;

// The open canvas context menu: where it opened (screen points) and the
// layers it acts on.
struct ContextMenuAt {
  std::array<float, 2> position{};
  std::vector<doc::NodeId> layers;
};

// This frame's input as the closing rules read it.
struct MenuInput {
  bool pointer_pressed = false;      // some pointer button went down this frame
  bool pointer_known = true;         // the pointer has a position
  bool layer_under_pointer = true;   // some layer of the window lies under it
  bool escape = false;               // the frame's Escape is this menu's (`escape_closes`)
  bool pointer_over_popup = false;
};

// The main menu closes on its content's close request, or on a press or
// Escape while the pointer is not over it. A press that finds no layer
// under the pointer counts as no press.
bool main_menu_closes(const MenuInput& input, bool close_request);
// The context menu closes on a press outside it (or one without a pointer
// position), its content's close request, or Escape wherever the pointer is.
bool context_menu_closes(const MenuInput& input, bool close_request);

enum class PaletteStep : std::uint8_t { Stay, Close, CloseAndRun };
// Escape closes the palette (running an action chosen in the same frame);
// a choice closes it and runs the action.
PaletteStep palette_step(bool escape, bool chosen);

// The state the host reads and writes; the window's UI state owns it.
struct MenuHostState {
  bool* main_menu_open = nullptr;
  std::optional<ContextMenuAt>* context_menu = nullptr;
  std::optional<std::string>* palette = nullptr;
  bool* context_menu_key_request = nullptr;
};

// The popups' bodies and what the host hands on. An empty body shows an
// empty frame.
struct MenuHostHooks {
  std::function<void(const UiTokens& tokens, bool& close)> main_menu;
  std::function<void(const UiTokens& tokens, const ContextMenuAt& menu, bool& close)> context_menu;
  // Opens the context menu for the keyboard's focus (the focused layer row
  // or the canvas).
  std::function<void()> place_context_menu_by_keyboard;
  // The widget that had keyboard focus when a popup took it.
  std::function<void(WidgetId widget, WidgetId popup)> note_focus_return;
  std::function<void()> colour_pickers;
  std::function<void(std::string& search, std::optional<std::string>& chosen)> palette_body;
  std::function<void(std::string_view id)> run_menu_action;
  std::function<void(double seconds)> request_repaint;
};

void menu_host(const MenuHostState& state, const MenuHostHooks& hooks);

// The palette's frame: fill colour 1, a 1-point outline in colour 3 and a
// wide shadow in colour 27.
PopupLook palette_look(const UiTokens& tokens);

}  // namespace sketvane::ui
