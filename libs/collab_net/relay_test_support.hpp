#pragma once

// A TCP relay for tests, on 127.0.0.1: each connection to it is forwarded
// to a port on 127.0.0.1, byte for byte, each on a thread of its own. A
// test can cut the connections that are open (both ends close at once),
// stall the relay (nothing is forwarded and new connections go nowhere
// until it is let go), slow it (each forwarded chunk waits first) or hold
// what the target sends (the client's bytes still go through), so a guest
// meets a broken, silent or slow link between it and its hub, or a hub
// that takes its batches while their answers are kept from it.

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <list>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <thread>

#include "collab_net/loopback_test_support.hpp"

namespace sketvane::collab_net::testing {

class TestRelay {
 public:
  explicit TestRelay(std::uint16_t target) : target_(target) {
    const LoopbackListener listener = listen_on_loopback();
    listener_ = listener.fd;
    port_ = listener.port;
    if (port_ != 0) thread_ = std::thread([this] { serve(); });
  }
  ~TestRelay() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    // No thread is added once the accepting one has ended; those running
    // take the lock as they end.
    std::list<std::thread> threads;
    {
      std::lock_guard lock(mutex_);
      threads.swap(threads_);
    }
    for (std::thread& t : threads) t.join();
    ::close(listener_);
  }
  TestRelay(const TestRelay&) = delete;
  TestRelay& operator=(const TestRelay&) = delete;

  std::uint16_t port() const { return port_; }
  // "127.0.0.1:port".
  std::string address() const { return "127.0.0.1:" + std::to_string(port_); }
  // The connections accepted so far.
  int connections() const { return accepted_.load(); }

  // Ends every connection open now, at once; later ones are relayed again.
  void cut() {
    std::lock_guard lock(mutex_);
    cuts_.fetch_add(1);
    for (const int fd : open_) ::shutdown(fd, SHUT_RDWR);
  }
  // While stalled nothing is forwarded either way, and a new connection is
  // accepted but not taken further.
  void stall(bool on) { stalled_ = on; }
  // Each forwarded chunk waits `delay` first.
  void slow(std::chrono::milliseconds delay) { delay_ms_ = delay.count(); }
  // While held, nothing from the target is forwarded; what the client
  // sends still is.
  void hold_replies(bool on) { held_ = on; }

 private:
  void serve() {
    while (!stop_) {
      pollfd p{listener_, POLLIN, 0};
      if (::poll(&p, 1, 20) <= 0) continue;
      const int client = ::accept(listener_, nullptr, nullptr);
      if (client < 0) continue;
      accepted_.fetch_add(1);
      std::lock_guard lock(mutex_);
      threads_.emplace_back([this, client] {
        relay(client);
        ::close(client);
      });
    }
  }

  // Forwards until either side ends, the connection is cut or the relay
  // stops.
  void relay(int client) {
    const int cuts = cuts_.load();
    const auto ended = [&] { return stop_ || cuts_.load() != cuts; };
    // A stalled relay holds a new connection without going further.
    while (stalled_ && !ended()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (ended()) return;
    const int upstream = connect_to_loopback(target_);
    if (upstream < 0) return;
    {
      std::lock_guard lock(mutex_);
      if (ended()) {
        ::close(upstream);
        return;
      }
      open_.insert(client);
      open_.insert(upstream);
    }
    char buffer[16384];
    while (!ended()) {
      if (stalled_) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        continue;
      }
      const bool held = held_;
      pollfd p[2] = {{client, POLLIN, 0}, {upstream, POLLIN, 0}};
      if (::poll(p, held ? 1 : 2, 20) <= 0) continue;
      bool open = true;
      for (int i = 0; i < (held ? 1 : 2) && open; ++i) {
        if (!(p[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
        const ssize_t got = ::recv(p[i].fd, buffer, sizeof buffer, 0);
        if (got <= 0) {
          open = false;
          break;
        }
        if (const long delay = delay_ms_.load(); delay > 0) std::this_thread::sleep_for(std::chrono::milliseconds(delay));
        open = send_all(i == 0 ? upstream : client, buffer, static_cast<std::size_t>(got));
      }
      if (!open) break;
    }
    std::lock_guard lock(mutex_);
    open_.erase(client);
    open_.erase(upstream);
    ::shutdown(upstream, SHUT_RDWR);
    ::shutdown(client, SHUT_RDWR);
    ::close(upstream);
  }

  static bool send_all(int fd, const char* data, std::size_t n) {
    while (n > 0) {
      const ssize_t sent = ::send(fd, data, n, MSG_NOSIGNAL);
      if (sent <= 0) return false;
      data += sent;
      n -= static_cast<std::size_t>(sent);
    }
    return true;
  }

  std::uint16_t target_;
  int listener_ = -1;
  std::uint16_t port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<bool> stalled_{false};
  std::atomic<bool> held_{false};
  std::atomic<long> delay_ms_{0};
  std::atomic<int> cuts_{0};
  std::atomic<int> accepted_{0};
  std::mutex mutex_;
  // The sockets of the connections being relayed.
  std::set<int> open_;
  std::list<std::thread> threads_;
  std::thread thread_;
};

}  // namespace sketvane::collab_net::testing
