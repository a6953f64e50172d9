#include "platform/control_client.hpp"

#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <utility>

#include "base/json/reader.hpp"
#include "base/json/writer.hpp"
#include "platform/control_token.hpp"

namespace sketvane::platform {

using base::json::Value;

namespace {

std::string system_error(int err) { return std::strerror(err); }

}  // namespace

std::expected<std::pair<std::string, std::uint16_t>, std::string> split_control_address(std::string_view address) {
  const auto bad = [&] { return std::unexpected("not a host and port: `" + std::string(address.substr(0, 200)) + "`"); };
  const auto colon = address.rfind(':');
  if (colon == std::string_view::npos) return bad();
  std::string_view host = address.substr(0, colon);
  const std::string_view port_text = address.substr(colon + 1);
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  unsigned port = 0;
  const auto [end, ec] = std::from_chars(port_text.data(), port_text.data() + port_text.size(), port);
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
  auto path = control_token_path(split->second, env);
  if (!path) return std::unexpected(std::string("no folder holds the control token"));
  auto token = read_control_token(*path);
  if (!token) return std::unexpected("no control token: " + token.error());
  return connect_with_token(address, std::move(*token), timeout);
}

std::expected<ControlClient, std::string> ControlClient::connect_with_token(std::string_view address,
                                                                            std::string token,
                                                                            std::chrono::milliseconds timeout) {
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
  std::string error = "no address";
  int fd = -1;
  for (addrinfo* a = found; a && fd < 0; a = a->ai_next) {
    fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
    if (fd < 0) {
      error = system_error(errno);
      continue;
    }
    if (::connect(fd, a->ai_addr, a->ai_addrlen) != 0) {
      error = system_error(errno);
      ::close(fd);
      fd = -1;
    }
  }
  ::freeaddrinfo(found);
  if (fd < 0) return std::unexpected(error);
  const auto secs = std::chrono::duration_cast<std::chrono::seconds>(timeout);
  timeval tv{static_cast<time_t>(secs.count()),
             static_cast<suseconds_t>(std::chrono::duration_cast<std::chrono::microseconds>(timeout - secs).count())};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
  return ControlClient(fd, std::move(token));
}

ControlClient::ControlClient(ControlClient&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      token_(std::move(other.token_)),
      sent_token_(other.sent_token_),
      buffer_(std::move(other.buffer_)) {}

ControlClient& ControlClient::operator=(ControlClient&& other) noexcept {
  if (this != &other) {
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

std::expected<Value, std::string> ControlClient::call(const Value& request) {
  if (fd_ < 0) return std::unexpected(std::string("the connection is closed"));
  if (!request.is_object()) return std::unexpected(std::string("a control request is a JSON object"));
  Value line = request;
  if (!sent_token_) line.mut_object().insert(kControlTokenMember, Value(token_));
  std::string text = base::json::to_string(line);
  text += '\n';
  for (std::string_view rest = text; !rest.empty();) {
    const ssize_t n = ::send(fd_, rest.data(), rest.size(), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return std::unexpected("sending: " + system_error(n < 0 ? errno : EPIPE));
    rest.remove_prefix(static_cast<std::size_t>(n));
  }
  if (!sent_token_) {
    sent_token_ = true;
    token_.clear();
  }
  for (;;) {
    if (const auto nl = buffer_.find('\n'); nl != std::string::npos) {
      auto parsed = base::json::parse(std::string_view(buffer_).substr(0, nl));
      buffer_.erase(0, nl + 1);
      if (!parsed) return std::unexpected("the app's reply: " + parsed.error().to_string());
      if (!parsed->is_object()) return std::unexpected(std::string("the app's reply is not an object"));
      return std::move(*parsed);
    }
    if (buffer_.size() > kMaxControlReply) return std::unexpected(std::string("the app's reply is too long"));
    char chunk[8192];
    const ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      return std::unexpected(std::string("no reply from the app in time"));
    }
    if (n < 0) return std::unexpected("receiving: " + system_error(errno));
    if (n == 0) {
      return std::unexpected(std::string(
          "the app closed the connection (a stale control token, or it refused the request)"));
    }
    buffer_.append(chunk, static_cast<std::size_t>(n));
  }
}

}  // namespace sketvane::platform
