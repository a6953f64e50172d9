/*
 * Turns a plugin directory request into one exchange with the server its address names; the first
 * step to fail ends the call, and its error becomes the reply.
 */
#include "collab_net/plugin_directory_request.hpp"

#include <string>
#include <utility>

#include "collab_net/server_address.hpp"
#include "collab_net/team_server_channels.hpp"

namespace sketvane::collab_net {

engine::ServerReply plugin_directory_request(const engine::ServerRequest::PluginDirectory& request,
                                             const NetLimits& limits) {
  auto server = parse_server_address(request.server);
  if (!server) return std::unexpected(std::move(server.error()));
  // An address without a key is not an error here: the exchange still goes ahead.
  const std::string key = query_value(*server, "key").value_or(std::string());
  // The connect timeout is a shared constant, passed separately from the caller's limits.
  auto answer = plugin_directory_exchange(*server, key, request.request, limits, kServerConnectTimeout);
  if (!answer) return std::unexpected(std::move(answer.error()));
  return engine::ServerAnswer{engine::ServerAnswer::Plugins{std::move(*answer)}};
}

}  // namespace sketvane::collab_net
