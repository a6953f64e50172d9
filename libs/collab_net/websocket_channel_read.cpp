/*
 * Reads one message into the shared buffer, emptied first because Beast appends to it.
 */
#include "collab_net/websocket_channel_impl_p.hpp"

namespace sketvane::collab_net {

void WebSocketChannel::async_read(Transport::IoDone done) {
  impl_->buffer.clear();
  impl_->socket.async_read(impl_->buffer, impl_->bound(std::move(done)));
}

}  // namespace sketvane::collab_net
