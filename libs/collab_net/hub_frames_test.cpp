// What a hostile peer can do to the hub on the wire: frames that break the
// websocket rules, and bytes that trickle in too slowly to ever make a
// message. Each is dropped before any document data goes out, and the hub
// goes on admitting guests that behave.

#include <gtest/gtest.h>

#include <poll.h>

#include "collab_net/hub_test_support.hpp"

namespace sketvane::collab_net::testing {
namespace {

using collab::ServerMessage;

// A frame with its first byte (FIN, reserved bits, opcode) as given, masked
// or not.
std::string raw_frame(std::uint8_t first, std::span<const std::uint8_t> payload, bool masked = true) {
  std::string f;
  f.push_back(static_cast<char>(first));
  const std::uint64_t n = payload.size();
  const std::uint8_t mask_bit = masked ? 0x80 : 0;
  if (n < 126) {
    f.push_back(static_cast<char>(mask_bit | n));
  } else if (n <= 0xFFFF) {
    f.push_back(static_cast<char>(mask_bit | 126));
    f.push_back(static_cast<char>(n >> 8));
    f.push_back(static_cast<char>(n));
  } else {
    f.push_back(static_cast<char>(mask_bit | 127));
    for (int s = 56; s >= 0; s -= 8) f.push_back(static_cast<char>(n >> s));
  }
  const std::uint8_t mask[4] = {0x21, 0x43, 0x65, 0x87};
  if (masked) f.append(reinterpret_cast<const char*>(mask), 4);
  for (std::size_t i = 0; i < n; ++i) {
    f.push_back(static_cast<char>(masked ? payload[i] ^ mask[i % 4] : payload[i]));
  }
  return f;
}

TEST(HubFrames, FramesAgainstTheRulesEndTheConnectionWithoutAWelcome) {
  TestHub hub;
  const std::vector<std::uint8_t> h = *collab::frame_client_message(hello(hub));
  const std::span<const std::uint8_t> start = std::span(h).first(4);
  const std::span<const std::uint8_t> rest = std::span(h).subspan(4);
  const std::vector<std::uint8_t> none;
  const std::vector<std::uint8_t> long_ping(126, 'p');
  const std::vector<std::uint8_t> half(40u << 10, 0);
  struct Case {
    const char* name;
    std::string bytes;
    std::string refusal;  // empty: closed without a word
  };
  const std::vector<Case> cases = {
      {"an unmasked frame", raw_frame(0x82, h, false), ""},
      {"a reserved bit", raw_frame(0xC2, h), ""},
      {"an unknown opcode", raw_frame(0x83, h), ""},
      {"a continuation with nothing to continue", raw_frame(0x80, h), ""},
      {"a control frame over 125 bytes", raw_frame(0x89, long_ping), ""},
      {"a fragmented control frame", raw_frame(0x09, none), ""},
      {"a new message inside a fragmented one", raw_frame(0x02, start) + raw_frame(0x82, h), ""},
      {"a close with a code nobody may send", raw_frame(0x88, std::vector<std::uint8_t>{0x03, 0xE7}), ""},
      {"fragments that add up to more than a first message may be", raw_frame(0x02, half) + raw_frame(0x80, half),
       "message too large: this server takes at most 64 KiB at once here"},
  };
  std::vector<WsClient> clients;
  for (const Case& c : cases) {
    clients.push_back(WsClient::open(hub.port()));
    ASSERT_TRUE(clients.back().ok()) << c.name;
    clients.back().send_raw(c.bytes);
  }
  for (std::size_t i = 0; i < cases.size(); ++i) {
    WsClient& client = clients[i];
    std::optional<ServerMessage> first = client.read_message(20s);
    if (cases[i].refusal.empty()) {
      EXPECT_FALSE(first.has_value()) << cases[i].name << ": nothing is answered";
    } else {
      const auto* refused = first ? std::get_if<ServerMessage::Refused>(&first->value) : nullptr;
      ASSERT_NE(refused, nullptr) << cases[i].name;
      EXPECT_EQ(refused->reason, cases[i].refusal) << cases[i].name;
      EXPECT_FALSE(client.read_message(20s).has_value()) << cases[i].name << ": nothing after the refusal";
    }
    EXPECT_TRUE(client.ends_within(20s)) << cases[i].name;
  }

  // Fragments and a ping between them are within the rules: the hello
  // they carry joins.
  WsClient fragmented = WsClient::open(hub.port());
  fragmented.send_raw(raw_frame(0x02, start) + raw_frame(0x89, none) + raw_frame(0x80, rest));
  EXPECT_TRUE(fragmented.read_until<ServerMessage::Welcome>(20s).has_value());
}

// Sends `bytes` one at a time with a pause after each; true when the hub
// ended the connection before the last byte was due.
bool ended_while_trickling(WsClient& client, std::string_view bytes, std::chrono::milliseconds pause) {
  for (const char byte : bytes) {
    if (!client.send_raw(std::string_view(&byte, 1))) return true;
    pollfd p{client.fd(), POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(pause.count())) == 1) {
      char buffer[4096];
      if (::recv(client.fd(), buffer, sizeof buffer, 0) <= 0) return true;
    }
  }
  return false;
}

TEST(HubFrames, APeerThatTricklesAProbeAnUpgradeOrAHelloIsDroppedAtTheHandshakeTime) {
  TestHub hub;  // a handshake time of 2 s
  const std::string upgrade =
      "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
      "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n";
  // Each byte comes well within the handshake time, and all of them would
  // take over half a minute.
  constexpr auto kPause = 250ms;

  WsClient probing = WsClient::tcp(hub.port());
  ASSERT_TRUE(probing.ok());
  ASSERT_TRUE(probing.send_raw("GET /healthz HTTP/1.1\r\n"));
  EXPECT_TRUE(ended_while_trickling(probing, "Host: 127.0.0.1\r\nX-Padding: " + std::string(150, 'p'), kPause))
      << "a trickled health probe";

  WsClient upgrading = WsClient::tcp(hub.port());
  ASSERT_TRUE(upgrading.ok());
  EXPECT_TRUE(ended_while_trickling(upgrading, upgrade, kPause)) << "a trickled upgrade";

  WsClient greeting = WsClient::open(hub.port());
  ASSERT_TRUE(greeting.ok());
  const std::vector<std::uint8_t> h = *collab::frame_client_message(hello(hub, std::string(100, 'x')));
  const std::string frame = raw_frame(0x82, h);
  ASSERT_GT(frame.size() * kPause, 30s);
  EXPECT_TRUE(ended_while_trickling(greeting, frame, kPause)) << "a trickled hello";

  // A guest that sends its hello at once is admitted as before.
  WsClient guest = WsClient::open(hub.port());
  ASSERT_TRUE(guest.send(hello(hub)));
  EXPECT_TRUE(guest.read_until<ServerMessage::Welcome>(20s).has_value());
}

}  // namespace
}  // namespace sketvane::collab_net::testing
