#pragma once

// For the hub's tests: a hub on 127.0.0.1 with a port the system picks, and
// a websocket client written here on plain blocking sockets (independent of
// the hub's library) that can behave well or badly on purpose: send text,
// stop reading, stay silent, read frames one by one with their close codes.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "collab/wire_codec.hpp"
#include "collab_net/hub_test_client.hpp"
#include "collab_net/hub.hpp"
#include "doc/tree/document.hpp"

namespace sketvane::collab_net::testing {

using namespace std::chrono_literals;

// Small limits so that every limit is reached quickly and for real.
inline NetLimits small_limits() {
  NetLimits limits;
  limits.handshake_timeout = 2s;
  limits.read_timeout = 20s;
  limits.request_read_timeout = 20s;
  return limits;
}

struct TestHub {
  explicit TestHub(NetLimits limits = small_limits(), HubLimits hub_limits = {}, std::string host_name = "Hosting Hal") {
    auto document = std::make_shared<doc::Document>("Shared file");
    HubServices services;
    services.limits = limits;
    services.hub_limits = hub_limits;
    services.local_network_address = [] { return std::optional<boost::asio::ip::address>(); };
    HostRequest request;
    request.host_name = std::move(host_name);
    request.document = document;
    request.port = 0;
    auto started = start_hub(request, services);
    EXPECT_TRUE(started.has_value()) << (started ? "" : started.error());
    if (started) hosted = std::move(*started);
  }
  std::uint16_t port() const { return hosted.hub->port(); }
  const std::string& key() const { return hosted.hub->session_key(); }
  const std::string& token() const { return hosted.hub->token(); }
  HostedHub hosted;
};

// What a test hosts: a fresh document on 127.0.0.1 and a port the system
// picks.
inline engine::HostRequest test_host_request(std::string name = "Host") {
  engine::HostRequest request;
  request.host_name = std::move(name);
  request.document = std::make_shared<doc::Document>("Shared file");
  request.port = 0;
  return request;
}

// The port of a "host:port" address.
inline std::uint16_t port_of(const std::string& address) {
  return static_cast<std::uint16_t>(std::stoi(address.substr(address.rfind(':') + 1)));
}

inline collab::ClientMessage hello(const TestHub& hub, std::string name = "Guest", std::string client = "1.0 signals") {
  collab::ClientMessage::Hello h;
  h.protocol = 2;
  h.file = hub.key();
  h.token = hub.token();
  h.name = std::move(name);
  h.color = "#E83E8C";
  h.client = std::move(client);
  return collab::ClientMessage{h};
}

// A guest that joined: its client id from the welcome.
struct Joined {
  WsClient client;
  std::uint32_t id = 0;
  std::string name;
  std::string color;
};

inline Joined join(const TestHub& hub, std::string name = "Guest", std::string client_text = "1.0 signals") {
  Joined j;
  j.client = WsClient::open(hub.port());
  EXPECT_TRUE(j.client.ok());
  EXPECT_TRUE(j.client.send(hello(hub, std::move(name), std::move(client_text))));
  auto welcome = j.client.read_until<collab::ServerMessage::Welcome>();
  EXPECT_TRUE(welcome.has_value());
  if (!welcome) return j;
  j.id = welcome->client_id;
  auto own = j.client.read_until<collab::ServerMessage::PeerJoined>();
  EXPECT_TRUE(own.has_value());
  if (own) {
    j.name = own->peer.name;
    j.color = own->peer.color;
  }
  return j;
}

// The threads of this process whose names start with `prefix`.
inline int threads_named(std::string_view prefix) {
  int count = 0;
  DIR* dir = ::opendir("/proc/self/task");
  if (dir == nullptr) return -1;
  while (dirent* entry = ::readdir(dir)) {
    if (entry->d_name[0] == '.') continue;
    std::ifstream comm(std::string("/proc/self/task/") + entry->d_name + "/comm");
    std::string name;
    std::getline(comm, name);
    if (name.starts_with(prefix)) ++count;
  }
  ::closedir(dir);
  return count;
}

// Waits for a condition that other threads make true; false after `limit`.
template <class F>
bool eventually(F&& condition, std::chrono::milliseconds limit = 20s) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(5ms);
  }
  return true;
}

inline collab::ClientMessage set_name_batch(std::uint64_t batch_id, doc::NodeId node, std::string name,
                                            std::uint64_t base = 0) {
  collab::RecordOp op{collab::RecordOp::Set{node, collab::NodeField::Name, base::json::Value(name)}};
  return collab::ClientMessage{collab::ClientMessage::Batch{base, batch_id, {op}}};
}

}  // namespace sketvane::collab_net::testing
