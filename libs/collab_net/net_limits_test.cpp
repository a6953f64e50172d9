#include "collab_net/net_limits.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace sketvane::collab_net {
namespace {

using std::chrono::milliseconds;

TEST(NetLimits, HoldTheProgramsValues) {
  const NetLimits l;
  struct Duration {
    std::string_view name;
    milliseconds value, expected;
  };
  for (const auto& c : std::vector<Duration>{
           {"handshake_timeout", l.handshake_timeout, milliseconds(10'000)},
           {"read_timeout", l.read_timeout, milliseconds(45'000)},
           {"ping_interval", l.ping_interval, milliseconds(15'000)},
           {"write_timeout", l.write_timeout, milliseconds(10'000)},
           {"request_read_timeout", l.request_read_timeout, milliseconds(45'000)},
       })
    EXPECT_EQ(c.value, c.expected) << c.name;
  struct Count {
    std::string_view name;
    std::uint64_t value, expected;
  };
  for (const auto& c : std::vector<Count>{
           {"max_connections", l.max_connections, 64},
           {"max_message_bytes", l.max_message_bytes, 64ull << 20},
           {"hello_max_bytes", l.hello_max_bytes, 64ull << 10},
           {"guest_max_message_bytes", l.guest_max_message_bytes, 64ull << 20},
           {"queue_capacity", l.queue_capacity, 1024},
           {"max_connections_per_address", l.max_connections_per_address, 0},
           {"max_connection_queued_bytes", l.max_connection_queued_bytes, 160ull << 20},
           {"max_address_queued_bytes", l.max_address_queued_bytes, ~0ull},
           {"max_queued_bytes", l.max_queued_bytes, ~0ull},
           {"max_address_reading_bytes", l.max_address_reading_bytes, ~0ull},
           {"max_reading_bytes", l.max_reading_bytes, ~0ull},
           {"max_inflight_bytes", l.max_inflight_bytes, ~0ull},
           {"small_message_bytes", l.small_message_bytes, 64ull << 10},
           {"reserved_connections", l.reserved_connections, 0},
       }) {
    EXPECT_EQ(c.value, c.expected) << c.name;
    // An unlimited field takes any byte count, the largest included.
    if (c.expected == kUnlimited) { EXPECT_LE(~0ull, c.value) << c.name; }
  }
  EXPECT_EQ(l.message_rate, 100.0);
  EXPECT_EQ(l.message_burst, 400.0);
  EXPECT_FALSE(l.trusted_proxy.has_value());
  // The decoders' budget leaves a whole frame of the largest size room.
  EXPECT_GT(l.decode_budget_bytes, l.max_message_bytes);
}

TEST(NetLimits, AGuestReconnectsByThePolicy) {
  const GuestConfig config;
  EXPECT_EQ(config.reconnect.connect_timeout, milliseconds(5'000));
  EXPECT_EQ(config.reconnect.first_backoff, milliseconds(500));
  EXPECT_EQ(config.reconnect.backoff_cap, milliseconds(10'000));
  EXPECT_EQ(config.reconnect.max_attempts, 12u);
  EXPECT_FALSE(config.resume.has_value());
  EXPECT_FALSE(config.join_code.has_value());
}

}  // namespace
}  // namespace sketvane::collab_net
