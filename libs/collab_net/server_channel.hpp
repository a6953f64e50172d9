#pragma once

// One exchange with a team server: open a connection (TLS for wss://, with
// the peer's certificate checked against the system's trust store and its
// host name), upgrade it to a websocket, send one binary message, read one
// answer no larger than a limit, close. Every exchange is bounded in time:
// a server that is slow, silent or never accepts ends in an error text.

#include <chrono>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace sketvane::collab_net {

struct ServerEndpoint {
  bool secure = false;
  std::string host;
  std::string port;
  // The path and query sent in the upgrade request.
  std::string target;
};

// A "ws://host[:port]/path" or "wss://…" address; the port defaults to 80
// and 443.
[[nodiscard]] std::expected<ServerEndpoint, std::string> parse_server_endpoint(std::string_view address);

struct ChannelSettings {
  // Resolving and connecting, TLS and websocket handshakes included.
  std::chrono::milliseconds connect_timeout{10'000};
  // The whole exchange, from the first connection attempt to the answer.
  std::chrono::milliseconds total_timeout{60'000};
  // The largest answer read; a larger one is refused while it arrives.
  std::uint64_t max_answer_bytes = 64ull << 20;
};

// Sends `message` and returns the answer's bytes.
[[nodiscard]] std::expected<std::vector<std::uint8_t>, std::string> exchange(const ServerEndpoint& endpoint,
                                                                             std::span<const std::uint8_t> message,
                                                                             const ChannelSettings& settings);

}  // namespace sketvane::collab_net
