#pragma once

// One pointer event on the canvas as the engine's tools receive it, and the
// one reader that turns a pointer request's JSON into events. The canvas
// panel, the editor's control server, the MCP server's headless session and
// the engine's own tests build the same events, so a drag behaves alike
// whoever sends it. The canvas tools take them (`handle_pointer`,
// cmd/pointer_tools.hpp).

#include <array>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/json/value.hpp"

namespace sketvane::engine {

enum class PointerKind : std::uint8_t { Down = 0, Move = 1, Up = 2, Hover = 3, Double = 4 };

// Page position, screen position (only differences matter), the tab's zoom
// when the event was made, the modifiers and an optional pen pressure.
struct PointerEvent {
  std::optional<float> pressure;
  double x = 0;
  double y = 0;
  double sx = 0;
  double sy = 0;
  double zoom = 1;
  bool shift = false;
  bool alt = false;
  bool cmd = false;
  bool ctrl = false;
  PointerKind kind = PointerKind::Move;
  // Field by field; a NaN coordinate never equals, so such an event is
  // never taken for a repeat.
  friend bool operator==(const PointerEvent&, const PointerEvent&) = default;
};

// Maps a screen point to the page; none when no canvas is there to do it.
using ScreenToPage = std::function<std::optional<std::array<double, 2>>(double sx, double sy)>;

// Who sends the request. The editor's control server reads JSON numbers and
// booleans as they are; the agent session (MCP) reads anything readable as
// a number or a flag ("12px", "yes", 1), knows "dblclick" and "doubleclick"
// as the double click, and answers with texts that list what it expected.
enum class PointerJsonForm : std::uint8_t { Control, Agent };

// The events of one pointer request: a page position ("x", "y") or a screen
// position ("sx", "sy"), "pressure" and "pressureTo" (clamped to 0..1), the
// flags "shift", "alt", "cmd", "ctrl", and a "kind": "down", "move", "up",
// "hover", "double", "click" (down, up) or "drag" (down, "steps" moves, 8 by
// default, 1 to 200, the last on "to": [x, y], then up there). The position
// is checked before the kind.
[[nodiscard]] std::expected<std::vector<PointerEvent>, std::string> pointer_events_for(
    const base::json::Value& params, double zoom, const ScreenToPage& to_page,
    PointerJsonForm form = PointerJsonForm::Control);

}  // namespace sketvane::engine
