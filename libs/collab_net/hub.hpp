#pragma once

// The hub of a live session that this editor hosts: a websocket server
// that admits guests by invite, confirms their batches through the file's
// shared history and delivers every change, presence and signal to the
// others and to the host, whose own answers go into the session's inbox.
// Four kinds of thread make it: "live-hub", "live-accept", and per
// connection "live-conn" (its handshake and reader) and "live-write" (its
// only writer). The sessions and connections are touched only in the hub's
// passes, one at a time under one lock: a "live-conn" runs them for what it
// has just read when no other thread is running one, and "live-hub" runs
// the rest (the host's commands, presences coming due).

#include <boost/asio/ip/address.hpp>

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "collab/history.hpp"
#include "collab/hub_record.hpp"
#include "collab/wire_records.hpp"
#include "collab_net/inbox.hpp"
#include "collab_net/net_limits.hpp"
#include "doc/tree/document.hpp"
#include "engine/core/server_request.hpp"

namespace sketvane::collab_net {

// What the hub gives the shared history of a hosted file.
struct HubLimits {
  std::uint64_t max_batch_changes = collab::kMaxBatchChanges;
  std::uint64_t max_layers = 5000000;
  std::uint64_t max_clients = 256;
  std::uint64_t max_name_chars = 64;
  std::uint64_t history_max_batches = 10000;
  std::uint64_t history_max_operations = 1000000;
  std::uint64_t history_max_size = kUnlimited;
};

// The shared history of a hosted file, from a copy of the host's document:
// the next client id one above the highest client number its ids use, a
// fresh session number, an empty token, and the hub's limits.
collab::HubDocument start_hub_history(doc::Document copy, const HubLimits& limits);

// One answer addressed to the host's own client, into the session's inbox.
void deliver_to_host(const Inbox& inbox, std::uint32_t host_client, collab::ServerMessage message);
// The same, except that a confirmation or a rejection is queued without
// calling the inbox's wake-up; true when the caller must call it.
[[nodiscard]] bool deliver_to_host_without_waking(const Inbox& inbox, std::uint32_t host_client,
                                                  collab::ServerMessage message);

// This machine's address on the local network (found by "connecting" a UDP
// socket, which sends nothing); none when it has only a loopback address.
std::optional<boost::asio::ip::address> local_network_address();

// What the engine asks a hub for (the engine's own record): the hub listens
// where its bind says, never on the network by default; `share` makes the
// key and token of the local hub's form.
using BindChoice = engine::BindChoice;
using HostRequest = engine::HostRequest;

// What the hub's start takes from its owner; tests shrink the limits and
// replace the network look-up.
struct HubServices {
  NetLimits limits;
  HubLimits hub_limits;
  WakeUp wake;
  std::function<std::optional<boost::asio::ip::address>()> local_network_address =
      collab_net::local_network_address;
};

inline constexpr std::uint16_t kDefaultHubPort = 47900;

// A running hub; releasing it stops it.
class HubHandle {
 public:
  struct Impl;
  explicit HubHandle(std::unique_ptr<Impl> impl);
  HubHandle(const HubHandle&) = delete;
  HubHandle& operator=(const HubHandle&) = delete;
  ~HubHandle();

  // The address and port the listening socket got.
  boost::asio::ip::address address() const;
  std::uint16_t port() const;
  const std::string& session_key() const;
  const std::string& token() const;
  std::uint32_t host_client_id() const;
  // Accepted connections whose handling has not ended.
  std::uint64_t live_connections() const;

  // The host's own presence and messages, queued to the hub.
  void send_host_presence(collab::Presence presence);
  void send_host_message(collab::ClientMessage message);

  Impl& impl() { return *impl_; }

 private:
  std::unique_ptr<Impl> impl_;
};

// Stops the hub: the hub thread ends (each guest gets close 1001 "The host
// ended the session"), then the accept thread, then at most 2 s for the
// connections. A second call does nothing.
void stop_hub(HubHandle& hub);

struct HostedHub {
  engine::SessionRecord record;
  std::unique_ptr<HubHandle> hub;
  // Where the host's answers arrive.
  Inbox inbox;
};

[[nodiscard]] std::expected<HostedHub, std::string> start_hub(const HostRequest& request, const HubServices& services);

// 16 secure random bytes in the URL-safe base64 alphabet without padding
// (22 characters), or "no secure random numbers: " and the system's text.
[[nodiscard]] std::expected<std::string, std::string> random_token();

}  // namespace sketvane::collab_net
