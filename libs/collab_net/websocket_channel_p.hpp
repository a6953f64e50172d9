#pragma once

// A client websocket over a `Transport`, behind a narrow interface of
// type-erased completions. The websocket templates are heavy; each group of
// operations is compiled in a file of its own (websocket_channel*.cpp), so
// no single file carries all of them.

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

  // The largest message read: a longer one is refused from its frame
  // headers, before its bytes are kept. The caller bounds every operation
  // in time by closing the transport.
  void configure(std::uint64_t max_message_bytes);

  // The upgrade request for `target` on `host` ("name:port"), with no
  // header beyond those the upgrade needs.
  void async_handshake(std::string host, std::string target, Transport::Done done);
  // Sends one binary message; `message` must stay valid until `done`.
  void async_write(std::span<const std::uint8_t> message, Transport::IoDone done);
  // Reads one whole message into the channel's buffer; pings are answered
  // and pongs passed over on the way. A close frame ends the read with
  // websocket::error::closed.
  void async_read(Transport::IoDone done);
  // Sends a close frame with `code` (0: without a status code) and reads
  // until the peer's.
  // `reason` (at most 123 bytes) goes with the code in the close frame.
  void async_close(Transport::Done done, std::uint16_t code = 0, std::string_view reason = {});

  // The message last read, and whether it was binary.
  [[nodiscard]] std::span<const std::uint8_t> message() const;
  [[nodiscard]] bool got_binary() const;
  // The reason of the close frame received, empty when it had none, and
  // its code (0 when it had none).
  [[nodiscard]] std::string close_reason() const;
  [[nodiscard]] std::uint16_t close_code() const;

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace sketvane::collab_net
