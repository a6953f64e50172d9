#include "collab_net/server_channel.hpp"

#include <fmt/format.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ssl/error.hpp>
#include <boost/beast/core/error.hpp>
#include <boost/beast/websocket/error.hpp>

#include <algorithm>
#include <optional>

#include "base/quote_input.hpp"
#include "collab_net/websocket_channel_p.hpp"
#include "engine/core/library_cache.hpp"

// The exchange is a chain of plain callbacks over one stream type, and the
// websocket operations are compiled in files of their own: coroutines over
// two stream types in one file took minutes to compile under the sanitizers.

namespace sketvane::collab_net {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace ws = beast::websocket;
using boost::system::error_code;

using engine::hide_token_value;

namespace {

using Answer = std::expected<std::vector<std::uint8_t>, std::string>;

// How long the closing handshake may take once the answer is in: a server
// that never closes must not hold the answer back.
constexpr std::chrono::milliseconds kCloseGrace{1000};

std::string describe(const error_code& ec) {
  if (ec == beast::error::timeout || ec == asio::error::timed_out)
    return "the server took too long to answer";
  if (ec == ws::error::message_too_big || ec == ws::error::buffer_overflow)
    return "the server's answer is too large";
  if (ec == asio::error::connection_refused) return "the server refused the connection";
  if (ec.category() == asio::error::get_ssl_category() &&
      ERR_GET_REASON(ec.value()) == SSL_R_CERTIFICATE_VERIFY_FAILED)
    return "the server's certificate isn't trusted (or doesn't name the server)";
  return ec.message();
}

class Exchange {
 public:
  Exchange(asio::io_context& io, const ServerEndpoint& endpoint, std::span<const std::uint8_t> message,
           const ChannelSettings& settings)
      : io_(io), channel_(io.get_executor()), endpoint_(endpoint), message_(message), settings_(settings) {}

  void start() {
    if (auto failure = channel_.transport().prepare(endpoint_))
      return finish(std::unexpected(std::move(*failure)));
    channel_.transport().async_open(endpoint_, settings_.connect_timeout, [this](error_code ec) {
      if (ec) return fail(ec);
      handshake();
    });
  }

  // The outcome; none while the exchange goes on.
  std::optional<Answer> result;

 private:
  void handshake() {
    channel_.configure(settings_.max_answer_bytes, settings_.connect_timeout, settings_.total_timeout);
    // An address literal of IPv6 goes in brackets.
    const bool v6 = endpoint_.host.find(':') != std::string::npos;
    std::string host = (v6 ? "[" + endpoint_.host + "]" : endpoint_.host) + ":" + endpoint_.port;
    channel_.async_handshake(std::move(host), endpoint_.target, [this](error_code ec) {
      if (ec) return fail(ec);
      send();
    });
  }

  void send() {
    channel_.async_write(message_, [this](error_code ec, std::size_t) {
      if (ec) return fail(ec);
      channel_.async_read([this](error_code ec, std::size_t) { received(ec); });
    });
  }

  void received(error_code ec) {
    if (ec) return fail(ec);
    if (!channel_.got_binary())
      return finish(std::unexpected(std::string("the server answered with text, not a message")));
    const auto bytes = channel_.message();
    result = std::vector<std::uint8_t>(bytes.begin(), bytes.end());
    // A polite close, briefly; its failure does not undo the answer.
    channel_.configure(settings_.max_answer_bytes, std::min(settings_.connect_timeout, kCloseGrace),
                       settings_.total_timeout);
    channel_.async_close([this](error_code) { finish(std::move(*result)); });
  }

  void fail(error_code ec) { finish(std::unexpected(describe(ec))); }

  void finish(Answer answer) {
    result = std::move(answer);
    channel_.transport().close();
    io_.stop();
  }

  asio::io_context& io_;
  WebSocketChannel channel_;
  const ServerEndpoint& endpoint_;
  std::span<const std::uint8_t> message_;
  const ChannelSettings& settings_;
};

}  // namespace

std::expected<ServerEndpoint, std::string> parse_server_endpoint(std::string_view address) {
  // Messages quote the address with its token hidden: they may be logged.
  auto refuse = [&](std::string_view why) {
    return std::unexpected(fmt::format("`{}` {}", base::quote_input(hide_token_value(address)), why));
  };
  // The address goes into the upgrade request's lines: nothing in it may
  // end a line or a field there.
  if (std::ranges::any_of(address, [](char c) { return static_cast<unsigned char>(c) <= 0x20 || c == 0x7f; }))
    return refuse("holds spaces or control characters");
  ServerEndpoint e;
  std::string_view rest;
  if (address.starts_with("wss://")) {
    e.secure = true;
    rest = address.substr(6);
  } else if (address.starts_with("ws://")) {
    rest = address.substr(5);
  } else {
    return refuse("is not a ws:// or wss:// server address");
  }
  const std::size_t slash = rest.find_first_of("/?");
  std::string_view authority = rest.substr(0, slash);
  e.target = slash == std::string_view::npos ? "/" : std::string(rest.substr(slash));
  if (e.target.front() == '?') e.target.insert(0, "/");
  std::string_view port;
  const std::size_t colon = authority.rfind(':');
  const std::size_t bracket = authority.rfind(']');
  if (colon != std::string_view::npos && (bracket == std::string_view::npos || bracket < colon)) {
    port = authority.substr(colon + 1);
    authority = authority.substr(0, colon);
  }
  if (authority.size() >= 2 && authority.front() == '[' && authority.back() == ']')
    authority = authority.substr(1, authority.size() - 2);
  if (authority.empty()) return refuse("names no server");
  unsigned number = 0;
  for (char c : port) {
    if (c < '0' || c > '9' || port.size() > 5) return refuse("has no usable port");
    number = number * 10 + static_cast<unsigned>(c - '0');
  }
  if (!port.empty() && (number == 0 || number > 65535)) return refuse("has no usable port");
  e.host = std::string(authority);
  e.port = port.empty() ? (e.secure ? "443" : "80") : std::string(port);
  return e;
}

std::expected<std::vector<std::uint8_t>, std::string> exchange(const ServerEndpoint& endpoint,
                                                               std::span<const std::uint8_t> message,
                                                               const ChannelSettings& settings) {
  try {
    asio::io_context io;
    Exchange run(io, endpoint, message, settings);
    run.start();
    if (!run.result) io.run_for(settings.total_timeout);
    if (!run.result) return std::unexpected(std::string("the server took too long to answer"));
    return std::move(*run.result);
  } catch (const std::exception& e) {
    return std::unexpected(std::string(e.what()));
  }
}

}  // namespace sketvane::collab_net
