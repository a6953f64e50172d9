#pragma once

// Settling the recovery copies of online files once their file is back
// from the server.

#include "engine/core/engine.hpp"

namespace sketvane::engine {

// Takes every pending recovery whose session has the server's copy of the
// file, or has ended: the copy is dropped when the server has all of it,
// sent as one live edit when it holds only this app's unconfirmed changes,
// and opened beside the file otherwise; a copy whose file couldn't be
// joined opens as a document of its own. Entries still waiting stay, in
// order.
void apply_recovered_changes(Engine& engine);

}  // namespace sketvane::engine
