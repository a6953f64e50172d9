#pragma once

// One connection to a team server: a TCP stream (TLS for wss://, with the
// peer's certificate checked against the system's trust store and its host
// name), upgraded to a websocket that carries binary messages both ways, one
// at a time. Every step blocks the calling thread for at most its own
// time-out; a step that fails leaves the channel unusable, and it is then
// dropped without the closing handshake.

#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "collab_net/net_limits.hpp"
#include "collab_net/server_address.hpp"

namespace sketvane::collab_net {

// What each request passes for connecting to one resolved address.
inline constexpr std::chrono::milliseconds kServerConnectTimeout{5'000};

// One message of the server.
struct Incoming {
  enum class Kind : std::uint8_t { Binary, Text, Close };
  Kind kind = Kind::Binary;
  std::vector<std::uint8_t> bytes;
  // A close frame's reason; empty when it carried none.
  std::string reason;
};

// Lets another thread end an exchange that is still connecting or waiting
// for an answer: a request closes the connection the exchange uses, on the
// exchange's own thread, and its steps then fail. A request made before the
// exchange starts keeps it from connecting.
class StopRequest {
 public:
  // From any thread; once is enough.
  void request();
  bool requested() const;

  // While attached, a request runs `close`, which must only post work.
  void attach(std::function<void()> close);
  void detach();

 private:
  mutable std::mutex mutex_;
  bool requested_ = false;
  std::function<void()> close_;
};

class ServerChannel {
 public:
  ServerChannel(ServerChannel&&) noexcept;
  ServerChannel& operator=(ServerChannel&&) noexcept;
  ~ServerChannel();

  // Sends one binary message; "the connection to the server dropped (…)"
  // when that fails.
  [[nodiscard]] std::expected<void, std::string> send(std::span<const std::uint8_t> message);
  // Waits for the next message; "no answer from the server (…)" when the
  // read fails, times out or the message is over the size limit. The read
  // time-out bounds the wait, and so does `deadline` when it comes first.
  [[nodiscard]] std::expected<Incoming, std::string> read(
      std::optional<std::chrono::steady_clock::time_point> deadline = std::nullopt);
  // The read time-out of the connection.
  [[nodiscard]] std::chrono::milliseconds read_timeout() const;

  struct Impl;

 private:
  explicit ServerChannel(std::unique_ptr<Impl> impl);
  friend std::expected<ServerChannel, std::string> connect_server_channel(const ServerAddress&, const NetLimits&,
                                                                          std::chrono::milliseconds,
                                                                          std::shared_ptr<StopRequest>);
  friend void close_server_channel(ServerChannel channel);
  std::unique_ptr<Impl> impl_;
};

// Resolves the server, tries each of its addresses in turn, runs TLS for a
// secure address and the websocket upgrade of its URL form. A `stop`
// request ends the connecting, and any wait of the channel after it.
[[nodiscard]] std::expected<ServerChannel, std::string> connect_server_channel(
    const ServerAddress& server, const NetLimits& limits, std::chrono::milliseconds connect_timeout,
    std::shared_ptr<StopRequest> stop = nullptr);

// What a step gives when a stop request ended it.
inline constexpr std::string_view kStoppedText = "the connection was stopped";

// The closing handshake, briefly, then the connection is released. Never
// fails.
void close_server_channel(ServerChannel channel);

}  // namespace sketvane::collab_net
