#pragma once

// Present mode: the editor window handed over whole to the player. Each UI
// frame it polls the controllers, runs the player in the window with the
// inspect pane beside it while inspect is on, handles the present-mode keys
// (Escape, C and Shift+C, F), hands links and widget clicks to the editor,
// keeps the player's options for the next presentation and runs the
// responsive switch as a command.

#include <string_view>
#include <vector>

namespace sketvane::ui {

class EditorApp;
struct FrameContext;

// What present mode does with one UI frame's keys; plain, so the rules can
// be checked without a window.
struct PresentKeys {
  bool widget_has_focus = false;
  bool escape = false;
  // Key presses this frame by name with their modifiers.
  struct Press {
    std::string_view key;
    bool ctrl = false, cmd = false, shift = false;
  };
  std::vector<Press> presses;
  // The keys the player took this frame.
  std::vector<std::string_view> taken;
};
struct PresentKeyActions {
  bool toggle_comments = false;
  bool toggle_full_screen = false;
  bool end = false;
};
PresentKeyActions present_key_actions(const PresentKeys& keys);

// Runs present mode in the current window when the editor presents; true
// when it did (the caller then draws nothing of the editor but its toast).
bool present_mode_frame(EditorApp& app, FrameContext& frame);

}  // namespace sketvane::ui
