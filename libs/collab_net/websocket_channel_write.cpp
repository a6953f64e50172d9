/*
 * Starts the sending operations: a binary message, or the close frame.
 */
#include "collab_net/websocket_channel_impl_p.hpp"

namespace sketvane::collab_net {

void WebSocketChannel::async_write(std::span<const std::uint8_t> message, Transport::IoDone done) {
  impl_->socket.binary(true);
  impl_->socket.async_write(boost::asio::buffer(message.data(), message.size()),
                            impl_->bound(std::move(done)));
}

void WebSocketChannel::async_close(Transport::Done done, std::uint16_t code, std::string_view reason) {
  boost::beast::websocket::close_reason frame(code);
  // A control frame holds at most 125 bytes and the code takes two, so a 200-byte reason is cut to
  // 123.
  const std::string_view kept = reason.substr(0, 123);
  frame.reason.assign(kept.data(), kept.size());
  impl_->socket.async_close(frame, impl_->bound(std::move(done)));
}

}  // namespace sketvane::collab_net
