#pragma once

// An open comment thread as a small window beside its pin: a header with
// "Comment", resolve, a "More" menu and close; the messages with their
// authors, times, mentions and reactions; and a reply box. Widgets never
// run a command while they draw: each click writes the window's one
// pending action for the frame (a later click replaces an earlier one),
// which the window carries out after the thread is drawn.
//
// The same file holds the comment overlay of the canvas: the composer of a
// new comment, or the open thread's window, never both.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/json/value.hpp"
#include "doc/values/comment.hpp"
#include "ui/window_model.hpp"

namespace sketvane::ui {

class EditorApp;

// What a thread's widgets hand to the window for the frame.
struct ThreadContext {
  const doc::Comment* thread = nullptr;
  std::string me;
  std::vector<std::string> people;
};

// What one widget of the thread asks for in a frame; the last ask wins.
namespace thread_action {
struct Run {
  std::string command;
  base::json::Value args;
};
struct Close {};
struct CopyLink {};
struct MarkUnread {};
struct StartEdit {
  std::uint64_t index = 0;
  std::string text;
};
}  // namespace thread_action
using ThreadAction = std::variant<thread_action::Run, thread_action::Close, thread_action::CopyLink,
                                  thread_action::MarkUnread, thread_action::StartEdit>;

// A message of a thread by its index: 0 the first message, i + 1 reply i.
const doc::Message* thread_message(const doc::Comment& thread, std::uint64_t index);

// {"id": thread} and, for a reply, {"reply": index - 1}.
base::json::Value message_args(std::uint64_t thread, std::uint64_t index);

// The window's top-left corner for a pin at (x, y) inside `bounds`: 36
// points right of the pin, or 308 left of it when it would pass the right
// edge less 8; its top 28 above the pin, kept between the top + 8 and the
// larger of that and the bottom − 200.
std::array<float, 2> thread_window_position(float x, float y, const Rect& bounds);

// Carries the frame's action out after drawing (the panel's fields are
// back): closes, runs the command and follows it up on success only.
void run_thread_action(EditorApp& app, std::uint64_t thread, const ThreadAction& action);

// Escape for an open thread or a draft, before either is drawn: it hides a
// mention list first (the field's), else ends an edit in place, else closes
// the thread and the draft. True when it closed them.
bool close_comment_on_escape(EditorApp& app);

// Draws the thread's window beside the pin at (x, y) and runs its action.
void comment_thread(EditorApp& app, std::uint64_t thread, float x, float y, const Rect& bounds);

// The canvas's comment overlay, once per frame.
void comment_composer(EditorApp& app);

// The pins of a presented frame and the open thread's window beside its
// pin. A page point p shows at (p - page_origin) × scale + origin: with no
// page origin, the frame's top-left corner. Pins show inside `visible`, the
// part of the frame on screen; the thread's window is kept inside `screen`,
// the player's rectangle, so it opens beside the frame where there is room.
struct PresentPinView {
  std::array<float, 2> origin{0, 0};
  float scale = 1;
  Rect visible;
  std::optional<std::array<double, 2>> page_origin;
  Rect screen;
};
void present_comment_pins(EditorApp& app, doc::NodeId frame, const PresentPinView& view);

}  // namespace sketvane::ui
