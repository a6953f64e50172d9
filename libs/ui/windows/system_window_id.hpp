#pragma once

// The window system's own id of an SDL window and its own time of a press,
// kept apart from the shell: the header that gives them brings the X
// library's macros along.

#include <cstdint>
#include <optional>

struct SDL_Window;
union SDL_Event;

namespace sketvane::ui {

// The X window of an SDL window; none under another window system.
std::optional<std::uint64_t> system_window_id(SDL_Window* window);

// A button press as the window system saw it, from the raw message SDL
// passes on (SDL_SYSWMEVENT) just before the button event it makes of it.
struct SystemPress {
  // SDL's number of the button (SDL_BUTTON_LEFT...); 0 for a wheel step.
  int button = 0;
  // The window system's time of the press, in milliseconds.
  std::uint32_t ms = 0;
};

// The press a raw window-system message carries; none for other messages.
std::optional<SystemPress> system_press(const SDL_Event& event);

}  // namespace sketvane::ui
