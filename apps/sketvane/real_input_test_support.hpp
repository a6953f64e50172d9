#pragma once

// Real input for the window tests: presses, moves, releases, wheel steps
// and keys sent to the editor's display through the X server's test
// extension, so that they reach the editor as a mouse and a keyboard give
// them — through its event queue, at a person's pace — and not as toolkit
// events put into a frame. The pauses here are a hand's timing, never a
// wait for the editor: tests wait on what the editor reports. Where the
// editor reads meaning into how long something lasts (a key held long
// enough repeats, two presses close enough are a double click), the events
// go in one go instead, since a pause in this process may stretch
// arbitrarily on a busy machine. The bodies
// are in real_input_test_support.cpp, compiled once for the test program.

#include <gtest/gtest.h>

#include <sys/types.h>

#include <array>
#include <chrono>
#include <memory>
#include <string>
#include <string_view>
#include <vector>
#include <cstdint>

#include "sketvane/panel_window_test_support.hpp"

namespace sketvane::app::testing {

// How a person's hand paces its input.
inline constexpr std::chrono::milliseconds kRestBeforePress{50};
inline constexpr std::chrono::milliseconds kHeldClick{60};
inline constexpr std::chrono::milliseconds kDragStep{15};
inline constexpr int kDragSteps = 15;
inline constexpr std::chrono::milliseconds kKeyGap{25};

// Modifier keys held during a gesture.
struct Held {
  bool shift = false;
  bool ctrl = false;
  bool alt = false;
};

enum class Button { Primary = 1, Middle = 2, Secondary = 3 };

// A connection to a display that sends it XTEST input. Points are in the
// editor window's points: the window's place on the screen is looked up
// once, from the window whose process is the editor.
class RealInput {
 public:
  RealInput(const std::string& display, pid_t editor);
  ~RealInput();
  RealInput(const RealInput&) = delete;
  RealInput& operator=(const RealInput&) = delete;

  // Why no input can be sent; empty when it can.
  const std::string& problem() const { return problem_; }
  // The editor's main window as the X server names it; 0 when not found.
  std::uint64_t window() const { return window_; }
  // Another program's shown top-level window (a dialog's), found by its
  // process; 0 when none shows.
  std::uint64_t shown_window_of(pid_t pid);
  // The window `w` is transient for (its parent to a window manager); 0
  // for none.
  std::uint64_t transient_for(std::uint64_t w);
  // The window that has the keyboard.
  std::uint64_t keyboard_focus();

  void move(std::array<float, 2> p);
  void press(Button b = Button::Primary);
  void release(Button b = Button::Primary);
  // A move there, a rest, a press and a release.
  void click(std::array<float, 2> p, Button b = Button::Primary, Held held = {});
  // A move there, a rest, and the two clicks sent in one go: the editor
  // counts a second press as a double click by the display's time of the
  // two presses, and pauses between them here would stretch on a loaded
  // machine until the presses are two single clicks. The editor still
  // takes each press and release in a frame of its own.
  void double_click(std::array<float, 2> p);
  // A click with no rest: the move, the press and the release sent at
  // once, so that no frame is drawn with the pointer there before it.
  void tap(std::array<float, 2> p, Button b = Button::Primary);
  // A move to `from`, a rest, a press, `steps` moves to `to` a step apart,
  // a rest and the release; the modifiers are held from before the press
  // to after the release.
  void drag(std::array<float, 2> from, std::array<float, 2> to, Held held = {}, int steps = kDragSteps,
            Button b = Button::Primary);
  // The drag up to its release: the button (and the modifiers) stay down
  // for `finish_drag`.
  void press_and_move(std::array<float, 2> from, std::array<float, 2> to, Held held = {}, int steps = kDragSteps,
                      Button b = Button::Primary);
  void finish_drag(Held held = {}, Button b = Button::Primary);
  // The same drag flicked: the move there, the press, the moves and the
  // release sent at once, as a quick hand or a busy machine gives them to
  // the editor in one go.
  void flick(std::array<float, 2> from, std::array<float, 2> to, int steps = 3);
  // Wheel steps: negative is towards the user.
  void wheel(int steps);

  // A key by its X name ("Escape", "Tab", "F", "Return", "BackSpace"...),
  // pressed and released with the modifiers held around it. The press, the
  // release and the modifiers go to the display in one go, as `tap` sends
  // a click: the editor repeats a key it sees held across its frames for a
  // quarter of a second, and a pause between the press and the release
  // would leave how long the key stays down to how soon a loaded machine
  // runs this process and the display server again. The editor still takes
  // each transition in a frame of its own.
  void key(std::string_view name, Held held = {});
  // A key held down until `key_up`, for gestures that need it held.
  void key_down(std::string_view name);
  void key_up(std::string_view name);
  // Printable ASCII typed key by key, each key sent as `key` sends it,
  // Shift held for the characters that need it.
  void type(std::string_view text);

  // The pixels the display shows in a rectangle of the window (left, top,
  // right, bottom), as the X server has them: read without asking the
  // editor for anything, so without making it draw a frame.
  std::vector<std::uint32_t> shown(std::array<float, 4> box);

 private:
  struct Connection;
  void hold(Held held, bool down);
  void send_key(unsigned keycode, bool down);
  // Queues the key's transition without sending it yet.
  void queue_key(unsigned keycode, bool down);
  // The key pressed and released, the modifiers held around it, sent to
  // the display in one go, then a gap before the next key.
  void tap_key(unsigned keycode, Held held);
  unsigned keycode_of(std::string_view name);

  std::unique_ptr<Connection> x_;
  std::string problem_;
  std::array<int, 2> origin_{0, 0};
  std::uint64_t window_ = 0;
};

// A panel test whose gestures come as real input.
class RealInputWindowTest : public PanelWindowTest {
 protected:
  using PanelWindowTest::PanelWindowTest;
  void SetUp() override;
  RealInput& hand() { return *hand_; }

  // Waits, a frame per question, until `holds()`; false when it never did.
  // The frame is waited for here, not left to the question: one that reads
  // only what the test holds (a fake server's files) asks the editor
  // nothing, and would otherwise be asked again at once, all of its tries
  // spent before a busy machine had carried the request over.
  template <class Condition>
  bool wait_until(Condition holds, int tries = kPanelFrames) {
    for (int i = 0; i < tries; ++i) {
      if (holds()) return true;
      frames(1);
    }
    return holds();
  }

  // A new file at zoom 1 about (400, 300), the Move tool, no pixel snapping.
  void new_file();
  // A new file with frame A above frame B and a rectangle R inside A, the
  // page fitted in the view and R selected; the three ids.
  void frames_and_a_rectangle_selected(std::string& a, std::string& b, std::string& r);
  // The ids of the selection, in its order.
  std::vector<std::string> selected_ids();
  // Types "Welcome back" into the text layer being edited, then presses
  // Escape and F: one Escape ends the edit, so F chooses the frame tool and
  // the text stays as typed.
  void expect_one_escape_ends_typing(const std::string& text);

  // Waits until the widget shows at the same place in five frames running:
  // a menu fits itself into the window and a panel section lays itself out
  // over a few frames, and a hand aims at what stays put.
  Widget wait_steady(std::string_view role, std::string_view label, int n = 0);

  std::unique_ptr<RealInput> hand_;
};

}  // namespace sketvane::app::testing
