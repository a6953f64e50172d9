#pragma once

// The engine's requests to team servers, each run on the channel of its
// kind: library fetches, usage reports and publications on a library
// channel, keeping a document as a file on a file-management channel.

#include "collab/wire_codec.hpp"
#include "collab_net/server_channel.hpp"
#include "engine/core/server_request.hpp"

namespace sketvane::collab_net {

// One request, start to finish, on the calling thread.
[[nodiscard]] engine::ServerReply run_server_request(const engine::ServerRequest& request, const NetLimits& limits);

// What keeping a file needs when its address carries no key.
inline constexpr std::string_view kNeedsServerKey =
    "the server address needs the server's key (ws://host:port/?key=\u2026; `sketvane-server key` prints it)";

}  // namespace sketvane::collab_net
