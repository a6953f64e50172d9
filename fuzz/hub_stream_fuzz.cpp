// The bytes a peer sends a hub over TCP, from the first one: a health
// probe or a websocket upgrade, then frames, read by the hub's own
// connection code on a loopback connection. Whatever arrives, the
// connection ends once the peer has stopped sending, every thread it
// started is gone, and the count of live connections is back where it
// was.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <thread>

#include "collab_net/hub_state_p.hpp"
#include "fuzz_check.hpp"

using namespace sketvane::collab_net;
using namespace sketvane::collab_net::hub_detail;
using namespace std::chrono_literals;

namespace {

// One listening socket on 127.0.0.1 for the whole run.
int listener() {
  static const int fd = [] {
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(s, 16) != 0) return -1;
    return s;
  }();
  return fd;
}

int connect_to_listener() {
  sockaddr_in a{};
  socklen_t length = sizeof a;
  if (::getsockname(listener(), reinterpret_cast<sockaddr*>(&a), &length) != 0) return -1;
  const int c = ::socket(AF_INET, SOCK_STREAM, 0);
  if (::connect(c, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    ::close(c);
    return -1;
  }
  return c;
}

// Reads what the hub answers until it ends the stream; false when it
// didn't within the time.
bool read_to_end(int fd, std::chrono::seconds within) {
  const auto deadline = std::chrono::steady_clock::now() + within;
  char buffer[65536];
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd p{fd, POLLIN, 0};
    // The fuzzer's own timer interrupts waits now and then.
    const int ready = ::poll(&p, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready != 1) return false;
    const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return true;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (listener() < 0) return 0;
  const int peer = connect_to_listener();
  if (peer < 0) return 0;
  int accepted = -1;
  do {
    accepted = ::accept(listener(), nullptr, nullptr);
  } while (accepted < 0 && errno == EINTR);
  if (accepted < 0) {
    ::close(peer);
    return 0;
  }

  NetLimits limits;
  limits.handshake_timeout = 500ms;
  limits.read_timeout = 2s;
  limits.request_read_timeout = 2s;
  auto [sender, receiver] = make_channel<HubCommand>(64);
  ConnectionShared shared;
  shared.live_connections = std::make_shared<std::atomic<std::uint64_t>>(1);
  shared.hub = std::move(sender);
  shared.pending_bytes = new_counter();
  const auto live = shared.live_connections;

  std::atomic<bool> served{false};
  std::thread connection([&, shared = std::move(shared)]() mutable {
    serve_hub_connection(Fd(accepted), 1, limits, std::move(shared));
    served = true;
  });
  // The hub thread's part: take what the connection hands over and let it
  // go, so that its writer handle is released.
  std::thread hub([&] {
    while (!served) (void)receiver.pop(std::chrono::steady_clock::now() + 20ms);
    receiver.reset();
  });

  for (std::size_t sent = 0; sent < size;) {
    const ssize_t n = ::send(peer, data + sent, size - sent, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    sent += static_cast<std::size_t>(n);
  }
  ::shutdown(peer, SHUT_WR);
  SKETVANE_FUZZ_CHECK(read_to_end(peer, 60s));
  connection.join();
  hub.join();
  ::close(peer);
  SKETVANE_FUZZ_CHECK(live->load() == 0);
  return 0;
}
