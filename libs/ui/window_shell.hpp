#pragma once

// The window shell: one operating-system window with an OpenGL 3.3
// context, SDL2 for windows and input, the toolkit drawing on top. The
// window is drawn when something happened (input, a repaint asked for by
// the editor or by another thread), not continuously.

#include <expected>
#include <functional>
#include <memory>
#include <string>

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

// Runs the loop until the window closes. `create` is called once the window
// exists, with the wake-up of this loop. The error is the window system's.
[[nodiscard]] std::expected<void, std::string> run_window_loop(
    const WindowOptions& options, const std::function<std::unique_ptr<WindowHooks>(WakeUp)>& create);

}  // namespace sketvane::ui
