#include "ui/windows/system_window_id.hpp"

#include <SDL.h>
#include <SDL_syswm.h>

namespace sketvane::ui {

std::optional<std::uint64_t> system_window_id(SDL_Window* window) {
  if (!window) return std::nullopt;
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info)) return std::nullopt;
#if defined(SDL_VIDEO_DRIVER_X11)
  if (info.subsystem == SDL_SYSWM_X11) return static_cast<std::uint64_t>(info.info.x11.window);
#endif
  return std::nullopt;
}

}  // namespace sketvane::ui
