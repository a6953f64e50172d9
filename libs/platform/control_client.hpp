#pragma once

// The client side of the editor's control protocol, for programs that drive
// a running editor (the console program's attached mode): one JSON request
// per line out, one JSON reply per line back. The first request carries the
// token that the editor wrote for its port (control_token.hpp).

#include <chrono>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "base/json/value.hpp"
#include "platform/folders.hpp"

namespace sketvane::platform {

// The longest reply line taken from the editor; a longer one is an error.
inline constexpr std::size_t kMaxControlReply = std::size_t{256} << 20;

class ControlClient {
 public:
  // Connects to `address`, "host:port" ("[::1]:port" for an IPv6 literal),
  // and reads the token of that port from this user's token file. The
  // time-out bounds every later send and every wait for a reply. The token
  // goes with the first `call`, which must follow within a few seconds: the
  // editor drops a connection that stays silent longer.
  [[nodiscard]] static std::expected<ControlClient, std::string> connect(
      std::string_view address, const Environment& env = Environment::system(),
      std::chrono::milliseconds timeout = std::chrono::seconds(60));

  // As above with the token given. Only loopback addresses are tried: the
  // editor listens on no other, and the token must not cross a network in
  // the clear. With a connect time-out, each resolved address gets that
  // long to accept.
  [[nodiscard]] static std::expected<ControlClient, std::string> connect_with_token(
      std::string_view address, std::string token, std::chrono::milliseconds timeout = std::chrono::seconds(60),
      std::optional<std::chrono::milliseconds> connect_timeout = std::nullopt);

  // `connect` with a time-out for each connection attempt.
  [[nodiscard]] static std::expected<ControlClient, std::string> connect_within(
      std::string_view address, std::chrono::milliseconds connect_timeout, std::chrono::milliseconds timeout,
      const Environment& env = Environment::system());

  ControlClient(ControlClient&& other) noexcept;
  ControlClient& operator=(ControlClient&& other) noexcept;
  ControlClient(const ControlClient&) = delete;
  ControlClient& operator=(const ControlClient&) = delete;
  ~ControlClient();

  // Sends one request object ("id", "method", "params") and gives the
  // editor's reply object. Fails when the request is not an object, on
  // I/O errors and time-outs, and when the reply is not one JSON object.
  [[nodiscard]] std::expected<base::json::Value, std::string> call(const base::json::Value& request);

  struct ExchangeError {
    // The editor ended the connection before any byte of a reply.
    bool closed = false;
    std::string text;
  };
  // Sends one request object and gives the reply line as it came, without
  // its line feed (a reply cut short by the end of the stream is given as
  // far as it went). Every failure is of the connection itself.
  [[nodiscard]] std::expected<std::string, ExchangeError> exchange(const base::json::Value& request);

  // True when the connection can take a request: nothing unread is waiting
  // (from us or on the socket) and the editor has not closed it. Never
  // waits.
  bool usable() const;

 private:
  ControlClient(int fd, std::string token) : fd_(fd), token_(std::move(token)) {}
  int fd_ = -1;
  std::string token_;  // sent with the first request, then dropped
  bool sent_token_ = false;
  std::string buffer_;  // bytes read past the last reply
};

// Splits "host:port" at its last ":"; the brackets of "[::1]" are removed.
[[nodiscard]] std::expected<std::pair<std::string, std::uint16_t>, std::string> split_control_address(
    std::string_view address);

}  // namespace sketvane::platform
