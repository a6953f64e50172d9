/*
 * Connects to a control port on this machine and exchanges JSON lines with the program behind it.
 * An address is split into host and port, the port selects the token file, and the host is
 * resolved and tried one loopback address after another. The first connected socket passes with
 * the token into a `ControlClient`, which owns both. `call` parses and checks what `exchange`
 * returns, and `exchange` does the socket work, adding the token until one request has been sent
 * whole. Received bytes gather in a buffer that outlives a single exchange, so requests on one
 * client go strictly one after another.
 */
#include "platform/control_client.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <utility>

#include "base/control_chars.hpp"
#include "base/json/reader.hpp"
#include "base/json/writer.hpp"
#include "base/quote_input.hpp"
#include "platform/control_token.hpp"

namespace sketvane::platform {

using base::json::Value;

namespace {

std::string system_error(int err) { return std::strerror(err); }

// Reads `sa_family` first because it decides which address structure the pointer may be cast to; a
// family other than the two IP ones is no loopback.
bool is_loopback(const sockaddr* address) {
  if (address->sa_family == AF_INET) {
    const auto* v4 = reinterpret_cast<const sockaddr_in*>(address);
    return (ntohl(v4->sin_addr.s_addr) >> 24) == 127;
  }
  if (address->sa_family == AF_INET6) {
    const auto* v6 = reinterpret_cast<const sockaddr_in6*>(address);
    if (IN6_IS_ADDR_LOOPBACK(&v6->sin6_addr)) return true;
    // ::ffff:127.x.y.z
    return IN6_IS_ADDR_V4MAPPED(&v6->sin6_addr) && v6->sin6_addr.s6_addr[12] == 127;
  }
  return false;
}

// Connects `fd`, waiting at most `limit` when one is given; the error is the
// system's text.
std::expected<void, std::string> connect_socket(int fd, const addrinfo& a,
                                                std::optional<std::chrono::milliseconds> limit) {
  // With no limit the socket stays blocking, and the system decides how long a connect may take.
  if (!limit) {
    if (::connect(fd, a.ai_addr, a.ai_addrlen) != 0) return std::unexpected(system_error(errno));
    return {};
  }
  // The old flags are kept so that they can be put back once the connection stands.
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0) return std::unexpected(system_error(errno));
  if (::connect(fd, a.ai_addr, a.ai_addrlen) != 0) {
    // A non-blocking connect normally reports EINPROGRESS, meaning it goes on in the background;
    // another error is final.
    if (errno != EINPROGRESS) return std::unexpected(system_error(errno));
    pollfd p{fd, POLLOUT, 0};
    int ready = 0;
    do {
      ready = ::poll(&p, 1, static_cast<int>(limit->count()));
    } while (ready < 0 && errno == EINTR);
    if (ready < 0) return std::unexpected(system_error(errno));
    if (ready == 0) return std::unexpected(std::string("connection timed out"));
    // The socket also becomes writable when the connect has failed, so the real outcome must be
    // fetched from SO_ERROR.
    int err = 0;
    socklen_t len = sizeof err;
    if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0) return std::unexpected(system_error(errno));
    if (err != 0) return std::unexpected(system_error(err));
  }
  // Back to blocking mode: otherwise `recv` would return EAGAIN at once, and `exchange` would
  // report that as a time-out before a reply could arrive.
  if (::fcntl(fd, F_SETFL, flags) != 0) return std::unexpected(system_error(errno));
  return {};
}

std::string not_loopback_text(const std::string& host) {
  return host.substr(0, 200) +
         " is not a loopback address: the control port listens on this machine only, and its token is never "
         "sent over a network";
}

// Why `host` is refused, or none when it names this machine: it must resolve
// to loopback addresses only.
std::optional<std::string> loopback_refusal(const std::string& host) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  // A name that does not resolve is not refused here; `connect_with_token` resolves it again and
  // returns the resolver's own message.
  if (const int rc = ::getaddrinfo(host.c_str(), nullptr, &hints, &found); rc != 0) return std::nullopt;
  bool other = false;
  // One address outside loopback is enough to refuse the host, even if others in the list are
  // loopback. `connect_with_token` is milder: it skips such addresses and tries the rest.
  for (addrinfo* a = found; a; a = a->ai_next) other = other || !is_loopback(a->ai_addr);
  ::freeaddrinfo(found);
  if (!other) return std::nullopt;
  return not_loopback_text(host);
}

}  // namespace

std::expected<std::pair<std::string, std::uint16_t>, std::string> split_control_address(std::string_view address) {
  const auto bad = [&] {
    return std::unexpected("not a host and port: `" + base::quote_input(address) + "`");
  };
  // The host goes to the resolver as a C string: a NUL would end it there
  // and pass what follows, so control characters are refused first.
  if (base::has_control(address)) return bad();
  // The last colon is the separator because an IPv6 host has colons of its own: "[::1]:7000"
  // splits at index 5 into "[::1]" and "7000", and the host then loses its brackets.
  const auto colon = address.rfind(':');
  if (colon == std::string_view::npos) return bad();
  std::string_view host = address.substr(0, colon);
  const std::string_view port_text = address.substr(colon + 1);
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  unsigned port = 0;
  const auto [end, ec] = std::from_chars(port_text.data(), port_text.data() + port_text.size(), port);
  // Digits must fill the whole port text: "80x" stops the parser at the "x" and is refused.
  // "70000" parses well as an unsigned number, so the range check has to catch it before the cast
  // cuts it to 16 bits.
  if (host.empty() || port_text.empty() || ec != std::errc() || end != port_text.data() + port_text.size() ||
      port > 65535) {
    return bad();
  }
  return std::pair{std::string(host), static_cast<std::uint16_t>(port)};
}

std::expected<ControlClient, std::string> ControlClient::connect(std::string_view address, const Environment& env,
                                                                 std::chrono::milliseconds timeout) {
  auto split = split_control_address(address);
  if (!split) return std::unexpected(split.error());
  // The port alone selects the token file; the host plays no part in it.
  auto path = control_token_path(split->second, env);
  if (!path) return std::unexpected(std::string("no folder holds the control token"));
  auto token = read_control_token(*path);
  if (!token) return std::unexpected("no control token: " + token.error());
  return connect_with_token(address, std::move(*token), timeout);
}

std::expected<ControlClient, std::string> ControlClient::connect_within(std::string_view address,
                                                                        std::chrono::milliseconds connect_timeout,
                                                                        std::chrono::milliseconds timeout,
                                                                        const Environment& env) {
  auto split = split_control_address(address);
  if (!split) return std::unexpected(split.error());
  // Refused before the token is even read.
  if (auto refused = loopback_refusal(split->first)) return std::unexpected(std::move(*refused));
  auto path = control_token_path(split->second, env);
  if (!path) return std::unexpected(std::string("no folder holds the control token"));
  auto token = read_control_token(*path);
  if (!token) return std::unexpected("no control token: " + token.error());
  return connect_with_token(address, std::move(*token), timeout, connect_timeout);
}

std::expected<ControlClient, std::string> ControlClient::connect_with_token(
    std::string_view address, std::string token, std::chrono::milliseconds timeout,
    std::optional<std::chrono::milliseconds> connect_timeout) {
  auto split = split_control_address(address);
  if (!split) return std::unexpected(split.error());
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  const std::string port = std::to_string(split->second);
  if (const int rc = ::getaddrinfo(split->first.c_str(), port.c_str(), &hints, &found); rc != 0) {
    return std::unexpected(std::string(::gai_strerror(rc)));
  }
  // This text remains only if the resolver's list is empty; otherwise each failed address
  // overwrites it, and the caller sees the last reason.
  std::string error = "cannot resolve " + std::string(address.substr(0, 200));
  int fd = -1;
  // The loop ends at the first address that connects, since `fd` is then no longer negative.
  for (addrinfo* a = found; a && fd < 0; a = a->ai_next) {
    if (!is_loopback(a->ai_addr)) {
      error = not_loopback_text(split->first);
      continue;
    }
    fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
    if (fd < 0) {
      error = system_error(errno);
      continue;
    }
    if (auto connected = connect_socket(fd, *a, connect_timeout); !connected) {
      error = connected.error();
      ::close(fd);
      fd = -1;
    }
  }
  ::freeaddrinfo(found);
  if (fd < 0) return std::unexpected(error);
  const int on = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  // The socket options want seconds and microseconds apart: 1500 ms becomes 1 s and 500000 us. A
  // zero value means no limit to the socket layer.
  const auto secs = std::chrono::duration_cast<std::chrono::seconds>(timeout);
  timeval tv{static_cast<time_t>(secs.count()),
             static_cast<suseconds_t>(std::chrono::duration_cast<std::chrono::microseconds>(timeout - secs).count())};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
  return ControlClient(fd, std::move(token));
}

// The source is left with -1, so its destructor does not close the descriptor that now belongs
// here.
ControlClient::ControlClient(ControlClient&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      token_(std::move(other.token_)),
      sent_token_(other.sent_token_),
      buffer_(std::move(other.buffer_)) {}

ControlClient& ControlClient::operator=(ControlClient&& other) noexcept {
  if (this != &other) {
    // The connection held so far is closed before its number is overwritten, or the descriptor
    // would leak.
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
    token_ = std::move(other.token_);
    sent_token_ = other.sent_token_;
    buffer_ = std::move(other.buffer_);
  }
  return *this;
}

ControlClient::~ControlClient() {
  if (fd_ >= 0) ::close(fd_);
}

std::expected<std::string, ControlClient::ExchangeError> ControlClient::exchange(const Value& request) {
  const auto failure = [](std::string text, bool closed = false) {
    return std::unexpected(ExchangeError{closed, std::move(text)});
  };
  if (fd_ < 0) return failure("the connection is closed");
  if (!request.is_object()) return failure("a control request is a JSON object");
  Value line = request;
  // The token goes into the copy, so the caller's request stays unchanged.
  if (!sent_token_) line.mut_object().insert(kControlTokenMember, Value(token_));
  std::string text = base::json::to_string(line);
  text += '\n';
  for (std::string_view rest = text; !rest.empty();) {
    // `send` may take only part of the line, hence the loop. MSG_NOSIGNAL turns a write to a
    // closed connection into an EPIPE error instead of a signal that would end the process.
    const ssize_t n = ::send(fd_, rest.data(), rest.size(), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    // On this blocking socket, EAGAIN means that the send time-out ran out.
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return failure("the app took no request in time");
    if (n <= 0) return failure("sending: " + system_error(n < 0 ? errno : EPIPE));
    rest.remove_prefix(static_cast<std::size_t>(n));
  }
  if (!sent_token_) {
    sent_token_ = true;
    token_.clear();
  }
  for (;;) {
    // The buffer is searched before the socket is read, as an earlier `recv` may already have
    // brought more than one line; what follows the line feed stays for the next exchange.
    if (const auto nl = buffer_.find('\n'); nl != std::string::npos) {
      std::string reply = buffer_.substr(0, nl);
      buffer_.erase(0, nl + 1);
      return reply;
    }
    if (buffer_.size() > kMaxControlReply) return failure("the app's reply is too long");
    char chunk[8192];
    const ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return failure("no reply from the app in time");
    if (n < 0) return failure("receiving: " + system_error(errno));
    // End of stream: bytes already held are returned as the reply, and only an empty buffer sets
    // `closed`.
    if (n == 0) {
      if (!buffer_.empty()) return std::exchange(buffer_, std::string());
      return failure("the app closed the connection (a stale control token, or it refused the request)", true);
    }
    buffer_.append(chunk, static_cast<std::size_t>(n));
  }
}

std::expected<Value, std::string> ControlClient::call(const Value& request) {
  auto line = exchange(request);
  if (!line) return std::unexpected(std::move(line.error().text));
  auto parsed = base::json::parse(*line);
  if (!parsed) return std::unexpected("the app's reply: " + parsed.error().to_string());
  if (!parsed->is_object()) return std::unexpected(std::string("the app's reply is not an object"));
  return std::move(*parsed);
}

bool ControlClient::usable() const {
  if (fd_ < 0 || !buffer_.empty()) return false;
  char byte = 0;
  // Peeking leaves the byte in place. A result of 1 means unread data and 0 a closed connection;
  // only "would block" shows an open, quiet one.
  const ssize_t n = ::recv(fd_, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
  return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
}

}  // namespace sketvane::platform
