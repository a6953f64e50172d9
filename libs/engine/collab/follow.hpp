#pragma once

// Following a peer's view in a live session. Every way out of following
// (Escape, the user's own move of the view, a page switch, the peer
// leaving, a new welcome without the peer, the end of their spotlight,
// the user's own spotlight, an explicit stop) goes through
// `end_following`, so none of them leaves a recorded view behind that a
// later frame would take for a view still followed.

#include <optional>

#include "engine/core/core_types.hpp"
#include "engine/core/live_state.hpp"

namespace sketvane::engine {

// Stops following in the session: the followed peer and the view last
// recorded from them are both forgotten. True when the user followed
// someone.
bool end_following(LiveSession& session);

// The session of the tab (or, without one, the session bound to no tab), as
// `live_session_of` finds it, stops following. True when the user followed
// someone there; false, with nothing but a recorded view forgotten,
// otherwise.
bool stop_following(LiveState& live, std::optional<TabId> tab);

}  // namespace sketvane::engine
