#pragma once

// The window shell: the main operating-system window and the editor's
// extra windows, each with its own OpenGL 3.3 context and its own toolkit
// context (sharing one font atlas), SDL2 for windows and input, the toolkit
// drawing on top. Events go to the window they name. A window is drawn
// when something happened to it (input, a repaint asked for by the editor
// or by another thread), not continuously.

#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/editor_app.hpp"

namespace sketvane::ui {

struct WindowOptions {
  std::string title = std::string(kAppTitle);
  int width = 1440;
  int height = 900;
  int min_width = 800;
  int min_height = 500;
  // False: no system title bar and borders; the editor draws its own
  // window buttons and the shell makes the border resize the window.
  bool system_frame = false;
  bool drag_and_drop = true;
  // The windows' icon: 8-bit RGBA rows from the top; none when empty.
  std::vector<std::uint8_t> icon_rgba;
  int icon_width = 0;
  int icon_height = 0;
  // Every frame of the main window lasts at least this long, in seconds:
  // test builds stand in for a slow display with it.
  double least_frame_seconds = 0;
};

// What the shell calls at fixed points of every frame and once at the end.
class WindowHooks {
 public:
  virtual ~WindowHooks() = default;
  virtual void before_frame(FrameContext& frame) = 0;
  virtual void update(FrameContext& frame) = 0;
  virtual void on_exit() = 0;
};

// A way for any thread to make the window draw its next frame soon.
using WakeUp = std::function<void()>;

// Makes every window's font texture again from the shared font atlas
// before that window's next frame; call it after the atlas changed. The
// windows share one atlas but each has its own graphics context and so its
// own texture of it.
void rebuild_font_textures();

// Whether the window system reaches a display. Without one SDL falls back
// to drivers that draw into memory, where the editor would run on without
// a window: those count as none unless SDL_VIDEODRIVER asks for them. The
// error is the driver's own text when it gave one more telling than that
// no device is available, else empty.
[[nodiscard]] std::expected<void, std::string> probe_display();

// Runs the loop until the window closes. `create` is called once the window
// exists, with the wake-up of this loop. The error is the window system's,
// or "no display" where `probe_display` finds none.
[[nodiscard]] std::expected<void, std::string> run_window_loop(
    const WindowOptions& options, const std::function<std::unique_ptr<WindowHooks>(WakeUp)>& create);

}  // namespace sketvane::ui
