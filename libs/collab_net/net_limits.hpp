#pragma once

// The time-outs, byte limits and rates of every live-session and
// team-server thread, in one record that the network services fill once
// and hand by value to each thread they start (tests shrink them). A field
// of all ones is unlimited: a comparison against it never refuses.

#include <boost/asio/ip/address.hpp>

#include <chrono>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "collab/wire_codec.hpp"
#include "collab/wire_records.hpp"
#include "collab_net/server_address.hpp"

namespace sketvane::collab_net {

inline constexpr std::uint64_t kUnlimited = std::numeric_limits<std::uint64_t>::max();

struct NetLimits {
  using Duration = std::chrono::milliseconds;
  // Hub: from accept to the first message, and peeking the request line;
  // client transports: reading until the websocket is open.
  Duration handshake_timeout{10'000};
  // Hub after a join or manage hello; the guest's connection; a
  // team-server websocket once open.
  Duration read_timeout{45'000};
  // The guest pings after sending nothing for this long.
  Duration ping_interval{15'000};
  // Every socket write of hub connections and client transports.
  Duration write_timeout{10'000};
  // Hub after a library, plugin-directory, publishing or join-code hello.
  Duration request_read_timeout{45'000};
  // Hub: connections at once; also caps the per-address limits of /56 and
  // /48 IPv6 networks.
  std::uint64_t max_connections = 64;
  // Hub after admission: largest message and frame; guest: largest message
  // its reader takes.
  std::uint64_t max_message_bytes = 64ull << 20;
  // Hub: largest message and frame during the upgrade and the first message.
  std::uint64_t hello_max_bytes = 64ull << 10;
  // Guest and team-server client: the handshake and sending side, and the
  // size limit of the server-message decoder.
  std::uint64_t guest_max_message_bytes = 64ull << 20;
  // Hub: messages per second added to a connection's allowance, and the
  // allowance's start value and cap.
  double message_rate = 100.0;
  double message_burst = 400.0;
  // Hub: items of a connection's writer queue; below 5 gives 4.
  std::uint64_t queue_capacity = 1024;
  // Hub: connections from one client address; 0 is no limit.
  std::uint64_t max_connections_per_address = 0;
  // Hub: bytes queued for one connection, for one client address, and over
  // the whole hub.
  std::uint64_t max_connection_queued_bytes = 160ull << 20;
  std::uint64_t max_address_queued_bytes = kUnlimited;
  std::uint64_t max_queued_bytes = kUnlimited;
  // Hub: bytes of partly received messages from one address and overall.
  std::uint64_t max_address_reading_bytes = kUnlimited;
  std::uint64_t max_reading_bytes = kUnlimited;
  // Hub: bytes of received messages the hub has not taken yet.
  std::uint64_t max_inflight_bytes = kUnlimited;
  // Hub: largest message of a plugin-directory connection without a key.
  std::uint64_t small_message_bytes = 64ull << 10;
  // Hub: connections kept for join and manage connections.
  std::uint64_t reserved_connections = 0;
  // Hub: the reverse proxy whose X-Forwarded-For header is believed.
  std::optional<boost::asio::ip::address> trusted_proxy;
  // Every message decoder: the most memory one message may build while it
  // decodes. A record operation takes about fifty times its smallest wire
  // form in memory, so the size limits alone let a 64 MiB frame build
  // gigabytes; this bounds it, with room for a whole-document snapshot of a
  // large file (the figures are in bench/wire_codec_bench.cpp).
  std::uint64_t decode_budget_bytes = collab::kDefaultDecodeBudget;
};

// How a guest reconnects after a loss.
struct ReconnectPolicy {
  std::chrono::milliseconds connect_timeout{5'000};
  std::chrono::milliseconds first_backoff{500};
  std::chrono::milliseconds backoff_cap{10'000};
  std::uint32_t max_attempts = 12;
};

// What a join or a publish hands to its thread.
struct GuestConfig {
  std::optional<collab::ResumeRecord> resume;
  ServerAddress server;
  std::string file;
  std::string token;
  std::string display_name;
  std::optional<std::string> join_code;
  // Always the network services' own limits.
  NetLimits limits;
  ReconnectPolicy reconnect;
};

}  // namespace sketvane::collab_net
