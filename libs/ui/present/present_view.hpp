#pragma once

// The presentation player for one UI frame in a rectangle: its bar (the
// buttons, the flows menu and the frame's name), the stage's input and the
// stage drawing (device frame, pictures, transitions, overlays, hint flash,
// inspect outline, screen corners). One body serves the present window and
// the preview pane; everything it shows lives in the PresentState the
// caller owns. Also the Options and Flows menus, the hand-over of links and
// widget clicks to the editor, and game-controller polling.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "doc/prototype/device_preset.hpp"
#include "ui/present/present_matching.hpp"
#include "ui/present/present_pictures.hpp"
#include "ui/present/present_state.hpp"
#include "ui/shortcuts/shortcut_keys.hpp"
#include "ui/theme.hpp"
#include "ui/window_model.hpp"

namespace sketvane::ui {

class EditorApp;

struct PresentViewOptions {
  float bar_height = 40;
  // Space kept free around the frame at the zoom modes that use it.
  float padding = 32;
  float corner_radius = 0;
  bool pane = false;
  bool keys_to_player = true;
  // Present mode's Shift+C is its own before the player sees it: the
  // prototype's key triggers never get it.
  bool withhold_shift_c = false;
};

// A key press of the toolkit as the player matches it.
KeyPressed player_key_press(const KeyPress& press);

// Shift+C without Ctrl or Command (Alt allowed): the key that shows or hides
// the comment pins in present mode.
bool is_shift_c(std::string_view key, bool shift, bool ctrl, bool cmd);

// What a bar click asks of the host: 0 fixed size, 1 responsive, 2 close,
// 3 restart (already done), 4 present, 7 comments, 8 inspect; 255 nothing.
inline constexpr std::uint8_t kBarNone = 255;
inline constexpr std::uint8_t kBarFixed = 0;
inline constexpr std::uint8_t kBarResponsive = 1;
inline constexpr std::uint8_t kBarClose = 2;
inline constexpr std::uint8_t kBarRestart = 3;
inline constexpr std::uint8_t kBarPresent = 4;
inline constexpr std::uint8_t kBarComments = 7;
inline constexpr std::uint8_t kBarInspect = 8;

struct PresentViewResult {
  std::uint8_t action = kBarNone;
  // Key presses the player took this frame; no later reader acts on them.
  std::vector<std::string> consumed_keys;
};

// The player's bar and stage in `rect` (screen points), inside the current
// toolkit window, at `now` (the toolkit's input time).
PresentViewResult present_view(PresentState& state, PresentPictures& pictures, const Rect& rect, double now,
                               const PresentViewOptions& options, const UiTokens& tokens,
                               const std::function<void(double)>& repaint);

// The Options menu's body: the zoom modes, "Next size option", the
// responsive switch, the device-frame and hint options and Restart.
// Returns 1 to make the prototype responsive, 0 fixed-size, 255 nothing.
std::uint8_t options_menu(PresentState& state, const doc::DevicePreset* device, bool responsive, double now);

// The Flows menu's body: each flow of the page; a click restarts there.
void flows_menu(const std::vector<doc::Flow>& flows, PresentState& state, double now, const UiTokens& tokens);

// The labels of the zoom modes, with and without a device.
std::string_view zoom_mode_label(std::uint8_t mode, bool device);

// Hands the links that openUrl actions queued to the host's opener, in
// order, and the widget clicks to the engine; a failed click shows as the
// toast.
void deliver_player_requests(EditorApp& app, PresentState& state);

// The controller buttons newly pressed since the last poll, by name, into
// the key queue; polls again in 1/30 second while the prototype uses a
// controller and the window has focus.
void poll_gamepad(EditorApp& app, PresentState& state, bool window_focused,
                  const std::function<void(double)>& repaint);

// The controller button names by bit.
std::string_view gamepad_button_name(unsigned bit);

}  // namespace sketvane::ui
