#include "sketvane/desktop_access.hpp"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <memory>

#include "ui/menus/clipboard.hpp"

namespace sketvane::app {

namespace {

// The controller buttons in bit order; the triggers (bits 6 and 7) are
// axes, read apart.
constexpr std::array<SDL_GameControllerButton, 16> kButtonBits = {
    SDL_CONTROLLER_BUTTON_A,          SDL_CONTROLLER_BUTTON_B,         SDL_CONTROLLER_BUTTON_X,
    SDL_CONTROLLER_BUTTON_Y,          SDL_CONTROLLER_BUTTON_LEFTSHOULDER, SDL_CONTROLLER_BUTTON_RIGHTSHOULDER,
    SDL_CONTROLLER_BUTTON_INVALID,    SDL_CONTROLLER_BUTTON_INVALID,   SDL_CONTROLLER_BUTTON_BACK,
    SDL_CONTROLLER_BUTTON_START,      SDL_CONTROLLER_BUTTON_LEFTSTICK, SDL_CONTROLLER_BUTTON_RIGHTSTICK,
    SDL_CONTROLLER_BUTTON_DPAD_UP,    SDL_CONTROLLER_BUTTON_DPAD_DOWN, SDL_CONTROLLER_BUTTON_DPAD_LEFT,
    SDL_CONTROLLER_BUTTON_DPAD_RIGHT,
};

double trigger_value(std::int16_t axis) { return std::clamp(static_cast<double>(axis) / 32767.0, 0.0, 1.0); }

std::vector<GamepadReading> read_gamepads() {
  // The controller subsystem starts on first use; without it there is no
  // controller to read.
  if (SDL_WasInit(SDL_INIT_GAMECONTROLLER) == 0 && SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) return {};
  SDL_GameControllerUpdate();
  std::vector<GamepadReading> out;
  const int count = SDL_NumJoysticks();
  for (int i = 0; i < count; ++i) {
    if (!SDL_IsGameController(i)) continue;
    SDL_GameController* pad = SDL_GameControllerOpen(i);
    if (!pad) continue;
    std::array<bool, 16> pressed{};
    for (std::size_t bit = 0; bit < kButtonBits.size(); ++bit) {
      if (kButtonBits[bit] != SDL_CONTROLLER_BUTTON_INVALID) {
        pressed[bit] = SDL_GameControllerGetButton(pad, kButtonBits[bit]) != 0;
      }
    }
    out.push_back(gamepad_reading(pressed, SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_TRIGGERLEFT),
                                  SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_TRIGGERRIGHT)));
    SDL_GameControllerClose(pad);
  }
  return out;
}

}  // namespace

GamepadReading gamepad_reading(std::span<const bool, 16> pressed, std::int16_t left_trigger,
                               std::int16_t right_trigger) {
  GamepadReading reading;
  for (std::size_t bit = 0; bit < pressed.size(); ++bit) {
    if (bit == 6 || bit == 7 || !pressed[bit]) continue;
    reading.buttons = static_cast<GamepadButtons>(reading.buttons | (1u << bit));
  }
  reading.left_trigger = trigger_value(left_trigger);
  reading.right_trigger = trigger_value(right_trigger);
  return reading;
}

DesktopAccess with_window_layer(DesktopAccess desktop) {
  // The editor's own clipboard of the window layer, which carries text.
  std::shared_ptr<ui::SystemClipboard> clipboard = ui::sdl_clipboard();
  // The host service reports no outcome: its callers show nothing of it.
  desktop.set_clipboard_text = [clipboard](std::string_view text) { (void)clipboard->set_text(text); };
  desktop.clipboard_text = [clipboard] { return clipboard->text(); };
  desktop.gamepads = read_gamepads;
  return desktop;
}

}  // namespace sketvane::app
