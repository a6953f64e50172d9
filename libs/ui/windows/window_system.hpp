#pragma once

// What the editor asks of the operating system's windows, apart from
// drawing: opening and closing the extra windows, focus, full screen, moving
// and sizing, repaints, and what is known of each window's rectangles. The
// window shell implements it with SDL; tests use a fake. Window id 0 is the
// main window.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ui/window_model.hpp"

namespace sketvane::ui {

struct WindowState;

// One extra window as it should be shown this frame.
struct WindowShow {
  std::uint64_t id = 0;
  std::string title;
  std::array<float, 2> size{1280.0f, 800.0f};  // inner size, points
  std::optional<std::array<float, 2>> position;  // outer top-left, screen points
  // 0 the system's frame, 1 none (the editor draws its own), 2 the
  // system's buttons over a full-size content view.
  int title_bar_mode = 0;
};

// The state of a window that is gone; it holds resources of that window's
// graphics context and is released where that context is current.
struct RetiredWindowState {
  std::uint64_t id = 0;
  std::shared_ptr<WindowState> state;
};

class WindowSystem {
 public:
  virtual ~WindowSystem() = default;

  // True when every window is shown inside the main one (no further
  // operating-system windows can be opened).
  virtual bool one_window() const = 0;
  // True while a screen reader drives the interface.
  virtual bool screen_reader_active() const = 0;

  // The extra windows to show from now on, in record order: missing ones
  // are opened, listed ones get their title, windows not listed close. The
  // retired states are released with their windows.
  virtual void show_windows(std::vector<WindowShow> windows, std::vector<RetiredWindowState> retired) = 0;

  virtual void focus(std::uint64_t id) = 0;
  virtual bool has_keyboard_focus(std::uint64_t id) const = 0;
  virtual bool fullscreen(std::uint64_t id) const = 0;
  virtual void set_fullscreen(std::uint64_t id, bool on) = 0;
  // Outer top-left corner and inner size.
  virtual void move(std::uint64_t id, std::array<float, 2> position) = 0;
  virtual void resize(std::uint64_t id, std::array<float, 2> size) = 0;
  // Asks for a frame of that window soon.
  virtual void repaint(std::uint64_t id) = 0;
  // Screen rectangles in points; none when unknown.
  virtual std::optional<Rect> outer_rect(std::uint64_t id) const = 0;
  virtual std::optional<Rect> inner_rect(std::uint64_t id) const = 0;
  // The window system's own id of the window (an X window), which other
  // programs' windows name as their parent; none when unknown.
  virtual std::optional<std::uint64_t> native_window(std::uint64_t) const { return std::nullopt; }
};

}  // namespace sketvane::ui
