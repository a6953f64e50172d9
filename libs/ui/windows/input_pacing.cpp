#include "ui/windows/input_pacing.hpp"

#include <algorithm>
#include <utility>

namespace sketvane::ui {

namespace {

bool any_button(const PointerTrack& track) {
  return std::any_of(track.buttons.begin(), track.buttons.end(), [](bool b) { return b; });
}

// How many presses in a row a press of the button makes with the ones
// before it.
int press_count(const std::optional<PointerTrack::Press>& last, const std::array<float, 2>& at,
                PressTime time) {
  if (!last || last->time.clock != time.clock) return 1;
  // Unsigned: a clock that wrapped around between the presses still gives
  // their distance.
  if (static_cast<std::uint32_t>(time.ms - last->time.ms) >= kDoubleClickMs) return 1;
  const float dx = at[0] - last->at[0], dy = at[1] - last->at[1];
  if (dx * dx + dy * dy >= kDoubleClickDistance * kDoubleClickDistance) return 1;
  return last->count + 1;
}

}  // namespace

PaceStep pace_input(PointerTrack& track, const PaceEvent& event) {
  using Kind = PaceEvent::Kind;
  switch (event.kind) {
    case Kind::Motion:
      track.position = {event.x, event.y};
      track.inside = true;
      return PaceStep::Take;
    case Kind::ButtonDown:
    case Kind::ButtonUp: {
      const std::array<float, 2> at{event.x, event.y};
      if (!track.drawn || *track.drawn != at) {
        // Moves merged into one frame are fine, but the transition must
        // come in a frame that was laid out with the pointer where it
        // happened.
        track.position = at;
        track.inside = true;
        return PaceStep::DrawFirst;
      }
      if (event.button >= 0 && event.button < static_cast<int>(track.buttons.size())) {
        const auto b = static_cast<std::size_t>(event.button);
        track.buttons[b] = event.kind == Kind::ButtonDown;
        if (event.kind == Kind::ButtonDown) {
          const int count = press_count(track.last_press[b], at, event.time);
          track.last_press[b] = PointerTrack::Press{at, event.time, count};
          track.clicks[b] = count;
        }
      }
      return PaceStep::TakeThenDraw;
    }
    case Kind::KeyDown:
    case Kind::KeyUp:
      return PaceStep::TakeThenDraw;
    case Kind::Leave:
      // A held button keeps the pointer: the drag goes on outside.
      if (!any_button(track)) track.inside = false;
      return PaceStep::Take;
    case Kind::Other:
      return PaceStep::Take;
  }
  return PaceStep::Take;
}

std::optional<std::array<float, 2>> frame_pointer(PointerTrack& track) {
  if (!track.inside && !any_button(track)) {
    track.drawn.reset();
    return std::nullopt;
  }
  track.drawn = track.position;
  return track.position;
}

std::array<int, 5> frame_clicks(PointerTrack& track) { return std::exchange(track.clicks, {}); }

}  // namespace sketvane::ui
