#pragma once

// One pointer event on the canvas in engine terms, as the canvas panel, the
// editor's control server and the MCP server's headless session build it,
// and the engine's single entry that takes it.

#include <cstdint>
#include <expected>
#include <optional>

#include "doc/tree/errors.hpp"

namespace sketvane::engine {

class Engine;

enum class PointerKind : std::uint8_t { Down = 0, Move = 1, Up = 2, Hover = 3, Double = 4 };

// One pointer event in page and screen coordinates.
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
  friend bool operator==(const PointerEvent&, const PointerEvent&) = default;
};

// Acts on one event by the current tool and gesture. The tools' canvas
// input is not in this build: every event is refused with a text that says
// so, never taken as if it had done something.
[[nodiscard]] std::expected<void, doc::CommandError> handle_pointer(Engine& engine, const PointerEvent& event);

}  // namespace sketvane::engine
