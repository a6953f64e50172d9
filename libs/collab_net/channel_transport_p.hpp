#pragma once

// The byte stream under a team-server websocket: a TCP connection, with TLS
// on it for wss:// addresses. Its operations take type-erased completion
// handlers, so the websocket layer is compiled once for one stream type and
// the TLS operations once in their own file; only thin forwarding templates
// are seen by the websocket code.

#include <array>
#include <boost/asio/any_completion_handler.hpp>
#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/async_result.hpp>
#include <boost/asio/buffer.hpp>
#include <boost/beast/core/role.hpp>
#include <boost/system/error_code.hpp>
#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <utility>


namespace sketvane::collab_net {

class Transport {
 public:
  using executor_type = boost::asio::any_io_executor;
  using Done = boost::asio::any_completion_handler<void(boost::system::error_code)>;
  using IoDone = boost::asio::any_completion_handler<void(boost::system::error_code, std::size_t)>;
  // A partial read or write is allowed, so a longer buffer sequence is cut
  // to its first few non-empty buffers.
  static constexpr std::size_t kMaxBuffers = 8;
  using MutableBuffers = std::array<boost::asio::mutable_buffer, kMaxBuffers>;
  using ConstBuffers = std::array<boost::asio::const_buffer, kMaxBuffers>;

  explicit Transport(executor_type executor);
  ~Transport();
  Transport(Transport&&) noexcept;
  Transport& operator=(Transport&&) noexcept;

  executor_type get_executor() noexcept;

  // Sets up TLS for a secure connection to `address` ("host:port"): the
  // peer's certificate is checked against the process's trust store and
  // against the host's name or address. The sentence when that can't be
  // done.
  [[nodiscard]] std::optional<std::string> prepare(const std::string& address, bool secure);

  // Asks the system's resolver for the host's addresses; its error text
  // when it fails.
  [[nodiscard]] std::optional<std::string> resolve(const std::string& host, const std::string& port);
  std::size_t resolved_count() const;
  // One resolved address as a socket address ("192.168.1.20:47900",
  // "[::1]:80").
  std::string resolved_text(std::size_t i) const;

  // Connects to the i-th resolved address (on a fresh socket after a failed
  // try); then turns Nagle's delay off, ignoring a failure.
  void async_connect(std::size_t i, Done done);
  // The TLS client handshake on the connected socket; nothing for a plain
  // connection.
  void async_tls_handshake(Done done);

  // The outcome of the peer's certificate check (X509_V_OK without TLS or
  // before the check).
  long verify_result() const;

  // Closes the connection; pending operations end with an error.
  void close() noexcept;

  template <class MutableBufferSequence, class Token>
  auto async_read_some(const MutableBufferSequence& buffers, Token&& token) {
    return boost::asio::async_initiate<Token, void(boost::system::error_code, std::size_t)>(
        [this](auto handler, const MutableBuffers& b) { read_some(b, IoDone(std::move(handler))); }, token,
        gather<MutableBuffers>(buffers));
  }

  template <class ConstBufferSequence, class Token>
  auto async_write_some(const ConstBufferSequence& buffers, Token&& token) {
    return boost::asio::async_initiate<Token, void(boost::system::error_code, std::size_t)>(
        [this](auto handler, const ConstBuffers& b) { write_some(b, IoDone(std::move(handler))); }, token,
        gather<ConstBuffers>(buffers));
  }

  // How the websocket layer ends the connection: after a time-out, and
  // after the closing handshake.
  friend void beast_close_socket(Transport& t) { t.close(); }
  template <class Handler>
  friend void async_teardown(boost::beast::role_type, Transport& t, Handler&& handler) {
    t.teardown(Done(std::forward<Handler>(handler)));
  }

 private:
  template <class Array, class Sequence>
  static Array gather(const Sequence& sequence) {
    Array out{};
    std::size_t n = 0;
    for (auto it = boost::asio::buffer_sequence_begin(sequence),
              end = boost::asio::buffer_sequence_end(sequence);
         it != end && n < out.size(); ++it) {
      typename Array::value_type b(*it);
      if (b.size() != 0) out[n++] = b;
    }
    return out;
  }

  void read_some(const MutableBuffers& buffers, IoDone done);
  void write_some(const ConstBuffers& buffers, IoDone done);
  void teardown(Done done);

  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace sketvane::collab_net
