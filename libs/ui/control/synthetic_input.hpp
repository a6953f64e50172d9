#pragma once

// Input that an outside program makes as if it were the user: pointer
// events straight to the canvas tools ("ui.pointer"), one key under the
// editor's own keyboard rules ("ui.key"), and raw toolkit events that go
// through the real widgets in the window's next frames ("ui.input").

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/json/value.hpp"
#include "engine/core/pointer_event.hpp"
#include "ui/control/control_methods.hpp"
#include "ui/control/control_state.hpp"

struct ImGuiIO;

namespace sketvane::ui::control {

// The pointer events that a "ui.pointer" request stands for are read by
// the engine's reader, which every sender of pointer JSON shares.
using engine::pointer_events_for;
using engine::ScreenToPage;

// "ui.pointer": the events through the canvas tools, then the selection
// and the current tool.
Outcome run_pointer_method(EditorApp& app, ControlContext& ctx, const json::Value& params);

// "ui.key".
Outcome run_key_method(EditorApp& app, ControlContext& ctx, const json::Value& params);

// What a "ui.input" request queues: the toolkit events and the controller
// buttons it names, read from at most the first 256 elements.
struct ParsedInput {
  std::vector<SyntheticEvent> events;
  std::vector<std::string> gamepad_buttons;
  std::size_t read = 0;
};
inline constexpr std::size_t kMaxInputElements = 256;
[[nodiscard]] std::expected<ParsedInput, std::string> parse_input_events(const json::Value& params);

// "ui.input".
Outcome run_input_method(EditorApp& app, ControlContext& ctx, const json::Value& params);

// The toolkit's key names (letters, digits, "ArrowUp", "Escape", "F1", …):
// the scan code of a name, none when the toolkit has no such key.
std::optional<int> toolkit_key(std::string_view name);

// One of the 17 controller buttons (doc::kGamepadButtonNames) read from an
// index or a name with or without "Gamepad " (case and surrounding blanks
// ignored).
std::optional<std::string_view> parse_gamepad_button(const json::Value& value);

// Feeds queued synthetic events to the toolkit's input for one frame, paced
// as the window shell paces the device's events: moves join a frame, every
// button or key change ends one, and a button change at a place no frame
// was drawn with waits for a frame drawn there first. So a click is a frame
// with the pointer at the place, a press frame and a release frame, as a
// hand's click through the window system is. Events left over stay
// queued; the answer is how many were given. Runs after the window shell
// has written this frame's device state.
std::size_t feed_synthetic_input(ImGuiIO& io, std::vector<SyntheticEvent>& queue, SyntheticHold& hold);

}  // namespace sketvane::ui::control
