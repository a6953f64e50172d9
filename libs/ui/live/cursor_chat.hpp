#pragma once

// The user's own cursor chat: a small field in a bubble beside the pointer
// whose every change goes to the session at once; Enter (or a click
// elsewhere) shows the line for five seconds and fades it over the sixth;
// Escape, an empty line or six idle seconds withdraw it.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "ui/icons.hpp"
#include "ui/live/live_overlay_state.hpp"
#include "ui/theme.hpp"
#include "ui/window_model.hpp"

namespace sketvane::ui {

class EditorApp;
struct FrameContext;

// At most this many characters can be typed.
inline constexpr std::size_t kMaxChatCharacters = 100;
// Six seconds without a change close the field; a shown line lasts as long.
inline constexpr double kChatIdleSeconds = 6.0;

// The field's width for a laid-out text `text_width` wide: 8 more, kept
// within 110 … 220.
float chat_field_width(float text_width);

// The text cut to its first `kMaxChatCharacters` characters.
std::string clip_chat_text(std::string_view text);

// Opens the box (the UI request "dialog.cursorChat"): nothing while it is
// open for typing; otherwise a fresh box on the user's current chat text.
void open_cursor_chat(std::optional<CursorChatBox>& box, std::string_view current_chat);
void open_cursor_chat(EditorApp& app);

// What the field reported in its frame.
struct ChatFieldReport {
  bool changed = false;
  bool lost_focus = false;
  bool escape = false;
};

struct ChatBoxInputs {
  bool live = false;
  double now = 0;
  bool reduce_motion = false;
  // The user's chat text in the session now.
  std::string own_chat;
  Point anchor;
};
struct ChatBoxHooks {
  // Draws the field at the anchor on `text`, taking the keyboard when
  // `first_frame`.
  std::function<ChatFieldReport(std::string& text, Point anchor, bool first_frame)> field;
  std::function<void(Point anchor, std::string_view text, float opacity)> bubble;
  // Sends the text (empty: withdraws it); the failure's message, if any.
  std::function<std::optional<std::string>(std::string_view text)> send;
  std::function<void(std::string message)> notice;
  std::function<void(double seconds)> repaint;
};
// One frame of the box, which is dropped when it closes.
void step_cursor_chat(std::optional<CursorChatBox>& box, const ChatBoxInputs& in, const ChatBoxHooks& hooks);

// The box of the active document's session for this frame.
void cursor_chat(EditorApp& app, const FrameContext& frame);

}  // namespace sketvane::ui
