#pragma once

// The steps of a client websocket connection, for the team-server channel
// and the guest's connection alike: each runs on the caller's io_context to
// its end or its time-out.

#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core/error.hpp>
#include <boost/system/error_code.hpp>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "collab_net/net_limits.hpp"
#include "collab_net/server_address.hpp"
#include "collab_net/websocket_channel_p.hpp"

namespace sketvane::collab_net {

// Runs one operation on `channel` until it ends; when `timeout` runs out
// first the connection is closed, which ends the operation, and the result
// is a time-out. Other work queued on `io` runs meanwhile.
template <class Start>
boost::system::error_code run_with_timeout(boost::asio::io_context& io, boost::asio::steady_timer& timer,
                                           WebSocketChannel& channel, std::chrono::milliseconds timeout,
                                           Start start) {
  bool done = false;
  bool timed_out = false;
  boost::system::error_code result;
  io.restart();
  timer.expires_after(timeout);
  timer.async_wait([&](boost::system::error_code ec) {
    if (ec || done) return;
    timed_out = true;
    channel.transport().close();
  });
  start([&](boost::system::error_code ec) {
    done = true;
    result = ec;
    timer.cancel();
  });
  io.run();
  if (timed_out) return boost::beast::error::timeout;
  return result;
}

// A websocket or socket failure in words ("timed out", "connection
// refused", …).
std::string describe_error(const boost::system::error_code& ec);

// Resolves the server, tries each of its addresses in turn within
// `connect_timeout`, runs TLS for a secure address and the websocket
// upgrade within the handshake time-out, refusing messages over
// `max_message_bytes`. An upgrade that fails is `upgrade_failure` followed
// by the websocket layer's words. `stopped` is asked between the steps: a
// connection the caller stops (by closing its transport) ends with
// `kStoppedText`, and so does one stopped before it starts.
[[nodiscard]] std::optional<std::string> connect_channel(boost::asio::io_context& io,
                                                         boost::asio::steady_timer& timer,
                                                         WebSocketChannel& channel, const ServerAddress& server,
                                                         const NetLimits& limits,
                                                         std::chrono::milliseconds connect_timeout,
                                                         std::uint64_t max_message_bytes,
                                                         std::string_view upgrade_failure,
                                                         const std::function<bool()>& stopped = {});

}  // namespace sketvane::collab_net
