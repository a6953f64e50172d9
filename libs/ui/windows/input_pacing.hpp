#pragma once

// How the window system's input events are paced into frames. The toolkit
// reads the pointer and the keys once per frame, as a state: a press, the
// moves after it and its release that arrive together would reach it as
// one frame with the button already up again at the last place, and a
// drag would be lost; a press at a place no frame was drawn at would find
// no widget hovered there. So the shell keeps the pointer from the events
// themselves, in order, and gives every button and key transition a frame
// of its own, drawn first at the place of the transition.
//
// Presses are counted into double and triple clicks here too, by when they
// happened: the toolkit would time them by its frames, and on a slow
// display two presses 80 ms apart, each taken in a frame of its own, lie
// more than a double click's time apart in frame time.

#include <array>
#include <cstdint>
#include <optional>

namespace sketvane::ui {

// A double click's presses lie less than this apart in time, and less than
// `kDoubleClickDistance` window points apart in place.
inline constexpr std::uint32_t kDoubleClickMs = 300;
inline constexpr float kDoubleClickDistance = 6.0f;

// When a press happened: milliseconds on a clock that wraps around, and
// which clock. The window system's own time of the input is the truth; the
// time the shell read the event stands in where the window system gives
// none. Times of different clocks are never compared.
struct PressTime {
  enum class Clock { WindowSystem, Read };
  std::uint32_t ms = 0;
  Clock clock = Clock::Read;
};

// What a window knows of the pointer, from its events in order.
struct PointerTrack {
  std::array<float, 2> position{0, 0};
  // The pointer is in the window (or held down on it, which keeps it
  // captured outside).
  bool inside = false;
  // Primary, secondary, middle and the two extra buttons, as the toolkit
  // numbers them.
  std::array<bool, 5> buttons{};
  // The place the last frame of the window was drawn with; none before the
  // first frame or while the pointer was away.
  std::optional<std::array<float, 2>> drawn;
  // The last press of each button and the number of presses in a row it
  // made (2 for a double click).
  struct Press {
    std::array<float, 2> at{0, 0};
    PressTime time;
    int count = 0;
  };
  std::array<std::optional<Press>, 5> last_press;
  // The count of each button's press taken since the last frame; 0 for
  // none.
  std::array<int, 5> clicks{};
};

struct PaceEvent {
  enum class Kind { Motion, ButtonDown, ButtonUp, KeyDown, KeyUp, Leave, Other };
  Kind kind = Kind::Other;
  // Window points, for motion and buttons.
  float x = 0;
  float y = 0;
  // The toolkit's number of the button (0 primary, 1 secondary, 2 middle,
  // 3 and 4 the extra ones); others are not tracked.
  int button = -1;
  // For a press: when it happened.
  PressTime time;
};

enum class PaceStep {
  // The event is taken; more events may join the frame.
  Take,
  // The event is taken and the frame is drawn before the next event.
  TakeThenDraw,
  // The event is not taken yet: the pointer is put at its place and a
  // frame is drawn there first; the same event comes again after it.
  DrawFirst,
};

// Applies the event to the track and says how it joins the frames.
PaceStep pace_input(PointerTrack& track, const PaceEvent& event);

// The pointer a frame shows: its place while it is in the window or a
// button holds it, none otherwise. Records the place as drawn.
std::optional<std::array<float, 2>> frame_pointer(PointerTrack& track);

// The number of presses in a row (1 for a single click, 2 for a double)
// of each button pressed since the last call, 0 for a button not pressed;
// the counts are taken.
std::array<int, 5> frame_clicks(PointerTrack& track);

}  // namespace sketvane::ui
