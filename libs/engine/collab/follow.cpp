/*
 * Ends following by clearing what a live session holds about it; stop_following finds the session
 * first and leaves the clearing to end_following.
 */
#include "engine/collab/follow.hpp"

namespace sketvane::engine {

bool end_following(LiveSession& session) {
  session.followed_view.reset();
  // Read before the reset, after which the answer would be false every time.
  const bool was_following = session.following.has_value();
  session.following.reset();
  return was_following;
}

bool stop_following(LiveState& live, std::optional<TabId> tab) {
  const std::optional<SessionId> id = live_session_of(live, tab);
  if (!id) return false;
  const auto it = live.sessions.find(*id);
  if (it == live.sessions.end()) return false;
  return end_following(it->second);
}

}  // namespace sketvane::engine
