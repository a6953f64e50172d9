/*
 * Asks SDL for the X11 details behind its windows and events, and gives nothing where SDL was
 * built without X11 or runs on another driver.
 */
#include "ui/windows/system_window_id.hpp"

#include <SDL.h>
#include <SDL_syswm.h>

namespace sketvane::ui {

std::optional<std::uint64_t> system_window_id(SDL_Window* window) {
  if (!window) return std::nullopt;
  SDL_SysWMinfo info;
  // SDL reads the version to learn which struct layout the caller has, so it must be set before
  // the query, which fails otherwise.
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info)) return std::nullopt;
#if defined(SDL_VIDEO_DRIVER_X11)
  if (info.subsystem == SDL_SYSWM_X11) return static_cast<std::uint64_t>(info.info.x11.window);
#endif
  return std::nullopt;
}

std::optional<SystemPress> system_press(const SDL_Event& event) {
  if (event.type != SDL_SYSWMEVENT || !event.syswm.msg) return std::nullopt;
#if defined(SDL_VIDEO_DRIVER_X11)
  const SDL_SysWMmsg& msg = *event.syswm.msg;
  if (msg.subsystem != SDL_SYSWM_X11 || msg.msg.x11.event.type != ButtonPress) return std::nullopt;
  const XButtonEvent& press = msg.msg.x11.event.xbutton;
  // SDL numbers X's buttons 1 to 3 as they are and 8 and 9 as its extra
  // buttons; 4 to 7 are wheel steps.
  int button = 0;
  if (press.button <= 3) button = static_cast<int>(press.button);
  // X's 8 becomes 4 (SDL_BUTTON_X1) and 9 becomes 5; a wheel step, say 5, meets neither condition
  // and stays 0.
  if (press.button >= 8) button = static_cast<int>(press.button) - 8 + SDL_BUTTON_X1;
  return SystemPress{button, static_cast<std::uint32_t>(press.time)};
#else
  return std::nullopt;
#endif
}

}  // namespace sketvane::ui
