/*
 * Connects to a team server, then sends, reads and closes by pushing each asynchronous step
 * through `run_with_timeout` on the channel's own io_context. Connecting builds the `Impl`, hooks
 * the stop request to it and walks through resolve, connect, TLS and upgrade; a `ServerChannel`
 * exists once all of them succeed. Failures travel as text, and from `connect_channel` an empty
 * optional means success. A stop request sets a flag and posts a close; the step then running on
 * the exchange's thread carries it out and fails.
 */
#include "collab_net/server_channel.hpp"

#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/ssl/error.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core/error.hpp>
#include <boost/beast/websocket/error.hpp>

#include <algorithm>
#include <utility>

#include "collab_net/server_channel_p.hpp"
#include "collab_net/tls_client_p.hpp"
#include "collab_net/websocket_channel_p.hpp"

// The connection's steps are asynchronous operations over one stream type,
// each run to its end on the caller's thread with a timer beside it, and the
// websocket operations are compiled in files of their own: coroutines over
// two stream types in one file took minutes to compile under the sanitizers.

namespace sketvane::collab_net {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace ws = beast::websocket;
using boost::system::error_code;
using Clock = std::chrono::steady_clock;

namespace {

// How long the closing handshake may take once the exchange is over: a
// server that never closes must not hold the answer back.
constexpr std::chrono::milliseconds kCloseGrace{1000};

// Clamped at zero, so a deadline already past gives a timer that expires at once. The cast cuts
// fractions: 0.9 ms left counts as 0.
std::chrono::milliseconds left_until(Clock::time_point deadline) {
  return std::max(std::chrono::milliseconds(0),
                  std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()));
}

}  // namespace

std::string describe_error(const error_code& ec) {
  // `run_with_timeout` reports its own expiry with Beast's code; Asio's is the system giving up on
  // a connection. Both read the same to the user.
  if (ec == beast::error::timeout || ec == asio::error::timed_out) return "timed out";
  if (ec == ws::error::message_too_big || ec == ws::error::buffer_overflow)
    return "the message is over the size limit";
  if (ec == asio::error::connection_refused) return "connection refused";
  return ec.message();
}

void StopRequest::request() {
  // The callback runs with the mutex held, so it must not call back into this object: the mutex
  // isn't recursive and would deadlock.
  std::lock_guard lock(mutex_);
  if (requested_) return;
  requested_ = true;
  if (close_) close_();
}

bool StopRequest::requested() const {
  std::lock_guard lock(mutex_);
  return requested_;
}

void StopRequest::attach(std::function<void()> close) {
  std::lock_guard lock(mutex_);
  close_ = std::move(close);
  // A request made before this call found no callback to run, so it is honoured here instead of
  // being lost.
  if (requested_ && close_) close_();
}

void StopRequest::detach() {
  // Waits for a callback in progress. Once this returns, none is running and none will start, so
  // what it points to may be destroyed.
  std::lock_guard lock(mutex_);
  close_ = nullptr;
}

std::optional<std::string> connect_channel(asio::io_context& io, asio::steady_timer& timer,
                                           WebSocketChannel& channel, const ServerAddress& server,
                                           const NetLimits& limits, std::chrono::milliseconds connect_timeout,
                                           std::uint64_t max_message_bytes, std::string_view upgrade_failure,
                                           const std::function<bool()>& stopped) {
  // An empty `stopped` means the caller can't stop the connection; calling it unchecked would
  // throw.
  const auto stop = [&] { return stopped && stopped(); };
  if (stop()) return std::string(kStoppedText);
  Transport& transport = channel.transport();
  // The last colon splits off the port, since an IPv6 host has colons of its own: "[::1]:8080"
  // gives "[::1]" and "8080", and the brackets then come off for the resolver. Without a colon the
  // whole text is the host and the port is empty.
  const std::size_t colon = server.address.rfind(':');
  std::string host = server.address.substr(0, colon);
  const std::string port = colon == std::string::npos ? std::string() : server.address.substr(colon + 1);
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);

  if (auto failure = transport.prepare(server.address, server.secure)) return failure;
  if (auto failure = transport.resolve(host, port)) return "can't find " + server.address + ": " + *failure;
  // Stands if the resolver gives an empty list; otherwise each failed address overwrites it, so
  // the last one tried is reported.
  std::string pending = "can't find " + server.address;
  bool connected = false;
  // Each address gets the full `connect_timeout`: three silent ones at 5000 ms can take 15
  // seconds.
  for (std::size_t i = 0; i < transport.resolved_count() && !connected; ++i) {
    if (stop()) return std::string(kStoppedText);
    const error_code ec =
        run_with_timeout(io, timer, channel, connect_timeout, [&](auto done) { transport.async_connect(i, std::move(done)); });
    // Asked before `ec` is looked at, because a stop closes the transport and the step then fails
    // with an ordinary error that would be reported as "no answer from".
    if (stop()) return std::string(kStoppedText);
    if (ec) {
      pending = "no answer from " + transport.resolved_text(i) + ": " + describe_error(ec);
      continue;
    }
    connected = true;
  }
  if (!connected) return pending;

  // One deadline from the connection to the end of the upgrade.
  const Clock::time_point deadline = Clock::now() + limits.handshake_timeout;
  // The upgrade below gets what this step leaves: with a 400 ms limit and 300 ms spent here, about
  // 100 ms remain.
  const error_code tls = run_with_timeout(io, timer, channel, left_until(deadline),
                                          [&](auto done) { transport.async_tls_handshake(std::move(done)); });
  if (stop()) return std::string(kStoppedText);
  if (tls) return tls_failure_text(server.address, tls, transport.verify_result());
  // Set before the upgrade, so the limit holds from the server's first message.
  channel.configure(max_message_bytes);
  const error_code upgrade = run_with_timeout(io, timer, channel, left_until(deadline), [&](auto done) {
    channel.async_handshake(server.address, server.path, std::move(done));
  });
  if (stop()) return std::string(kStoppedText);
  if (upgrade) return std::string(upgrade_failure) + describe_error(upgrade);
  return std::nullopt;
}

struct ServerChannel::Impl {
  Impl() : channel(io.get_executor()), timer(io) {}
  // No request can post to the io_context once it is gone.
  ~Impl() {
    if (stop) stop->detach();
  }

  template <class Start>
  error_code run(std::chrono::milliseconds timeout, Start start) {
    return run_with_timeout(io, timer, channel, timeout, std::move(start));
  }

  // Declared first so that it is destroyed last: the channel and the timer are built on it.
  asio::io_context io;
  WebSocketChannel channel;
  asio::steady_timer timer;
  NetLimits limits;
  // Shared, so the request object is still there for the destructor to detach from; null when the
  // caller gave none.
  std::shared_ptr<StopRequest> stop;
};

ServerChannel::ServerChannel(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
ServerChannel::ServerChannel(ServerChannel&&) noexcept = default;
ServerChannel& ServerChannel::operator=(ServerChannel&&) noexcept = default;
ServerChannel::~ServerChannel() {
  // A moved-from channel has no `Impl`. After `close_server_channel` this closes the transport a
  // second time, so that close must stand being repeated.
  if (impl_) impl_->channel.transport().close();
}

std::expected<void, std::string> ServerChannel::send(std::span<const std::uint8_t> message) {
  // The span isn't copied here; the caller's bytes need to last just for this call, which blocks
  // until the write ends. The inner lambda drops the byte count, as `run` takes an error code
  // alone.
  const error_code ec = impl_->run(impl_->limits.write_timeout, [&](auto done) {
    impl_->channel.async_write(message, [done = std::move(done)](error_code ec, std::size_t) mutable { done(ec); });
  });
  if (ec) return std::unexpected("the connection to the server dropped (" + describe_error(ec) + ")");
  return {};
}

std::chrono::milliseconds ServerChannel::read_timeout() const { return impl_->limits.read_timeout; }

std::expected<Incoming, std::string> ServerChannel::read(std::optional<Clock::time_point> deadline) {
  std::chrono::milliseconds timeout = impl_->limits.read_timeout;
  // The earlier limit wins: a 400 ms read time-out with a deadline 150 ms away waits 150 ms.
  if (deadline) timeout = std::min(timeout, left_until(*deadline));
  const error_code ec = impl_->run(timeout, [&](auto done) {
    impl_->channel.async_read([done = std::move(done)](error_code ec, std::size_t) mutable { done(ec); });
  });
  // The server's close frame is an answer, not a failure, so it comes back as a value with its
  // reason.
  if (ec == ws::error::closed)
    return Incoming{.kind = Incoming::Kind::Close, .bytes = {}, .reason = impl_->channel.close_reason()};
  if (ec) return std::unexpected("no answer from the server (" + describe_error(ec) + ")");
  const auto bytes = impl_->channel.message();
  return Incoming{.kind = impl_->channel.got_binary() ? Incoming::Kind::Binary : Incoming::Kind::Text,
                  .bytes = std::vector<std::uint8_t>(bytes.begin(), bytes.end()),
                  .reason = {}};
}

std::expected<ServerChannel, std::string> connect_server_channel(const ServerAddress& server,
                                                                 const NetLimits& limits,
                                                                 std::chrono::milliseconds connect_timeout,
                                                                 std::shared_ptr<StopRequest> stop) {
  try {
    auto impl = std::make_unique<ServerChannel::Impl>();
    impl->limits = limits;
    impl->stop = std::move(stop);
    std::function<bool()> stopped;
    if (impl->stop) {
      // The close runs on this thread, inside the step that waits.
      impl->stop->attach([io = &impl->io, channel = &impl->channel] {
        // The raw pointers survive moves of the `ServerChannel`, since the `Impl` stays put on the
        // heap, and its destructor detaches before they dangle. A close posted between two steps
        // waits in the queue until the next step runs it.
        asio::post(*io, [channel] { channel->transport().close(); });
      });
      stopped = [stop = impl->stop.get()] { return stop->requested(); };
    }
    // On failure the `Impl` is destroyed on return, which also detaches the stop request.
    if (auto failure = connect_channel(impl->io, impl->timer, impl->channel, server, limits, connect_timeout,
                                       limits.guest_max_message_bytes,
                                       address_text(server) + " doesn't answer as a tallowbay UI server: ", stopped))
      return std::unexpected(std::move(*failure));
    return ServerChannel(std::move(impl));
  } catch (const std::exception& e) {
    return std::unexpected(std::string(e.what()));
  }
}

// Takes the channel by value, so the caller gives it up; it must not be a moved-from one, as
// `impl_` is dereferenced unchecked.
void close_server_channel(ServerChannel channel) {
  ServerChannel::Impl& s = *channel.impl_;
  // A 400 ms read time-out keeps the grace at 400 ms; one of 30 seconds is cut to 1000 ms.
  const std::chrono::milliseconds grace = std::min(s.limits.read_timeout, kCloseGrace);
  (void)s.run(grace, [&](auto done) { s.channel.async_close(std::move(done)); });
  // Reached whether the handshake succeeded, failed or timed out, as its result is dropped.
  s.channel.transport().close();
}

}  // namespace sketvane::collab_net
