#pragma once

// A websocket client for the hub's tests and benchmarks, written here on
// plain blocking sockets (independent of the hub's library) so that it can
// behave well or badly on purpose: send text, stop reading, stay silent,
// read frames one by one with their close codes.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "collab/wire_codec.hpp"

namespace sketvane::collab_net::testing {

using namespace std::chrono_literals;

struct WsFrame {
  int opcode = 0;
  std::vector<std::uint8_t> payload;
  std::uint16_t close_code() const { return payload.size() >= 2 ? std::uint16_t(payload[0] << 8 | payload[1]) : 0; }
  std::string close_reason() const {
    return payload.size() > 2 ? std::string(payload.begin() + 2, payload.end()) : std::string();
  }
};

class WsClient {
 public:
  WsClient() = default;
  WsClient(WsClient&& o) noexcept : fd_(std::exchange(o.fd_, -1)), pending_(std::move(o.pending_)) {}
  WsClient& operator=(WsClient&& o) noexcept {
    std::swap(fd_, o.fd_);
    std::swap(pending_, o.pending_);
    return *this;
  }
  ~WsClient() {
    if (fd_ >= 0) ::close(fd_);
  }

  // Takes over a connected socket (one end of a socket pair).
  static WsClient adopt(int fd) {
    WsClient c;
    c.fd_ = fd;
    return c;
  }
  // A TCP connection without any bytes sent.
  static WsClient tcp(std::uint16_t port) {
    WsClient c;
    c.fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(c.fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
      ::close(c.fd_);
      c.fd_ = -1;
    }
    const int one = 1;
    ::setsockopt(c.fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return c;
  }
  // Connected and upgraded; `ok()` false when the upgrade got no 101.
  static WsClient open(std::uint16_t port, std::string path = "/", std::string extra_headers = "") {
    WsClient c = tcp(port);
    if (!c.ok()) return c;
    c.send_raw("GET " + path +
               " HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
               "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n" + extra_headers +
               "\r\n");
    std::string head;
    while (head.find("\r\n\r\n") == std::string::npos) {
      char ch = 0;
      if (!c.wait_readable(10s) || ::recv(c.fd_, &ch, 1, 0) != 1) break;
      head.push_back(ch);
    }
    if (!head.starts_with("HTTP/1.1 101")) {
      ::close(c.fd_);
      c.fd_ = -1;
    }
    return c;
  }

  bool ok() const { return fd_ >= 0; }
  int fd() const { return fd_; }

  bool send_raw(std::string_view bytes) {
    while (!bytes.empty()) {
      const ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
      if (n <= 0) return false;
      bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
  }
  // One masked frame, as a client must send it.
  bool send_frame(int opcode, std::span<const std::uint8_t> payload) {
    std::string f;
    f.push_back(static_cast<char>(0x80 | opcode));
    const std::uint64_t n = payload.size();
    if (n < 126) {
      f.push_back(static_cast<char>(0x80 | n));
    } else if (n <= 0xFFFF) {
      f.push_back(static_cast<char>(0x80 | 126));
      f.push_back(static_cast<char>(n >> 8));
      f.push_back(static_cast<char>(n));
    } else {
      f.push_back(static_cast<char>(0x80 | 127));
      for (int s = 56; s >= 0; s -= 8) f.push_back(static_cast<char>(n >> s));
    }
    const std::uint8_t mask[4] = {0x12, 0x34, 0x56, 0x78};
    f.append(reinterpret_cast<const char*>(mask), 4);
    for (std::size_t i = 0; i < n; ++i) f.push_back(static_cast<char>(payload[i] ^ mask[i % 4]));
    return send_raw(f);
  }
  bool send(const collab::ClientMessage& message) {
    auto framed = collab::frame_client_message(message);
    return framed && send_frame(2, *framed);
  }
  bool send_text(std::string_view text) {
    return send_frame(1, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
  }
  bool send_close(std::uint16_t code = 1000) {
    const std::uint8_t p[2] = {static_cast<std::uint8_t>(code >> 8), static_cast<std::uint8_t>(code)};
    return send_frame(8, p);
  }

  bool wait_readable(std::chrono::milliseconds timeout) {
    if (!pending_.empty()) return true;
    pollfd p{fd_, POLLIN, 0};
    return ::poll(&p, 1, static_cast<int>(timeout.count())) == 1;
  }
  // Reads exactly n bytes; false at the end of the stream or the time-out.
  bool read_exact(std::size_t n, std::vector<std::uint8_t>& out, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (pending_.size() < n) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0 || !wait_readable(left)) return false;
      std::uint8_t buffer[65536];
      const ssize_t got = ::recv(fd_, buffer, sizeof buffer, 0);
      if (got <= 0) return false;
      pending_.insert(pending_.end(), buffer, buffer + got);
    }
    out.assign(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(n));
    pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(n));
    return true;
  }
  // The next frame; none at the end of the stream or after the time-out.
  std::optional<WsFrame> read_frame(std::chrono::milliseconds timeout = 10s) {
    std::vector<std::uint8_t> h;
    if (!read_exact(2, h, timeout)) return std::nullopt;
    WsFrame frame;
    frame.opcode = h[0] & 0x0F;
    std::uint64_t n = h[1] & 0x7F;
    if (n >= 126) {
      std::vector<std::uint8_t> ext;
      if (!read_exact(n == 126 ? 2 : 8, ext, timeout)) return std::nullopt;
      n = 0;
      for (const std::uint8_t b : ext) n = n << 8 | b;
    }
    if (!read_exact(static_cast<std::size_t>(n), frame.payload, timeout)) return std::nullopt;
    return frame;
  }
  // The next server message, passing over control frames; a close frame
  // is kept in `closed` and gives none.
  std::optional<collab::ServerMessage> read_message(std::chrono::milliseconds timeout = 10s) {
    for (;;) {
      auto frame = read_frame(timeout);
      if (!frame) return std::nullopt;
      if (frame->opcode == 8) {
        closed = *frame;
        return std::nullopt;
      }
      if (frame->opcode != 2) continue;
      auto decoded = collab::decode_server_message(frame->payload, 1ull << 30);
      if (!decoded) return std::nullopt;
      return *decoded;
    }
  }
  // Reads messages until one of kind T; the others are kept in `seen`.
  template <class T>
  std::optional<T> read_until(std::chrono::milliseconds timeout = 10s) {
    for (;;) {
      auto message = read_message(timeout);
      if (!message) return std::nullopt;
      if (auto* wanted = std::get_if<T>(&message->value)) return *wanted;
      seen.push_back(std::move(*message));
    }
  }
  // Whether the peer ended the stream (after any frames) within the time.
  bool ends_within(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return false;
      pending_.clear();
      if (!wait_readable(left)) return false;
      std::uint8_t buffer[4096];
      const ssize_t got = ::recv(fd_, buffer, sizeof buffer, 0);
      if (got <= 0) return true;
    }
  }
  void close_now() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

  std::optional<WsFrame> closed;
  std::vector<collab::ServerMessage> seen;

 private:
  int fd_ = -1;
  std::vector<std::uint8_t> pending_;
};

}  // namespace sketvane::collab_net::testing
