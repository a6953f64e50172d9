#pragma once

// The services both shipped programs give each engine they build: the
// team-server client and the readers of published libraries in document
// files and server packs.

#include <memory>

#include "collab_net/team_server_client.hpp"
#include "engine/core/services.hpp"

namespace sketvane::collab_net {

// The network-services object. `wake` asks the user interface for a frame
// whenever a result is ready; a program without one passes nothing.
std::shared_ptr<engine::NetServices> new_net_services(WakeUp wake = {});

// The engine services of a shipped program: `new_net_services(wake)`,
// `library_file_readers()`, the wire encoder of one record operation and
// the live-session hooks; every other step keeps the engine's own.
engine::EngineServices program_engine_services(WakeUp wake = {});

}  // namespace sketvane::collab_net
