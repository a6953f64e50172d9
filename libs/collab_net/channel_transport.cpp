#include "collab_net/channel_transport_p.hpp"

#include <boost/asio/ip/address.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/beast/core/error.hpp>
#include <boost/beast/ssl/ssl_stream.hpp>

#include <vector>

#include "collab_net/tls_client_p.hpp"

namespace sketvane::collab_net {

namespace asio = boost::asio;
namespace beast = boost::beast;
using tcp = asio::ip::tcp;
using boost::system::error_code;

struct Transport::Impl {
  explicit Impl(asio::any_io_executor ex) : executor(ex), socket(ex) {}

  tcp::socket& lowest() { return tls ? tls->next_layer() : socket; }

  asio::any_io_executor executor;
  std::vector<tcp::endpoint> resolved;
  // The connection without TLS; with TLS the stream owns its own socket.
  tcp::socket socket;
  TlsConfiguration tls_context;
  std::optional<beast::ssl_stream<tcp::socket>> tls;
  TlsServerName tls_name;
};

Transport::Transport(executor_type executor) : impl_(std::make_unique<Impl>(executor)) {}
Transport::~Transport() = default;
Transport::Transport(Transport&&) noexcept = default;
Transport& Transport::operator=(Transport&&) noexcept = default;

Transport::executor_type Transport::get_executor() noexcept { return impl_->executor; }

std::optional<std::string> Transport::prepare(const std::string& address, bool secure) {
  if (!secure) return std::nullopt;
  auto name = tls_server_name(address);
  if (!name) return std::move(name.error());
  const auto& configuration = tls_configuration();
  if (!configuration) return configuration.error();
  impl_->tls_context = *configuration;
  impl_->tls_name = std::move(*name);
  return std::nullopt;
}

std::optional<std::string> Transport::resolve(const std::string& host, const std::string& port) {
  tcp::resolver resolver(impl_->executor);
  error_code ec;
  const auto found = resolver.resolve(host, port, ec);
  if (ec) return ec.message();
  impl_->resolved.clear();
  for (const auto& entry : found) impl_->resolved.push_back(entry.endpoint());
  return std::nullopt;
}

std::size_t Transport::resolved_count() const { return impl_->resolved.size(); }

std::string Transport::resolved_text(std::size_t i) const {
  const tcp::endpoint& e = impl_->resolved.at(i);
  const std::string ip = e.address().to_string();
  return (e.address().is_v6() ? "[" + ip + "]" : ip) + ":" + std::to_string(e.port());
}

void Transport::async_connect(std::size_t i, Done done) {
  Impl* s = impl_.get();
  // A failed try leaves a socket that can't be used again.
  s->tls.reset();
  error_code ignored;
  s->socket.close(ignored);
  s->socket = tcp::socket(s->executor);
  if (s->tls_context) {
    s->tls.emplace(s->executor, *s->tls_context);
    SSL* ssl = s->tls->native_handle();
    // The library checks the name or address itself, so a mismatch has its
    // own verification result. The name goes out for servers that host
    // several names; an address literal is not a name and is left out.
    if (s->tls_name.ip) {
      X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(ssl), s->tls_name.name.c_str());
    } else {
      SSL_set_tlsext_host_name(ssl, s->tls_name.name.c_str());
      SSL_set1_host(ssl, s->tls_name.name.c_str());
    }
  }
  s->lowest().async_connect(s->resolved.at(i), [s, done = std::move(done)](error_code ec) mutable {
    if (!ec) {
      error_code ignored;
      s->lowest().set_option(tcp::no_delay(true), ignored);
    }
    std::move(done)(ec);
  });
}

void Transport::async_tls_handshake(Done done) {
  if (!impl_->tls) {
    return asio::post(impl_->executor, [done = std::move(done)]() mutable { std::move(done)(error_code{}); });
  }
  impl_->tls->async_handshake(asio::ssl::stream_base::client, std::move(done));
}

long Transport::verify_result() const {
  if (!impl_->tls) return X509_V_OK;
  return SSL_get_verify_result(impl_->tls->native_handle());
}

void Transport::close() noexcept {
  error_code ignored;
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
