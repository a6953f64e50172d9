#pragma once

// What the canvas keeps between frames about the other people of a live
// session and the user's own cursor chat: when each chat text was first
// seen, where each pointer was drawn, the clock of the last overlay frame
// and the open chat box. All of it belongs to the one session the active
// document is in; a change of session forgets it.

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>

namespace sketvane::ui {

// A person's chat text and the input time at which it was first seen.
struct ChatSeenEntry {
  std::string text;
  double since = 0;
  friend bool operator==(const ChatSeenEntry&, const ChatSeenEntry&) = default;
};
using ChatSeen = std::map<std::uint32_t, ChatSeenEntry>;

// Client number → the pointer drawn in the last frame, in page coordinates.
using CursorPositions = std::map<std::uint32_t, std::array<double, 2>>;

// The user's cursor chat while it is open: typing (`editing`) or showing
// the line sent; `started` is when the current phase began (none until the
// box's first frame).
struct CursorChatBox {
  std::optional<double> started;
  std::string text;
  bool editing = true;
  friend bool operator==(const CursorChatBox&, const CursorChatBox&) = default;
};

struct LiveOverlayState {
  ChatSeen chat_seen;
  CursorPositions cursor_positions;
  std::optional<double> last_overlay_time;
  std::optional<CursorChatBox> chat_box;
  // The session id seen in the last frame, and the user's pointer as last
  // stored in that session's record.
  std::optional<std::uint64_t> seen_session;
  std::optional<std::pair<double, double>> last_pointer;
};

}  // namespace sketvane::ui
