#pragma once

// Plain sockets on 127.0.0.1 for the test servers and relays.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>

namespace sketvane::collab_net::testing {

inline sockaddr_in loopback_address(std::uint16_t port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(port);
  return a;
}

// A socket listening on a port of 127.0.0.1 that the system picks, and
// that port; the port is 0 when it can't listen.
struct LoopbackListener {
  int fd = -1;
  std::uint16_t port = 0;
};
inline LoopbackListener listen_on_loopback() {
  LoopbackListener out{.fd = ::socket(AF_INET, SOCK_STREAM, 0), .port = 0};
  sockaddr_in a = loopback_address(0);
  if (::bind(out.fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(out.fd, 16) != 0) return out;
  socklen_t n = sizeof a;
  ::getsockname(out.fd, reinterpret_cast<sockaddr*>(&a), &n);
  out.port = ntohs(a.sin_port);
  return out;
}

// A connection to 127.0.0.1:`port`, or -1.
inline int connect_to_loopback(std::uint16_t port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a = loopback_address(port);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) return fd;
  ::close(fd);
  return -1;
}

}  // namespace sketvane::collab_net::testing
