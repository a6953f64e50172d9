#pragma once

// A websocket server for tests: 127.0.0.1 on an ephemeral port, each
// connection on a thread of its own. It speaks just enough websocket,
// written here on plain sockets and independent of the client's library, to
// behave well or badly on purpose; or it speaks TLS with a certificate that
// no system trusts. What it answers to each message is the test's choice.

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
#include <functional>
#include <deque>
#include <list>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace sketvane::collab_net::testing {

// What the server does with each connection.
enum class Behaviour {
  Respond,       // answers each message as `Respond` says
  Silent,        // accepts the connection and never upgrades it
  Declined,      // answers the upgrade request with 403
  UntrustedTls,  // TLS with a self-signed certificate
};

namespace opcode {
inline constexpr int kText = 1;
inline constexpr int kBinary = 2;
inline constexpr int kClose = 8;
inline constexpr int kPing = 9;
inline constexpr int kPong = 10;
}  // namespace opcode

struct Frame {
  int opcode = opcode::kBinary;
  std::vector<std::uint8_t> payload;
  // Announce this length instead of the payload's (a frame that lies).
  std::optional<std::uint64_t> announced;
};

// What to do after a message: send these frames, then go on reading, hold
// the connection open without reading, or end it.
struct Reply {
  enum class Then { Read, Hold, End };
  std::vector<Frame> frames;
  Then then = Then::Read;
  // The time between two frames: a server that trickles.
  std::chrono::milliseconds pace{0};
};

// Called on the connection's thread with the connection's number (from 0)
// and one whole message of the client.
using Respond = std::function<Reply(int connection, const std::vector<std::uint8_t>& message)>;

class WebSocketTestServer {
 public:
  explicit WebSocketTestServer(Respond respond) : WebSocketTestServer(Behaviour::Respond, std::move(respond)) {}
  WebSocketTestServer(Behaviour b, Respond respond = {}) : behaviour_(b), respond_(std::move(respond)) {
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = 0;
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(listener_, 16) != 0) return;
    socklen_t n = sizeof a;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &n);
    port_ = ntohs(a.sin_port);
    thread_ = std::thread([this] { serve(); });
  }
  ~WebSocketTestServer() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    for (std::thread& t : connections_threads_) t.join();
    ::close(listener_);
  }
  WebSocketTestServer(const WebSocketTestServer&) = delete;
  WebSocketTestServer& operator=(const WebSocketTestServer&) = delete;

  std::uint16_t port() const { return port_; }
  // "ws://127.0.0.1:port" and `path`.
  std::string url(std::string_view scheme = "ws", std::string_view path = "/") const {
    return std::string(scheme) + "://127.0.0.1:" + std::to_string(port_) + std::string(path);
  }
  int connections() const { return connections_.load(); }
  // For UntrustedTls: whether a client went through with the handshake.
  bool tls_accepted() const { return tls_accepted_.load(); }
  // Every whole message received, in arrival order.
  std::vector<std::vector<std::uint8_t>> received() const {
    std::lock_guard lock(mutex_);
    return received_;
  }
  // The upgrade requests as they arrived.
  std::vector<std::string> requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
  }
  // The close frames' payloads that clients sent.
  std::vector<std::vector<std::uint8_t>> closes() const {
    std::lock_guard lock(mutex_);
    return closes_;
  }

  // Queues frames for another connection than the one being answered: its
  // thread sends them while it waits for the client's next bytes. Frames
  // for a connection that has ended are dropped.
  void send_to(int connection, std::vector<Frame> frames) {
    std::lock_guard lock(mutex_);
    if (ended_.contains(connection)) return;
    auto& queue = outbox_[connection];
    for (Frame& f : frames) queue.push_back(std::move(f));
  }
  // Called on a connection's thread when that connection has ended, after
  // its last message was answered. Set before the first client connects.
  void on_end(std::function<void(int connection)> ended) { on_end_ = std::move(ended); }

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
  // Waits for the socket to be readable, giving up when the server stops;
  // meanwhile sends what other connections queued for this one.
  bool readable(int fd) {
    while (!stop_) {
      if (!flush_outbox(fd)) return false;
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
  static bool send_all(int fd, const void* data, std::size_t n) {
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

  bool flush_outbox(int fd) {
    std::vector<Frame> frames;
    {
      std::lock_guard lock(mutex_);
      auto number = numbers_.find(fd);
      if (number == numbers_.end()) return true;
      auto queue = outbox_.find(number->second);
      if (queue == outbox_.end() || queue->second.empty()) return true;
      frames.assign(std::make_move_iterator(queue->second.begin()), std::make_move_iterator(queue->second.end()));
      queue->second.clear();
    }
    for (const Frame& f : frames)
      if (!write_frame(fd, f)) return false;
    return true;
  }

  void serve() {
    while (readable(listener_)) {
      const int fd = ::accept(listener_, nullptr, nullptr);
      if (fd < 0) continue;
      const int number = connections_++;
      connections_threads_.emplace_back([this, fd, number] {
        {
          std::lock_guard lock(mutex_);
          numbers_[fd] = number;
        }
        handle(fd, number);
        {
          std::lock_guard lock(mutex_);
          numbers_.erase(fd);
          outbox_.erase(number);
          ended_.insert(number);
        }
        if (on_end_) on_end_(number);
        ::close(fd);
      });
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

  // One whole message (frames up to FIN). Control frames come back on
  // their own: a close as opcode 8, a ping as 9.
  std::optional<std::pair<int, std::vector<std::uint8_t>>> read_message(int fd) {
    std::vector<std::uint8_t> message;
    int kind = 0;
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
      if (len > (1u << 26)) return std::nullopt;
      std::uint8_t mask[4] = {};
      if ((h[1] & 0x80) && !read_exact(fd, mask, 4)) return std::nullopt;
      std::vector<std::uint8_t> payload(len);
      if (len && !read_exact(fd, payload.data(), len)) return std::nullopt;
      for (std::size_t i = 0; i < payload.size(); ++i) payload[i] ^= mask[i % 4];
      const int op = h[0] & 0x0f;
      if (op >= 8) return std::pair{op, std::move(payload)};
      if (op != 0) kind = op;
      message.insert(message.end(), payload.begin(), payload.end());
      if (h[0] & 0x80) return std::pair{kind, std::move(message)};
    }
  }

  static bool write_frame(int fd, const Frame& f) {
    const std::uint64_t size = f.announced.value_or(f.payload.size());
    std::vector<std::uint8_t> frame = {static_cast<std::uint8_t>(0x80 | f.opcode)};
    if (size < 126) {
      frame.push_back(static_cast<std::uint8_t>(size));
    } else if (size < 65536) {
      frame.insert(frame.end(), {126, static_cast<std::uint8_t>(size >> 8), static_cast<std::uint8_t>(size)});
    } else {
      frame.push_back(127);
      for (int i = 7; i >= 0; --i) frame.push_back(static_cast<std::uint8_t>(size >> (8 * i)));
    }
    frame.insert(frame.end(), f.payload.begin(), f.payload.end());
    return send_all(fd, frame.data(), frame.size());
  }

  void handle(int fd, int number) {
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
    for (;;) {
      auto message = read_message(fd);
      if (!message) return;
      if (message->first == opcode::kPing) {
        if (!write_frame(fd, {.opcode = opcode::kPong, .payload = message->second, .announced = {}})) return;
        continue;
      }
      if (message->first == opcode::kPong) continue;
      if (message->first == opcode::kClose) {
        {
          std::lock_guard lock(mutex_);
          closes_.push_back(message->second);
        }
        // Answered in kind, as the standard asks.
        write_frame(fd, {.opcode = opcode::kClose, .payload = message->second, .announced = {}});
        return;
      }
      {
        std::lock_guard lock(mutex_);
        received_.push_back(message->second);
      }
      const Reply reply = respond_ ? respond_(number, message->second) : Reply{};
      for (const Frame& f : reply.frames) {
        if (stop_ || !write_frame(fd, f)) return;
        if (reply.pace.count() > 0) std::this_thread::sleep_for(reply.pace);
      }
      if (reply.then == Reply::Then::Hold) return hold(fd);
      if (reply.then == Reply::Then::End) return;
    }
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
  Respond respond_;
  int listener_ = -1;
  std::uint16_t port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<int> connections_{0};
  std::atomic<bool> tls_accepted_{false};
  mutable std::mutex mutex_;
  std::vector<std::vector<std::uint8_t>> received_;
  std::vector<std::vector<std::uint8_t>> closes_;
  std::vector<std::string> requests_;
  // The connection number of each open socket, and what others queued for
  // each connection.
  std::map<int, int> numbers_;
  std::map<int, std::deque<Frame>> outbox_;
  std::set<int> ended_;
  std::function<void(int)> on_end_;
  // Only the accepting thread adds to it; joined once it has ended.
  std::list<std::thread> connections_threads_;
  std::thread thread_;
};

}  // namespace sketvane::collab_net::testing
