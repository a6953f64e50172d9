#pragma once

// The state behind `WebSocketChannel`, for its own source files only.

#include <boost/asio/bind_executor.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/websocket/stream.hpp>
#include <string>
#include <utility>

#include "collab_net/websocket_channel_p.hpp"

namespace sketvane::collab_net {

struct WebSocketChannel::Impl {
  explicit Impl(Transport::executor_type executor) : socket(executor) {}

  // Messages are never compressed: the permessage-deflate code stays out.
  boost::beast::websocket::stream<Transport, false> socket;
  boost::beast::flat_buffer buffer;
  // Kept alive for the handshake that sends them.
  std::string host;
  std::string target;

  // The websocket operations post their completions through the handler's
  // executor and require it never to block, which a type-erased handler's
  // own executor can't promise: they get the stream's.
  template <class Handler>
  auto bound(Handler&& handler) {
    return boost::asio::bind_executor(socket.get_executor(), std::forward<Handler>(handler));
  }
};

}  // namespace sketvane::collab_net
