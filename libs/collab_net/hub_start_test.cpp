// The hub's start, its listening socket, the health probe, the accept
// loop's limit and the stop, over loopback; outside clients (curl and
// python3-websockets) check the probe and the upgrade.

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <sys/socket.h>

#include "base/test_paths.hpp"
#include "base/tool_run_test_support.hpp"
#include <fmt/format.h>

#include "collab_net/hub_net_p.hpp"
#include "collab_net/hub_test_support.hpp"

namespace sketvane::collab_net::testing {
namespace {

using collab::ServerMessage;

// Runs real hubs in this process and talks to them over loopback sockets. Tests of start options
// or start failures call `host`, which returns the start's result or its error text, while the
// others build a `TestHub` and shorten or lengthen the handshake time to suit the case. A bare
// `WsClient::tcp` socket plays the silent or slow peer, and `join` goes through upgrade, hello and
// welcome to show that the hub still admits guests. Live connections and threads change on other
// threads, so tests wait with `eventually` before relying on a count.
constexpr std::string_view kHealthAnswer =
    "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 3\r\nCache-Control: no-store\r\n"
    "Connection: close\r\n\r\nok\n";

// With the default `lan` the hub is told that the machine has no local network address. A document
// is made only when the request brings none, and a failed start is handed back unchanged so that
// callers can compare its text.
std::expected<HostedHub, std::string> host(HostRequest request, NetLimits limits = small_limits(),
                                           std::optional<boost::asio::ip::address> lan = std::nullopt) {
  if (!request.document) request.document = std::make_shared<doc::Document>("File");
  HubServices services;
  services.limits = limits;
  // Captured by value, so the callback stays valid if it is called after `host` has returned.
  services.local_network_address = [lan] { return lan; };
  return start_hub(request, services);
}

// Everything the peer sends until it ends the stream.
std::string read_to_end(WsClient& c) {
  std::string out;
  // Each byte gets its own 10 s, so a long answer isn't cut off by one shared deadline.
  std::vector<std::uint8_t> byte;
  while (c.read_exact(1, byte, 10s)) out.push_back(static_cast<char>(byte[0]));
  return out;
}

TEST(HubStart, KeysTokensNamesAndRecords) {
  HostRequest plain;
  plain.port = 0;
  // Only white space, which must count as no name: the record below says "Host".
  plain.host_name = "   ";
  auto hosted = host(plain);
  ASSERT_TRUE(hosted.has_value()) << hosted.error();
  EXPECT_EQ(hosted->hub->session_key().size(), 16u);
  EXPECT_EQ(hosted->hub->session_key().find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_EQ(hosted->hub->token().size(), 22u);
  // These characters would need escaping in a URL; the token is searched for verbatim in the
  // invite link below.
  EXPECT_EQ(hosted->hub->token().find_first_of("+/="), std::string::npos);
  EXPECT_EQ(hosted->record.name, "Host");
  EXPECT_FALSE(hosted->record.remote);
  EXPECT_FALSE(hosted->record.guest);
  const std::string where = "127.0.0.1:" + std::to_string(hosted->hub->port());
  EXPECT_EQ(hosted->record.server_text, where);
  EXPECT_NE(hosted->record.invite_link.find(hosted->hub->token()), std::string::npos);
  EXPECT_NE(hosted->record.ws_link.find(where), std::string::npos);
  ASSERT_EQ(hosted->record.pages.size(), 1u);
  EXPECT_EQ(hosted->record.pages[0].first, "Page 1");

  HostRequest shared;
  shared.port = 0;
  shared.share = true;
  shared.host_name = std::string(70, 'h');
  shared.bind.value = BindChoice::Lan{};
  auto local = host(shared, small_limits(), boost::asio::ip::make_address("127.0.0.1"));
  ASSERT_TRUE(local.has_value()) << local.error();
  EXPECT_EQ(local->hub->session_key(), "local");
  // "local-" takes 6 characters, which leaves 11 after the prefix.
  EXPECT_EQ(local->hub->token().size(), 17u);
  EXPECT_TRUE(local->hub->token().starts_with("local-"));
  // The 70 characters given are cut to 64.
  EXPECT_EQ(local->record.name, std::string(64, 'h'));
  EXPECT_TRUE(local->record.remote);

  auto token = random_token();
  ASSERT_TRUE(token.has_value());
  EXPECT_EQ(token->size(), 22u);
}

TEST(HubStart, ListeningFailuresAndTheDefaultPort) {
  HostRequest lan;
  lan.bind.value = BindChoice::Lan{};
  auto none = host(lan);
  ASSERT_FALSE(none.has_value());
  EXPECT_EQ(none.error(),
            "this machine has no local network address (connect to a network, or share on this machine only)");

  HostRequest first;
  first.port = 0;
  auto running = host(first);
  ASSERT_TRUE(running.has_value());
  HostRequest same;
  // A port asked for by number has no fallback: while `running` holds it, the start must fail.
  same.port = running->hub->port();
  auto taken = host(same);
  ASSERT_FALSE(taken.has_value());
  // The system supplies the expected wording, since the text for an error number differs between
  // platforms.
  EXPECT_EQ(taken.error(), "can't listen on 127.0.0.1: " + std::system_category().message(EADDRINUSE));

  // Without a port the hub tries 47900 and falls back to a free one.
  hub_detail::Fd blocker(::socket(AF_INET, SOCK_STREAM, 0));
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(kDefaultHubPort);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // False when another process already holds the port. The hub must start all the same, but the
  // check on its port number is then skipped.
  const bool blocked = ::bind(blocker.get(), reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
                       ::listen(blocker.get(), 1) == 0;
  // The port stays unset, which differs from 0: 0 goes straight to a port the system picks, unset
  // tries the default first.
  HostRequest any;
  auto fallback = host(any);
  ASSERT_TRUE(fallback.has_value()) << fallback.error();
  if (blocked) { EXPECT_NE(fallback->hub->port(), kDefaultHubPort); }
  EXPECT_EQ(fallback->record.server_text, "127.0.0.1:" + std::to_string(fallback->hub->port()));
}

TEST(HubStart, HealthProbesGetTheFixedAnswer) {
  TestHub hub;
  const std::string base = "http://127.0.0.1:" + std::to_string(hub.port());
  // The second path counts because the query is cut at "?", leaving "/x/healthz", which ends in
  // "/healthz".
  for (const std::string path : {"/healthz", "/x/healthz?y=1"}) {
    // The quotes keep the shell from treating "?" as a pattern, and -i prints the head too, so the
    // whole answer is compared.
    const auto run = base::testing::run_tool("curl -s -i --http1.1 --max-time 20 '" + base + path + "'");
    EXPECT_EQ(run.status, 0) << path;
    EXPECT_EQ(run.output, kHealthAnswer) << path;
  }
  // Not a probe: the upgrade is tried and fails without an Upgrade header.
  const auto health = base::testing::run_tool("curl -s -i --http1.1 --max-time 20 '" + base + "/health'");
  EXPECT_EQ(health.output.find("ok\n"), std::string::npos);

  // A head that never ends is cut after 16,383 bytes and answered.
  WsClient endless = WsClient::tcp(hub.port());
  ASSERT_TRUE(endless.send_raw("GET /healthz HTTP/1.1\r\n"));
  // With the 23 bytes of the request line this makes 17,023 bytes without the blank line that ends
  // a head, enough to pass the cut.
  ASSERT_TRUE(endless.send_raw(std::string(17000, 'x')));
  EXPECT_EQ(read_to_end(endless), kHealthAnswer);
}

TEST(HubStart, TwoBytesAndSilenceEndAfterTwiceTheHandshakeTime) {
  NetLimits limits = small_limits();
  limits.handshake_timeout = 500ms;
  TestHub hub(limits);
  WsClient slow = WsClient::tcp(hub.port());
  const auto started = std::chrono::steady_clock::now();
  // Too little to tell a probe from an upgrade, so the hub has to wait for more.
  ASSERT_TRUE(slow.send_raw("GE"));
  // Meanwhile others are admitted.
  Joined guest = join(hub, "Other");
  // `Joined::id` stays 0 unless a welcome arrived, so any other value shows that the guest was
  // admitted.
  EXPECT_NE(guest.id, 0u);
  EXPECT_TRUE(slow.ends_within(20s));
  // Twice 500 ms is 1 s; the bound sits a little lower because the clock here starts only after
  // the connection is made.
  EXPECT_GE(std::chrono::steady_clock::now() - started, 900ms);
}

TEST(HubStart, TheSixtyFifthConnectionIsClosedUnansweredUntilOneLeaves) {
  NetLimits limits = small_limits();
  // Longer than the 10 s `read_to_end` waits for a byte, so the silent sockets keep their places
  // while the extra one is checked.
  limits.handshake_timeout = 20s;
  TestHub hub(limits);
  std::vector<WsClient> silent;
  for (int i = 0; i < 64; ++i) silent.push_back(WsClient::tcp(hub.port()));
  // A connect can succeed before the hub accepts it, so the count must reach 64 before the next
  // socket is surely the 65th.
  ASSERT_TRUE(eventually([&] { return hub.hosted.hub->live_connections() == 64; }));
  WsClient extra = WsClient::tcp(hub.port());
  EXPECT_EQ(read_to_end(extra), "");
  // Destroying the client closes its socket. The hub notices later, hence the wait for 63 before
  // joining.
  silent.pop_back();
  ASSERT_TRUE(eventually([&] { return hub.hosted.hub->live_connections() == 63; }));
  Joined guest = join(hub, "Next");
  EXPECT_NE(guest.id, 0u);
}

TEST(HubStart, SilentSocketsAreDroppedAfterTheHandshakeTime) {
  NetLimits limits = small_limits();
  limits.handshake_timeout = 300ms;
  TestHub hub(limits);
  std::vector<WsClient> silent;
  // Fills all 64 places, so the join at the end works only if dropped sockets give theirs back.
  for (int i = 0; i < 64; ++i) silent.push_back(WsClient::tcp(hub.port()));
  for (WsClient& c : silent) EXPECT_TRUE(c.ends_within(20s));
  Joined guest = join(hub, "Real");
  EXPECT_NE(guest.id, 0u);
}

TEST(HubStart, StopClosesEveryGuestAndLeavesNoThread) {
  // Threads of hubs that earlier tests stopped may still be finishing.
  ASSERT_TRUE(eventually([] { return threads_named("live-") == 0; }));
  const int before = 0;
  {
    TestHub hub;
    std::vector<Joined> guests;
    for (int i = 0; i < 3; ++i) guests.push_back(join(hub, "G"));
    EXPECT_GT(threads_named("live-"), before);
    stop_hub(*hub.hosted.hub);
    // Stopping a hub that is already stopped must be harmless.
    stop_hub(*hub.hosted.hub);
    for (Joined& g : guests) {
      // Passes over messages queued before the stop, such as other guests joining, until the close
      // frame ends the loop and lands in `closed`.
      while (g.client.read_message()) {
      }
      ASSERT_TRUE(g.client.closed.has_value());
      EXPECT_EQ(g.client.closed->close_code(), 1001);
      EXPECT_EQ(g.client.closed->close_reason(), "The host ended the session");
      // Answers the hub's close frame, so that its writer needn't wait out the draining time.
      g.client.send_close();
    }
    // Checked while `hub` still exists: the stop itself must end the threads, not the destructor.
    EXPECT_TRUE(eventually([&] { return threads_named("live-") == before; }));
  }
  EXPECT_EQ(threads_named("live-"), before);
}

// A guest that answers at once makes the connection poll for its next
// message before the read blocks: every answer still comes in the order of
// the batches, and a stop while the read waits ends it as before.
TEST(HubStart, QuickRoundTripsKeepTheirOrderAndAStopStillEndsTheRead) {
  ASSERT_TRUE(eventually([] { return threads_named("live-") == 0; }));
  {
    TestHub hub;
    Joined guest = join(hub, "Quick");
    // One batch is in flight at a time: the next goes out only after the rejection of the last, so
    // batch 7 must be answered with id 7.
    for (std::uint64_t id = 1; id <= 300; ++id) {
      // A node the file doesn't have: each batch is answered with its
      // rejection, to its sender alone.
      ASSERT_TRUE(guest.client.send(set_name_batch(id, 99, "n")));
      const auto answer = guest.client.read_until<ServerMessage::Reject>();
      ASSERT_TRUE(answer.has_value()) << "batch " << id;
      ASSERT_EQ(answer->batch_id, id);
    }
    // All 300 answers are in and nothing more is sent, so the stop meets a connection waiting for
    // its next message.
    stop_hub(*hub.hosted.hub);
    while (guest.client.read_message()) {
    }
    ASSERT_TRUE(guest.client.closed.has_value());
    EXPECT_EQ(guest.client.closed->close_code(), 1001);
    guest.client.send_close();
    EXPECT_TRUE(eventually([] { return threads_named("live-") == 0; }));
  }
}

TEST(HubStart, OutsideWebsocketClientsAreAnsweredAsTheProtocolSays) {
  TestHub hub;
  const std::string script = std::string(SKETVANE_TEST_DATA_DIR) + "/collab_net/hub_client.py";
  const auto run = [&](const std::string& mode) {
    // `timeout 60` ends a script that hangs, so the test fails on its output instead of blocking.
    return base::testing::run_tool(fmt::format("timeout 60 /usr/bin/python3 '{}' {} {} {} {}", script, hub.port(),
                                               hub.key(), hub.token(), mode));
  };
  // Tried on its own first, so that a missing package is reported as such and not as a wrong
  // answer from the hub.
  const auto check = base::testing::run_tool("/usr/bin/python3 -c 'import websockets'");
  ASSERT_EQ(check.status, 0) << "needs python3-websockets (scripts/setup.sh): " << check.output;
  EXPECT_EQ(run("welcome").output, "welcome\n");
  EXPECT_EQ(run("text").output, "refused\nclose 1008 only binary messages are spoken here\n");
  EXPECT_EQ(run("oversized").output,
            "refused\nclose 1008 message too large: this server takes at most 64 KiB at once here\n");
}

}  // namespace
}  // namespace sketvane::collab_net::testing
