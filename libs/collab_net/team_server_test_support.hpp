#pragma once

// A stand-in team server for tests: 127.0.0.1 on an ephemeral port, one
// connection at a time on its own thread. It speaks just enough websocket,
// written here on plain sockets and independent of the client's library,
// to answer one message well or badly; or it speaks TLS with a certificate
// that no system trusts.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/evp.h>
#include <openssl/sha.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace sketvane::collab_net::testing {

// What the server does with each connection.
enum class Behaviour {
  Answer,         // reads one message, answers with `answer`, then closes politely
  AnswerNoClose,  // the same, but ignores the client's close
  Silent,         // accepts the connection and never upgrades it
  NoAnswer,       // upgrades and reads, never answers
  TextFrame,      // answers with a text message
  HugeFrame,      // announces a frame of a terabyte and sends four bytes of it
  Declined,       // answers the upgrade request with 403
  UntrustedTls,   // TLS with a self-signed certificate
};

class FakeTeamServer {
 public:
  explicit FakeTeamServer(Behaviour b, std::vector<std::uint8_t> answer = {})
      : FakeTeamServer(b, std::vector<std::vector<std::uint8_t>>{std::move(answer)}) {}
  // One answer per connection, in order; the last one answers every
  // connection after it.
  FakeTeamServer(Behaviour b, std::vector<std::vector<std::uint8_t>> answers)
      : behaviour_(b), answers_(std::move(answers)) {
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = 0;
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(listener_, 8) != 0)
      return;
    socklen_t n = sizeof a;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &n);
    port_ = ntohs(a.sin_port);
    thread_ = std::thread([this] { serve(); });
  }
  ~FakeTeamServer() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    ::close(listener_);
  }
  FakeTeamServer(const FakeTeamServer&) = delete;
  FakeTeamServer& operator=(const FakeTeamServer&) = delete;

  std::uint16_t port() const { return port_; }
  std::string address(std::string_view scheme = "ws") const {
    return std::string(scheme) + "://127.0.0.1:" + std::to_string(port_) + "/library?file=f";
  }
  int connections() const { return connections_.load(); }
  // For UntrustedTls: whether a client went through with the handshake.
  bool tls_accepted() const { return tls_accepted_.load(); }
  std::vector<std::vector<std::uint8_t>> received() const {
    std::lock_guard lock(mutex_);
    return received_;
  }
  // The upgrade requests as they arrived.
  std::vector<std::string> requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
  }

  // A port on 127.0.0.1 that nothing listens on (bound, then released).
  static std::uint16_t closed_port() {
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t n = sizeof a;
    ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &n);
    ::close(s);
    return ntohs(a.sin_port);
  }

 private:
  // Waits for the socket to be readable, giving up when the server stops.
  bool readable(int fd) {
    while (!stop_) {
      pollfd p{fd, POLLIN, 0};
      const int r = ::poll(&p, 1, 20);
      if (r > 0) return true;
      if (r < 0) return false;
    }
    return false;
  }
  bool read_exact(int fd, std::uint8_t* out, std::size_t n) {
    while (n > 0) {
      if (!readable(fd)) return false;
      const ssize_t got = ::recv(fd, out, n, 0);
      if (got <= 0) return false;
      out += got;
      n -= static_cast<std::size_t>(got);
    }
    return true;
  }
  bool send_all(int fd, const void* data, std::size_t n) {
    const auto* p = static_cast<const std::uint8_t*>(data);
    while (n > 0) {
      const ssize_t sent = ::send(fd, p, n, MSG_NOSIGNAL);
      if (sent <= 0) return false;
      p += sent;
      n -= static_cast<std::size_t>(sent);
    }
    return true;
  }
  // Until the client goes away or the server stops.
  void hold(int fd) {
    std::uint8_t sink[256];
    while (readable(fd))
      if (::recv(fd, sink, sizeof sink, 0) <= 0) return;
  }

  void serve() {
    while (readable(listener_)) {
      const int fd = ::accept(listener_, nullptr, nullptr);
      if (fd < 0) continue;
      ++connections_;
      handle(fd);
      ::close(fd);
    }
  }

  static std::string accept_key(std::string_view key) {
    const std::string text = std::string(key) + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";
    unsigned char digest[SHA_DIGEST_LENGTH];
    SHA1(reinterpret_cast<const unsigned char*>(text.data()), text.size(), digest);
    unsigned char out[64] = {};
    EVP_EncodeBlock(out, digest, SHA_DIGEST_LENGTH);
    return reinterpret_cast<const char*>(out);
  }

  // Reads the upgrade request; its Sec-WebSocket-Key, if it has one.
  std::optional<std::string> read_upgrade(int fd) {
    std::string request;
    while (request.find("\r\n\r\n") == std::string::npos) {
      std::uint8_t c = 0;
      if (request.size() > 16384 || !read_exact(fd, &c, 1)) return std::nullopt;
      request += static_cast<char>(c);
    }
    {
      std::lock_guard lock(mutex_);
      requests_.push_back(request);
    }
    constexpr std::string_view kKey = "Sec-WebSocket-Key: ";
    const std::size_t at = request.find(kKey);
    if (at == std::string::npos) return std::nullopt;
    const std::size_t end = request.find("\r\n", at);
    return request.substr(at + kKey.size(), end - at - kKey.size());
  }

  // One whole message (frames up to FIN; control frames are skipped, a
  // close ends it). Its opcode is 8 for a close.
  std::optional<std::pair<int, std::vector<std::uint8_t>>> read_message(int fd) {
    std::vector<std::uint8_t> message;
    int opcode = 0;
    for (;;) {
      std::uint8_t h[2];
      if (!read_exact(fd, h, 2)) return std::nullopt;
      std::uint64_t len = h[1] & 0x7f;
      if (len >= 126) {
        std::uint8_t ext[8];
        const std::size_t n = len == 126 ? 2 : 8;
        if (!read_exact(fd, ext, n)) return std::nullopt;
        len = 0;
        for (std::size_t i = 0; i < n; ++i) len = len << 8 | ext[i];
      }
      if (len > (1u << 24)) return std::nullopt;
      std::uint8_t mask[4] = {};
      if ((h[1] & 0x80) && !read_exact(fd, mask, 4)) return std::nullopt;
      std::vector<std::uint8_t> payload(len);
      if (len && !read_exact(fd, payload.data(), len)) return std::nullopt;
      for (std::size_t i = 0; i < payload.size(); ++i) payload[i] ^= mask[i % 4];
      const int op = h[0] & 0x0f;
      if (op == 8) return std::pair{8, std::move(payload)};
      if (op >= 8) continue;
      if (op != 0) opcode = op;
      message.insert(message.end(), payload.begin(), payload.end());
      if (h[0] & 0x80) return std::pair{opcode, std::move(message)};
    }
  }

  bool write_frame(int fd, int opcode, const std::vector<std::uint8_t>& payload) {
    std::vector<std::uint8_t> frame = {static_cast<std::uint8_t>(0x80 | opcode)};
    if (payload.size() < 126) {
      frame.push_back(static_cast<std::uint8_t>(payload.size()));
    } else if (payload.size() < 65536) {
      frame.insert(frame.end(), {126, static_cast<std::uint8_t>(payload.size() >> 8),
                                 static_cast<std::uint8_t>(payload.size())});
    } else {
      frame.push_back(127);
      for (int i = 7; i >= 0; --i) frame.push_back(static_cast<std::uint8_t>(payload.size() >> (8 * i)));
    }
    frame.insert(frame.end(), payload.begin(), payload.end());
    return send_all(fd, frame.data(), frame.size());
  }

  void handle(int fd) {
    if (behaviour_ == Behaviour::Silent) return hold(fd);
    if (behaviour_ == Behaviour::UntrustedTls) return handshake_tls(fd);
    const auto key = read_upgrade(fd);
    if (!key) return;
    if (behaviour_ == Behaviour::Declined) {
      const std::string_view no = "HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\n\r\n";
      send_all(fd, no.data(), no.size());
      return hold(fd);
    }
    const std::string yes =
        "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
        "Sec-WebSocket-Accept: " +
        accept_key(*key) + "\r\n\r\n";
    if (!send_all(fd, yes.data(), yes.size())) return;
    auto message = read_message(fd);
    if (!message || message->first == 8) return;
    {
      std::lock_guard lock(mutex_);
      received_.push_back(std::move(message->second));
    }
    switch (behaviour_) {
      case Behaviour::NoAnswer:
        return hold(fd);
      case Behaviour::HugeFrame: {
        const std::uint8_t frame[] = {0x82, 127, 0, 0, 1, 0, 0, 0, 0, 0, 1, 2, 3, 4};
        send_all(fd, frame, sizeof frame);
        return hold(fd);
      }
      default:
        break;
    }
    const std::size_t turn = static_cast<std::size_t>(connections_.load()) - 1;
    const std::vector<std::uint8_t> none;
    const std::vector<std::uint8_t>& answer =
        answers_.empty() ? none : answers_[std::min(turn, answers_.size() - 1)];
    if (!write_frame(fd, behaviour_ == Behaviour::TextFrame ? 1 : 2, answer)) return;
    if (behaviour_ == Behaviour::AnswerNoClose) return hold(fd);
    // The client's close, answered in kind.
    auto close = read_message(fd);
    if (close && close->first == 8) write_frame(fd, 8, close->second);
  }

  // A TLS handshake with a certificate signed by itself: a client that
  // checks certificates gives up.
  void handshake_tls(int fd) {
    EVP_PKEY* key = EVP_EC_gen("P-256");
    X509* cert = X509_new();
    X509_set_version(cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
    X509_gmtime_adj(X509_getm_notBefore(cert), 0);
    X509_gmtime_adj(X509_getm_notAfter(cert), 3600);
    X509_set_pubkey(cert, key);
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"),
                               -1, -1, 0);
    X509_set_issuer_name(cert, name);
    X509_sign(cert, key, EVP_sha256());
    SSL_CTX* ctx = SSL_CTX_new(TLS_server_method());
    SSL_CTX_use_certificate(ctx, cert);
    SSL_CTX_use_PrivateKey(ctx, key);
    SSL* ssl = SSL_new(ctx);
    SSL_set_fd(ssl, fd);
    if (readable(fd)) tls_accepted_ = SSL_accept(ssl) == 1;
    SSL_free(ssl);
    SSL_CTX_free(ctx);
    X509_free(cert);
    EVP_PKEY_free(key);
  }

  Behaviour behaviour_;
  std::vector<std::vector<std::uint8_t>> answers_;
  int listener_ = -1;
  std::uint16_t port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<int> connections_{0};
  std::atomic<bool> tls_accepted_{false};
  mutable std::mutex mutex_;
  std::vector<std::vector<std::uint8_t>> received_;
  std::vector<std::string> requests_;
  std::thread thread_;
};

}  // namespace sketvane::collab_net::testing
