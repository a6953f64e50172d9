#pragma once

// The start-up step of the editor that runs before its window loop: the
// control server with its token.

#include <cstdint>
#include <cstdio>
#include <memory>

#include "platform/folders.hpp"
#include "sketvane/control_server.hpp"

namespace sketvane::app {

// Binds 127.0.0.1 on the port, writes the token file beside the user's
// runtime files and starts the server. Says on `err` whether it listens:
// "tallowbay UI control server listening on 127.0.0.1:<port>" or
// "tallowbay UI control server failed to bind port <port>: <error>"; on
// failure the editor goes on without a control server (none).
std::unique_ptr<ControlServer> start_control_listener(std::uint16_t port, std::shared_ptr<ControlQueue> queue,
                                                      std::shared_ptr<UiContextSlot> slot,
                                                      const platform::Environment& env, std::FILE* err);

}  // namespace sketvane::app
