/*
 * Starts the client's upgrade from copies of host and target in Impl, which outlive this call.
 */
#include "collab_net/websocket_channel_impl_p.hpp"

namespace sketvane::collab_net {

void WebSocketChannel::async_handshake(std::string host, std::string target, Transport::Done done) {
  impl_->host = std::move(host);
  impl_->target = std::move(target);
  impl_->socket.async_handshake(impl_->host, impl_->target, impl_->bound(std::move(done)));
}

}  // namespace sketvane::collab_net
