#pragma once

// How the window system's input events are paced into frames. The toolkit
// reads the pointer and the keys once per frame, as a state: a press, the
// moves after it and its release that arrive together would reach it as
// one frame with the button already up again at the last place, and a
// drag would be lost; a press at a place no frame was drawn at would find
// no widget hovered there. So the shell keeps the pointer from the events
// themselves, in order, and gives every button and key transition a frame
// of its own, drawn first at the place of the transition.

#include <array>
#include <optional>

namespace sketvane::ui {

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

}  // namespace sketvane::ui
