#pragma once

// One request to a team server's plugin directory: the server key travels
// in the hello, taken from the address's "key" query pair (empty without
// one); the answer comes back whatever its kind, and a failed exchange as
// its error text.

#include "collab_net/net_limits.hpp"
#include "engine/core/server_request.hpp"

namespace sketvane::collab_net {

[[nodiscard]] engine::ServerReply plugin_directory_request(const engine::ServerRequest::PluginDirectory& request,
                                                           const NetLimits& limits);

}  // namespace sketvane::collab_net
