#pragma once

// Small pieces of the colour picker: what the pointer did to an area in
// this frame, and the strip slider under the colour square (the hue and
// alpha strips).

#include <cstdint>
#include <optional>

#include "ui/icons.hpp"
#include "ui/widget_memory.hpp"
#include "ui/window_model.hpp"

namespace sketvane::ui {

// The primary button on an area this frame. A press is `held` from its
// frame to the frame before the release; `released` marks the frame the
// button came up (anywhere), `dragged` whether it moved past the drag
// threshold since the press (a click otherwise).
struct PointerDrag {
  bool hovered = false;
  bool pressed = false;
  bool held = false;
  bool released = false;
  bool dragged = false;
  std::optional<Point> pointer;
};

// Senses the area under `id` (the caller has laid it out and draws it).
PointerDrag sense_pointer_drag(const Rect& area, WidgetId id);

// What a strip reports: a live change (the drag goes on), a final one (a
// click, or the frame the drag ended), or nothing.
enum class StripState : std::uint8_t { Live = 0, Final = 1, Untouched = 2 };

struct StripResult {
  StripState state = StripState::Untouched;
  float value = 0;
  friend bool operator==(const StripResult&, const StripResult&) = default;
};

// The value for a pointer at `x` over the strip's span, in 0..1.
float strip_value_at(const Rect& strip, float x);

// The state and value of a strip from what the pointer did: a held or
// clicked strip takes the pointer's value (final for a click), a drag that
// ended keeps `value` and is final.
StripResult strip_result(const PointerDrag& drag, const Rect& strip, float value);

// The strip's handle over `strip` and its pointer input, sensed on the
// strip grown by 4 points on every side.
StripResult color_strip_slider(const Rect& strip, float value, WidgetId id);

}  // namespace sketvane::ui
