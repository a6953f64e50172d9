#pragma once

// Following a peer's view in a live session, as far as the canvas ends it:
// Escape stops following before it steps out of anything else.

#include <optional>

#include "engine/core/core_types.hpp"
#include "engine/core/live_state.hpp"

namespace sketvane::engine {

// The session of the tab (or, without one, the session bound to no tab), as
// `live_session_of` finds it, forgets the view it last recorded from the
// followed peer and stops following. True when the user followed someone
// there; false, with nothing but a recorded view forgotten, otherwise.
bool stop_following(LiveState& live, std::optional<TabId> tab);

}  // namespace sketvane::engine
