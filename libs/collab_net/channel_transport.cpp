#include "collab_net/channel_transport_p.hpp"

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/address.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/asio/ssl/host_name_verification.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core/error.hpp>
#include <boost/beast/ssl/ssl_stream.hpp>

namespace sketvane::collab_net {

namespace asio = boost::asio;
namespace beast = boost::beast;
using tcp = asio::ip::tcp;
using boost::system::error_code;

struct Transport::Impl {
  explicit Impl(asio::any_io_executor ex) : executor(ex), resolver(ex), socket(ex), timer(ex) {}

  tcp::socket& lowest() { return tls ? tls->next_layer() : socket; }

  asio::any_io_executor executor;
  tcp::resolver resolver;
  // The connection without TLS; with TLS the stream owns its own socket.
  tcp::socket socket;
  std::optional<asio::ssl::context> tls_context;
  std::optional<beast::ssl_stream<tcp::socket>> tls;
  asio::steady_timer timer;
  bool timed_out = false;
};

Transport::Transport(executor_type executor) : impl_(std::make_unique<Impl>(executor)) {}
Transport::~Transport() = default;
Transport::Transport(Transport&&) noexcept = default;
Transport& Transport::operator=(Transport&&) noexcept = default;

Transport::executor_type Transport::get_executor() noexcept { return impl_->executor; }

std::optional<std::string> Transport::prepare(const ServerEndpoint& endpoint) {
  if (!endpoint.secure) return std::nullopt;
  Impl& s = *impl_;
  error_code ec;
  s.tls_context.emplace(asio::ssl::context::tls_client);
  s.tls_context->set_default_verify_paths(ec);
  if (ec) return "the system's certificates can't be read: " + ec.message();
  // Versions before 1.2 are deprecated and never offered.
  SSL_CTX_set_min_proto_version(s.tls_context->native_handle(), TLS1_2_VERSION);
  s.tls_context->set_verify_mode(asio::ssl::verify_peer, ec);
  if (ec) return "the server's certificate can't be checked: " + ec.message();
  s.tls.emplace(s.executor, *s.tls_context);
  // The name goes out for servers that host several names; an address
  // literal is not a name and is left out.
  asio::ip::make_address(endpoint.host, ec);
  if (ec && !SSL_set_tlsext_host_name(s.tls->native_handle(), endpoint.host.c_str()))
    return std::string("the server's name can't be sent for TLS");
  s.tls->set_verify_callback(asio::ssl::host_name_verification(endpoint.host), ec);
  if (ec) return "the server's certificate can't be checked: " + ec.message();
  return std::nullopt;
}

void Transport::async_open(const ServerEndpoint& endpoint, std::chrono::milliseconds timeout, Done done) {
  Impl* s = impl_.get();
  s->timed_out = false;
  s->timer.expires_after(timeout);
  s->timer.async_wait([s](error_code ec) {
    if (ec) return;
    s->timed_out = true;
    s->resolver.cancel();
    error_code ignored;
    s->lowest().close(ignored);
  });
  // Every step ends here: the time-out wins over the error it caused.
  auto finish = [s](Done& done, error_code ec) {
    s->timer.cancel();
    if (s->timed_out) ec = beast::error::timeout;
    std::move(done)(ec);
  };
  s->resolver.async_resolve(
      endpoint.host, endpoint.port,
      [s, finish, done = std::move(done)](error_code ec, tcp::resolver::results_type found) mutable {
        if (ec || s->timed_out) return finish(done, ec);
        asio::async_connect(s->lowest(), found,
                            [s, finish, done = std::move(done)](error_code ec, const tcp::endpoint&) mutable {
                              if (ec || s->timed_out || !s->tls) return finish(done, ec);
                              s->tls->async_handshake(asio::ssl::stream_base::client,
                                                      [finish, done = std::move(done)](
                                                          error_code ec) mutable { finish(done, ec); });
                            });
      });
}

void Transport::close() noexcept {
  error_code ignored;
  impl_->timer.cancel();
  impl_->lowest().close(ignored);
}

void Transport::read_some(const MutableBuffers& buffers, IoDone done) {
  if (impl_->tls) return impl_->tls->async_read_some(buffers, std::move(done));
  impl_->socket.async_read_some(buffers, std::move(done));
}

void Transport::write_some(const ConstBuffers& buffers, IoDone done) {
  if (impl_->tls) return impl_->tls->async_write_some(buffers, std::move(done));
  impl_->socket.async_write_some(buffers, std::move(done));
}

void Transport::teardown(Done done) {
  // The closing handshake is over when this is called: the connection ends
  // here, without waiting for the peer to end its side, so a server that
  // never does costs nothing.
  close();
  asio::post(impl_->executor, [done = std::move(done)]() mutable { std::move(done)(error_code{}); });
}

}  // namespace sketvane::collab_net
