#pragma once

// The window system's own id of an SDL window, kept apart from the shell:
// the header that gives it brings the X library's macros along.

#include <cstdint>
#include <optional>

struct SDL_Window;

namespace sketvane::ui {

// The X window of an SDL window; none under another window system.
std::optional<std::uint64_t> system_window_id(SDL_Window* window);

}  // namespace sketvane::ui
