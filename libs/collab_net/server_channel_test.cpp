#include "collab_net/server_channel.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "collab_net/websocket_test_server.hpp"

namespace sketvane::collab_net {
namespace {

using testing::Behaviour;
using testing::Frame;
using testing::Reply;
using testing::WebSocketTestServer;
namespace opcode = testing::opcode;
using Bytes = std::vector<std::uint8_t>;

NetLimits quick() {
  NetLimits limits;
  limits.handshake_timeout = limits.write_timeout = limits.read_timeout = std::chrono::milliseconds(400);
  limits.guest_max_message_bytes = 1024;
  return limits;
}
constexpr std::chrono::milliseconds kConnect{400};

ServerAddress address_of(const std::string& url) { return parse_server_address(url).value(); }

Reply echo(int, const Bytes& message) { return {.frames = {{.opcode = opcode::kBinary, .payload = message, .announced = {}}}}; }

// A connection carries message after message, both ways, and ends with a
// close frame that holds no status code.
TEST(ServerChannel, OneConnectionCarriesSeveralMessages) {
  WebSocketTestServer server(echo);
  NetLimits limits = quick();
  limits.guest_max_message_bytes = 1 << 20;
  auto channel = connect_server_channel(address_of(server.url("ws", "/team?key=secret")), limits, kConnect);
  ASSERT_TRUE(channel.has_value()) << channel.error();
  Bytes big(200'000);
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<std::uint8_t>(i * 7);
  for (const Bytes& message : {Bytes{1, 2, 3}, big, Bytes{}}) {
    ASSERT_TRUE(channel->send(message).has_value());
    auto back = channel->read();
    ASSERT_TRUE(back.has_value()) << back.error();
    EXPECT_EQ(back->kind, Incoming::Kind::Binary);
    EXPECT_EQ(back->bytes, message);
  }
  close_server_channel(std::move(*channel));
  EXPECT_EQ(server.received(), (std::vector<Bytes>{{1, 2, 3}, big, {}}));
  EXPECT_EQ(server.closes(), (std::vector<Bytes>{{}}));

  // The upgrade names the path on the host and port; the query, which
  // holds the key, never goes into the request.
  ASSERT_EQ(server.requests().size(), 1u);
  const std::string request = server.requests()[0];
  EXPECT_TRUE(request.starts_with("GET /team/ HTTP/1.1\r\n")) << request;
  EXPECT_NE(request.find("Host: 127.0.0.1:" + std::to_string(server.port()) + "\r\n"), std::string::npos);
  EXPECT_EQ(request.find("secret"), std::string::npos);
}

// What the server sends while the client waits: pings are answered and
// passed over; a text message and a close frame come up as such.
TEST(ServerChannel, ControlFramesAndTextsReachTheReaderAsTheyAre) {
  WebSocketTestServer server([](int, const Bytes& m) {
    if (m == Bytes{1})
      return Reply{.frames = {{.opcode = opcode::kPing, .payload = {9}, .announced = {}},
                              {.opcode = opcode::kBinary, .payload = {5}, .announced = {}}}};
    if (m == Bytes{2}) return Reply{.frames = {{.opcode = opcode::kText, .payload = {'h', 'i'}, .announced = {}}}};
    // A close frame: status 1000 and its reason.
    return Reply{.frames = {{.opcode = opcode::kClose, .payload = {0x03, 0xE8, 'g', 'o', 'n', 'e'}, .announced = {}}},
                 .then = Reply::Then::End};
  });
  auto channel = connect_server_channel(address_of(server.url()), quick(), kConnect);
  ASSERT_TRUE(channel.has_value()) << channel.error();
  ASSERT_TRUE(channel->send(Bytes{1}).has_value());
  auto first = channel->read();
  ASSERT_TRUE(first.has_value()) << first.error();
  EXPECT_EQ(first->bytes, Bytes{5});
  ASSERT_TRUE(channel->send(Bytes{2}).has_value());
  auto text = channel->read();
  ASSERT_TRUE(text.has_value()) << text.error();
  EXPECT_EQ(text->kind, Incoming::Kind::Text);
  ASSERT_TRUE(channel->send(Bytes{3}).has_value());
  auto closed = channel->read();
  ASSERT_TRUE(closed.has_value()) << closed.error();
  EXPECT_EQ(closed->kind, Incoming::Kind::Close);
  EXPECT_EQ(closed->reason, "gone");
}

// Every failure ends in its text within the time-outs.
TEST(ServerChannel, BadServersEndInTheirErrorWithinTheTimeOuts) {
  const auto closed = WebSocketTestServer::closed_port();
  auto refused = connect_server_channel(address_of("ws://127.0.0.1:" + std::to_string(closed) + "/"), quick(), kConnect);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error(), "no answer from 127.0.0.1:" + std::to_string(closed) + ": connection refused");

  struct Case {
    Behaviour behaviour;
    testing::Respond respond;
    std::string scheme;
    // Where it fails: the connection, or the read after a message.
    bool on_connect;
    // The error, with "{a}" for the address text; empty: any error.
    std::string error;
  };
  const auto hold = [](int, const Bytes&) { return Reply{.frames = {}, .then = Reply::Then::Hold}; };
  const auto answer = [](Frame f) {
    return [f](int, const Bytes&) { return Reply{.frames = {f}, .then = Reply::Then::Hold}; };
  };
  const std::vector<Case> cases = {
      {Behaviour::Silent, {}, "ws", true, "{a} doesn't answer as a tallowbay UI server: timed out"},
      {Behaviour::Declined, {}, "ws", true, ""},
      {Behaviour::Respond, hold, "ws", false, "no answer from the server (timed out)"},
      {Behaviour::Respond, answer({.opcode = opcode::kBinary, .payload = Bytes(4096, 3), .announced = {}}), "ws", false,
       "no answer from the server (the message is over the size limit)"},
      // Refused from the frame's header, before anything is read or kept.
      {Behaviour::Respond, answer({.opcode = opcode::kBinary, .payload = {1, 2, 3, 4}, .announced = 1ull << 40}), "ws",
       false, "no answer from the server (the message is over the size limit)"},
      // TLS asked of a server that never answers it.
      {Behaviour::Silent, {}, "wss", true, "no secure connection to {h} (timed out)"},
      // TLS asked of a websocket server without it.
      {Behaviour::Respond, echo, "wss", true, ""},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    WebSocketTestServer server(cases[i].behaviour, cases[i].respond);
    const ServerAddress address = address_of(server.url(cases[i].scheme));
    const auto started = std::chrono::steady_clock::now();
    std::string error;
    auto channel = connect_server_channel(address, quick(), kConnect);
    if (channel) {
      EXPECT_FALSE(cases[i].on_connect) << i;
      ASSERT_TRUE(channel->send(Bytes{1}).has_value()) << i;
      auto read = channel->read();
      ASSERT_FALSE(read.has_value()) << i;
      error = read.error();
    } else {
      EXPECT_TRUE(cases[i].on_connect) << i << ": " << channel.error();
      error = channel.error();
    }
    const auto took = std::chrono::steady_clock::now() - started;
    if (!cases[i].error.empty()) {
      std::string want = cases[i].error;
      if (const auto at = want.find("{a}"); at != std::string::npos) want.replace(at, 3, address_text(address));
      if (const auto at = want.find("{h}"); at != std::string::npos) want.replace(at, 3, address.address);
      EXPECT_EQ(error, want) << i;
    }
    // Each step waits 400 ms at most; the slack is for loaded machines.
    EXPECT_LT(took, std::chrono::milliseconds(5'000)) << i;
  }
}

TEST(ServerChannel, AnUntrustedCertificateIsRefused) {
  WebSocketTestServer server(Behaviour::UntrustedTls);
  auto channel = connect_server_channel(address_of(server.url("wss")), quick(), kConnect);
  ASSERT_FALSE(channel.has_value());
  EXPECT_EQ(channel.error(), "the certificate of 127.0.0.1:" + std::to_string(server.port()) +
                                 " isn't signed by an authority this app trusts (for a private or self-signed "
                                 "certificate, set SKETVANE_CA_FILE to its authority's PEM file)");
  EXPECT_EQ(server.connections(), 1);
  EXPECT_FALSE(server.tls_accepted());
}

// The closing handshake is brief: a server that never answers the close
// does not hold the caller for the whole read time-out.
TEST(ServerChannel, AServerThatNeverClosesDoesNotHoldTheCaller) {
  WebSocketTestServer server([](int, const Bytes& m) {
    return Reply{.frames = {{.opcode = opcode::kBinary, .payload = m, .announced = {}}}, .then = Reply::Then::Hold};
  });
  NetLimits limits = quick();
  limits.read_timeout = std::chrono::milliseconds(30'000);
  auto channel = connect_server_channel(address_of(server.url()), limits, kConnect);
  ASSERT_TRUE(channel.has_value()) << channel.error();
  ASSERT_TRUE(channel->send(Bytes{7}).has_value());
  ASSERT_TRUE(channel->read().has_value());
  const auto started = std::chrono::steady_clock::now();
  close_server_channel(std::move(*channel));
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(5'000));
}

// A host name whose addresses are tried in turn: "localhost" may give
// ::1 before 127.0.0.1, where only the second listens.
TEST(ServerChannel, TheAddressesOfANameAreTriedInTurn) {
  WebSocketTestServer server(echo);
  auto channel =
      connect_server_channel(address_of("ws://localhost:" + std::to_string(server.port()) + "/"), quick(), kConnect);
  ASSERT_TRUE(channel.has_value()) << channel.error();
  const auto closed = WebSocketTestServer::closed_port();
  auto none = connect_server_channel(address_of("ws://localhost:" + std::to_string(closed) + "/"), quick(), kConnect);
  ASSERT_FALSE(none.has_value());
  // It names the last address tried, whichever family that is.
  const std::string port = ":" + std::to_string(closed) + ": ";
  EXPECT_TRUE(none.error().starts_with("no answer from ") && none.error().find(port) != std::string::npos)
      << none.error();
}

}  // namespace
}  // namespace sketvane::collab_net
