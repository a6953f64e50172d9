#include "engine/collab/follow.hpp"

namespace sketvane::engine {

bool stop_following(LiveState& live, std::optional<TabId> tab) {
  const std::optional<SessionId> id = live_session_of(live, tab);
  if (!id) return false;
  const auto it = live.sessions.find(*id);
  if (it == live.sessions.end()) return false;
  LiveSession& session = it->second;
  session.followed_view.reset();
  const bool was_following = session.following.has_value();
  session.following.reset();
  return was_following;
}

}  // namespace sketvane::engine
