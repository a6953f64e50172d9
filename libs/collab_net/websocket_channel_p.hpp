#pragma once

// A client websocket over a `Transport`, behind a narrow interface of
// type-erased completions. The websocket templates are heavy; each group of
// operations is compiled in a file of its own (websocket_channel*.cpp), so
// no single file carries all of them.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "collab_net/channel_transport_p.hpp"

namespace sketvane::collab_net {

class WebSocketChannel {
 public:
  explicit WebSocketChannel(Transport::executor_type executor);
  ~WebSocketChannel();
  WebSocketChannel(const WebSocketChannel&) = delete;
  WebSocketChannel& operator=(const WebSocketChannel&) = delete;

  Transport& transport();

  // The largest message read, and the time-outs of the handshakes (opening
  // and closing) and of waiting for the peer while a message is due.
  void configure(std::uint64_t max_message_bytes, std::chrono::milliseconds handshake_timeout,
                 std::chrono::milliseconds idle_timeout);

  // The upgrade request for `target` on `host` ("name:port").
  void async_handshake(std::string host, std::string target, Transport::Done done);
  // Sends one binary message; `message` must stay valid until `done`.
  void async_write(std::span<const std::uint8_t> message, Transport::IoDone done);
  // Reads one whole message into the channel's buffer.
  void async_read(Transport::IoDone done);
  void async_close(Transport::Done done);

  // The message last read, and whether it was binary.
  [[nodiscard]] std::span<const std::uint8_t> message() const;
  [[nodiscard]] bool got_binary() const;

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace sketvane::collab_net
