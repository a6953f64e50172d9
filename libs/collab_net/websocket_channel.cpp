/*
 * Sets up the channel and its limits, and reads out what the last message or close frame left in
 * the shared Impl.
 */
#include "collab_net/websocket_channel_impl_p.hpp"

namespace sketvane::collab_net {

namespace ws = boost::beast::websocket;

WebSocketChannel::WebSocketChannel(Transport::executor_type executor)
    : impl_(std::make_unique<Impl>(executor)) {}
// Defined here because unique_ptr needs the complete Impl to delete it.
WebSocketChannel::~WebSocketChannel() = default;

Transport& WebSocketChannel::transport() { return impl_->socket.next_layer(); }

void WebSocketChannel::configure(std::uint64_t max_message_bytes) {
  impl_->socket.read_message_max(static_cast<std::size_t>(max_message_bytes));
  // Turns off Beast's handshake and idle timers and its keep-alive pings.
  impl_->socket.set_option(ws::stream_base::timeout{ws::stream_base::none(), ws::stream_base::none(), false});
}

// Points into the channel's buffer, so it holds only until the next async_read.
std::span<const std::uint8_t> WebSocketChannel::message() const {
  auto data = impl_->buffer.cdata();
  return {static_cast<const std::uint8_t*>(data.data()), data.size()};
}

bool WebSocketChannel::got_binary() const { return impl_->socket.got_binary(); }

std::string WebSocketChannel::close_reason() const { const auto& reason = impl_->socket.reason().reason;
  return std::string(reason.data(), reason.size()); }

std::uint16_t WebSocketChannel::close_code() const { return impl_->socket.reason().code; }

}  // namespace sketvane::collab_net
