#pragma once

#include "engine/core/engine.hpp"

namespace sketvane::engine {

// Brings the invite-link scheme's registration in line with the
// `invite_links` preference. Without a decision an installed copy registers
// itself once; a build folder never does. Failures are only logged.
void sync_url_protocol(Engine& engine);

}  // namespace sketvane::engine
