#pragma once

// The services both shipped programs give each engine they build, assembled
// where the plugin sandbox and the network client are both in sight.

#include "collab_net/net_services.hpp"
#include "engine/core/services.hpp"

namespace sketvane::program {

// collab_net's program services (the team-server client, whose results
// call `wake`, and the readers of published libraries) with the plugin
// sandbox; every other step keeps the engine's own.
engine::EngineServices engine_services(collab_net::WakeUp wake = {});

}  // namespace sketvane::program
