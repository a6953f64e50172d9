#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/core_types.hpp"

namespace sketvane::engine {

// A live session as far as the engine core reads it; the session layer owns
// the rest of its life.
enum class LiveKind : std::uint8_t { Hosting, Guest };

// The view last applied to the user's tab from the followed peer: its
// page, view centre and zoom, as recorded when it was applied (none
// recorded until a view was taken from the peer).
struct FollowedView {
  NodeId page = 0;
  double center_x = 0;
  double center_y = 0;
  double zoom = 1;
  friend bool operator==(const FollowedView&, const FollowedView&) = default;
};

struct LiveSession {
  SessionId id = 0;
  LiveKind kind = LiveKind::Hosting;
  // The tab the session belongs to, and the tab it edits once attached.
  std::optional<TabId> home_tab;
  std::optional<TabId> edit_tab;
  // Joined through a view-only link; a hosted file being published.
  bool view_only = false;
  // The server link the session was joined through, when it was.
  std::optional<std::string> link;
  bool publishing = false;
  // The user's own history in the session.
  std::vector<std::string> undo_titles;
  std::size_t redo_count = 0;
  std::uint32_t batch_depth = 0;
  // The peer (client number) whose view the user follows, and the view last
  // recorded from them; none when the user follows nobody.
  std::optional<std::uint32_t> following;
  std::optional<FollowedView> followed_view;
};

struct LiveState {
  // Stands for "no live session": hosting, bound to no tab.
  LiveSession local;
  std::map<SessionId, LiveSession> sessions;
};

// Why edits of a session's document are refused, if they are.
std::optional<std::string_view> live_edit_block_reason(const LiveSession& session);

// The session of a tab (or of no tab): attached sessions first, then the
// greatest id.
std::optional<SessionId> live_session_of(const LiveState& live, std::optional<TabId> tab);
// The session to use for a tab: the one found, else the local record.
const LiveSession& live_session_or_local(const LiveState& live, std::optional<TabId> tab);
// The first session, by id, whose edit tab is the tab.
const LiveSession* first_editing_session(const LiveState& live, TabId tab);
LiveSession* first_editing_session(LiveState& live, TabId tab);

}  // namespace sketvane::engine
