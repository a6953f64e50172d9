#pragma once

// The user interface's side of control requests: a request as the frame
// sees it, the requests it holds until the window they name draws a frame,
// the screenshots that wait for a rendered picture, and the synthetic input
// waiting for the toolkit's next frame. The connection threads live in the
// application shell; they hand each request over as a `ControlCall` whose
// `answer` sends the reply back to the waiting connection.

#include <atomic>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "base/json/value.hpp"
#include "ui/windows/input_pacing.hpp"

struct ImGuiContext;

namespace sketvane::ui::control {

namespace json = base::json;

// What a control method answers: a JSON value, or an error text.
using Outcome = std::expected<json::Value, std::string>;

struct ControlCall {
  std::string method;
  json::Value id;
  json::Value params;
  // Set by the connection when it stopped waiting; never null.
  std::shared_ptr<std::atomic<bool>> abandoned = std::make_shared<std::atomic<bool>>(false);
  // Sends the reply for `id`. Called at most once; a call that is dropped
  // unanswered tells its connection that the UI gave up on it.
  std::function<void(Outcome)> answer;

  bool is_abandoned() const { return abandoned && abandoned->load(); }
  void reply(Outcome outcome) {
    if (!answer) return;
    auto send = std::move(answer);
    answer = nullptr;
    send(std::move(outcome));
  }
};

// One "ui.screenshot" waiting for its window's picture.
struct PendingScreenshot {
  ControlCall request;
  std::string path;
  std::uint64_t window = 0;  // 0 the main window
  double requested_at = 0.0;
};

// Each window keeps its pending list in its toolkit context's widget
// memory (under "pending_shots"), behind a lock of its own.
struct PendingShots {
  std::mutex mutex;
  std::vector<PendingScreenshot> shots;
};

// A picture of one window's rendered frame: width × height pixels of
// red, green, blue and alpha, alpha premultiplied, rows from the top.
struct ScreenshotEvent {
  std::uint64_t window = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> rgba;
  // Set when no picture could be taken: the request's answer.
  std::string error;
};

// Modifier keys as the toolkit's input events carry them. The request's
// "cmd" or "ctrl" sets both `ctrl` and `command`; `mac_cmd` stays false.
struct InputModifiers {
  bool alt = false;
  bool ctrl = false;
  bool shift = false;
  bool mac_cmd = false;
  bool command = false;
  friend bool operator==(const InputModifiers&, const InputModifiers&) = default;
};

// One raw input event for the toolkit, as a real device would send it.
struct SyntheticEvent {
  enum class Kind : std::uint8_t { PointerMoved, PointerButton, Key, Text, Wheel, PointerGone, ModifiersChanged };
  Kind kind = Kind::PointerMoved;
  float x = 0, y = 0;  // window points; the wheel's delta in points
  int button = 0;      // 0 primary, 1 secondary
  bool pressed = false;
  int key = -1;  // the key's scan code
  std::string text;
  InputModifiers modifiers;
  friend bool operator==(const SyntheticEvent&, const SyntheticEvent&) = default;
};

// What synthetic input holds between frames, so that the window shell's
// own device state does not undo it: the pointer and its buttons, and the
// modifiers. A real pointer move hands the pointer back to the device.
struct SyntheticHold {
  bool pointer_active = false;
  // The synthetic pointer, paced into frames as the window shell paces the
  // device's events.
  PointerTrack pointer;
  InputModifiers modifiers;
  bool modifiers_active = false;
  // Where the device put the pointer, and which of its buttons it held,
  // when synthetic input took the pointer over.
  float device_x = 0, device_y = 0;
  bool device_buttons[3] = {false, false, false};
};

// Everything of the control protocol that the UI thread keeps between
// frames. One per program: requests for any window wait in `held`.
struct ControlState {
  std::vector<ControlCall> held;
  // Pictures delivered since the last frame looked, by window.
  std::vector<ScreenshotEvent> screenshots;
  // Windows whose next rendered frame is to be captured.
  std::vector<std::uint64_t> capture_requests;
  // Raw input for the next frames of `input_window`, oldest first.
  std::vector<SyntheticEvent> synthetic_input;
  std::uint64_t input_window = 0;
  // How many synthetic events were ever queued, and how many of them the
  // toolkit has been given: a "ui.input" request is answered once the
  // count it ends at has been given and a frame has acted on it.
  std::uint64_t input_queued = 0;
  std::uint64_t input_fed = 0;
  struct InputReply {
    ControlCall request;
    Outcome answer;
    std::uint64_t ends_at = 0;
    // Frames still to draw after its last event was given.
    int frames_left = 1;
  };
  std::vector<InputReply> input_replies;
  // Frames still to ask for after the synthetic input ran out, so that
  // the widgets act on the last event.
  int frames_after_input = 0;
  SyntheticHold hold;
  // The toolkit context hooked last; every window's context gets hooks
  // that feed `synthetic_input` to its window and deliver its
  // `capture_requests`.
  ImGuiContext* hooked_context = nullptr;
  // The hooks placed on each context (context, hook id). A context that
  // shuts down drops its own; the state takes the rest off when it goes
  // first, so no context is left calling into a state that is gone.
  std::vector<std::pair<ImGuiContext*, std::uint32_t>> context_hooks;

  ControlState() = default;
  ControlState(const ControlState&) = delete;
  ControlState& operator=(const ControlState&) = delete;
  ~ControlState();
};

}  // namespace sketvane::ui::control
