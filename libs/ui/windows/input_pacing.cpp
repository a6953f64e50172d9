#include "ui/windows/input_pacing.hpp"

#include <algorithm>

namespace sketvane::ui {

namespace {

bool any_button(const PointerTrack& track) {
  return std::any_of(track.buttons.begin(), track.buttons.end(), [](bool b) { return b; });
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
        track.buttons[static_cast<std::size_t>(event.button)] = event.kind == Kind::ButtonDown;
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

}  // namespace sketvane::ui
