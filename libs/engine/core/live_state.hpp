#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "collab/wire_records.hpp"
#include "engine/core/core_types.hpp"
#include "engine/core/prefs_defaults.hpp"
#include "engine/core/server_request.hpp"

namespace sketvane::collab {
struct History;
}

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

// Where a session's connection stands; a status is active while it is
// connecting, live or reconnecting.
struct SessionStatus {
  enum class Kind : std::uint8_t { Off, Connecting, Live, Reconnecting, Failed };
  Kind kind = Kind::Off;
  // The attempt while reconnecting; the message once failed.
  std::uint32_t attempt = 0;
  std::string reason;
  bool active() const { return kind == Kind::Connecting || kind == Kind::Live || kind == Kind::Reconnecting; }
  friend bool operator==(const SessionStatus&, const SessionStatus&) = default;
};

// The word a session's status is reported with: "off", "connecting",
// "live", "reconnecting" or "failed".
constexpr const char* live_status_name(SessionStatus::Kind kind) {
  switch (kind) {
    case SessionStatus::Kind::Off: return "off";
    case SessionStatus::Kind::Connecting: return "connecting";
    case SessionStatus::Kind::Live: return "live";
    case SessionStatus::Kind::Reconnecting: return "reconnecting";
    case SessionStatus::Kind::Failed: return "failed";
  }
  return "off";
}

// How a file is shared with others: through this app's own hub (local) or
// a team server, with the links once they exist.
struct ShareState {
  std::string server;
  std::optional<Shared> links;
  bool local = false;
  collab::Access access = collab::Access::Edit;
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

  SessionStatus status;
  // The shared change history once the hub's first welcome arrived; the
  // undo titles, redo count and view-only flag above mirror it.
  std::shared_ptr<collab::History> history;
  // Hub messages waiting for the frame to apply them, in arrival order.
  std::vector<collab::ServerMessage> inbox;
  // The document as last sent or received: a tab document that is another
  // object is a local change still to go out.
  std::optional<DocHandle> synced_doc;
  // What the hub or server told this app about the session and the user.
  std::optional<SessionRecord> connection;
  std::optional<ShareState> share;
  std::optional<PublishReply> published;
  std::optional<collab::HostInfo> hosting;
  // The team server's or host's address text; empty when hosting.
  std::string server_address;
  std::map<std::uint32_t, collab::Peer> peers;
  std::map<std::uint32_t, collab::Presence> presence;
  std::map<std::uint32_t, std::string> peer_chats;
  // Why a guest is about to leave, as it told the hub, until it has left.
  std::map<std::uint32_t, std::string> leaving;
  // The last guest that left saying why: its id, name and reason.
  struct PeerGone {
    std::uint32_t client_id = 0;
    std::string name;
    std::string why;
  };
  std::optional<PeerGone> last_left;
  std::optional<std::uint32_t> spotlight;
  bool spotlighting = false;
  // The host relays cursor chat and spotlight.
  bool signals = false;
  std::string chat;
  // The user's pointer in page coordinates, as last given.
  std::optional<std::pair<double, double>> cursor;
  // The presence last sent; none until one goes out and after a reconnect
  // or welcome, so the next one goes out whole.
  std::optional<collab::Presence> sent_presence;
};

struct LiveState {
  // Stands for "no live session": hosting, bound to no tab.
  LiveSession local;
  std::map<SessionId, LiveSession> sessions;
  // The last session id handed out; only a session the network services
  // took moves it on.
  SessionId last_session_id = 0;
  // Publications the user left before they reported, by session id: the
  // address each went to, so that a file kept there with an owner token is
  // still recorded. A few at most; the oldest go first.
  std::map<SessionId, std::string> left_publications;
};

// Whether edits of the session's document go through its shared history
// rather than the tab's own undo stack: once it has one, or for a joined
// session.
inline bool session_syncs(const LiveSession& session) {
  return session.history != nullptr || session.kind != LiveKind::Hosting;
}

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
