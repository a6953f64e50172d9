#include "collab_net/net_services.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "collab_net/hub_test_support.hpp"
#include "collab_net/websocket_test_server.hpp"

namespace sketvane::collab_net {
namespace {

using collab::ServerMessage;
using engine::NetEvent;
using testing::eventually;
using testing::threads_named;
using testing::WsClient;

using testing::test_host_request;

// A guest that joins with the invite of the host's record.
WsClient join_record(const engine::SessionRecord& record) {
  const Invite invite = parse_invite_link(record.invite_link).value();
  WsClient client = WsClient::open(testing::port_of(invite.server.address));
  collab::ClientMessage::Hello hello;
  hello.protocol = 2;
  hello.file = invite.file;
  hello.token = invite.token;
  hello.name = "Guest";
  hello.client = "1.0";
  EXPECT_TRUE(client.send(collab::ClientMessage{hello}));
  EXPECT_TRUE(client.read_until<ServerMessage::Welcome>().has_value());
  return client;
}

// The close a guest gets when the session it is in ends.
int close_code(WsClient& client) {
  while (client.read_message()) {
  }
  return client.closed ? client.closed->close_code() : -1;
}

// One take gives the shared inbox's events first, then each session's by
// ascending id, whatever order the sessions started in.
TEST(NetServices, ResultsComeSharedFirstThenSessionsInAscendingId) {
  auto wakes = std::make_shared<std::atomic<int>>(0);
  TeamServerClient net(NetLimits{}, [wakes] { ++*wakes; });
  EXPECT_TRUE(net.take_results().empty());
  EXPECT_TRUE(net.can_host());

  const auto closed = testing::WebSocketTestServer::closed_port();
  net.fetch_team_libraries({{.link = "ws://127.0.0.1:" + std::to_string(closed) + "/?file=f&token=t",
                             .known_version = std::nullopt,
                             .local_state = std::nullopt}});
  ASSERT_TRUE(eventually([&] { return wakes->load() >= 1; }));
  // Each start leaves the host's own Welcome in its session's inbox.
  ASSERT_TRUE(net.host(7, test_host_request()).has_value());
  ASSERT_TRUE(net.host(3, test_host_request()).has_value());
  const engine::NetResults results = net.take_results();
  ASSERT_GE(results.size(), 3u);
  EXPECT_EQ(results[0].first, 0u);
  EXPECT_TRUE(std::holds_alternative<NetEvent::LibraryFetched>(results[0].second.value));
  std::vector<engine::SessionId> order;
  for (const auto& [id, event] : results)
    if (order.empty() || order.back() != id) order.push_back(id);
  EXPECT_EQ(order, (std::vector<engine::SessionId>{0, 3, 7}));
  // Each session's events begin with the host's Welcome.
  for (engine::SessionId id : {3u, 7u}) {
    const auto first = std::ranges::find(results, id, [](const auto& r) { return r.first; });
    ASSERT_NE(first, results.end());
    const auto* message = std::get_if<NetEvent::Message>(&first->second.value);
    ASSERT_NE(message, nullptr);
    EXPECT_TRUE(std::holds_alternative<ServerMessage::Welcome>(message->message.value));
  }
  EXPECT_TRUE(net.take_results().empty());
  EXPECT_EQ(net.sessions(), (std::vector<engine::SessionId>{3, 7}));
}

// A hosted session: a guest joins with the record's invite, the host hears
// of it, the host's presence reaches the guest, and stopping the session
// closes the guest with 1001 and leaves no hub thread. A second hub under
// the same id stops the first; unknown ids are passed over.
TEST(NetServices, AHostedSessionRunsUntilItsIdIsStopped) {
  ASSERT_TRUE(eventually([] { return threads_named("live-") == 0; }));
  TeamServerClient net;
  auto first = net.host(5, test_host_request("Hana"));
  ASSERT_TRUE(first.has_value()) << first.error();
  EXPECT_FALSE(first->guest);
  WsClient guest = join_record(*first);
  std::vector<NetEvent> events;
  ASSERT_TRUE(eventually([&] {
    for (auto& [id, event] : net.take_results()) {
      EXPECT_EQ(id, 5u);
      events.push_back(std::move(event));
    }
    return std::ranges::any_of(events, [](const NetEvent& e) {
      return std::holds_alternative<NetEvent::PeerJoined>(e.value);
    });
  }));

  collab::Presence presence;
  presence.cursor = collab::Presence::Cursor{.page = 1, .x = 4, .y = 2};
  net.send_presence(5, presence);
  auto seen = guest.read_until<ServerMessage::PresenceOf>();
  ASSERT_TRUE(seen.has_value());
  EXPECT_EQ(seen->client_id, first->client_id);

  // Nothing happens for ids that aren't kept.
  net.send_presence(6, presence);
  net.send_to_session(6, collab::ClientMessage{collab::ClientMessage::Ping{}});
  net.stop_session(6);

  auto second = net.host(5, test_host_request("Hana"));
  ASSERT_TRUE(second.has_value()) << second.error();
  EXPECT_EQ(close_code(guest), 1001);
  EXPECT_EQ(net.sessions(), (std::vector<engine::SessionId>{5}));

  WsClient later = join_record(*second);
  net.stop_session(5);
  EXPECT_EQ(close_code(later), 1001);
  EXPECT_TRUE(net.sessions().empty());
  EXPECT_TRUE(eventually([] { return threads_named("live-") == 0; }));
}

// Destroying the object stops its sessions.
TEST(NetServices, DestroyingTheObjectStopsEverySession) {
  ASSERT_TRUE(eventually([] { return threads_named("live-") == 0; }));
  std::vector<WsClient> guests;
  {
    TeamServerClient net;
    for (engine::SessionId id : {2u, 1u}) {
      auto record = net.host(id, test_host_request());
      ASSERT_TRUE(record.has_value()) << record.error();
      guests.push_back(join_record(*record));
    }
  }
  for (WsClient& guest : guests) EXPECT_EQ(close_code(guest), 1001);
  EXPECT_TRUE(eventually([] { return threads_named("live-") == 0; }));
}

TEST(NetServices, HostingAndJoiningRefuseWhatTheyCantUse) {
  TeamServerClient net;
  engine::HostRequest request = test_host_request();
  request.bind = {engine::BindChoice::Address{"not-an-ip"}};
  auto hosted = net.host(1, request);
  ASSERT_FALSE(hosted.has_value());
  EXPECT_EQ(hosted.error(), "can't listen on not-an-ip: it isn't an IP address");

  auto joined = net.join(1, "no invite at all", "Guest", std::nullopt);
  ASSERT_FALSE(joined.has_value());
  EXPECT_EQ(joined.error(), parse_invite_link("no invite at all").error());
  engine::PublishRequest publish;
  publish.server = "no address";
  auto published = net.publish(1, publish);
  ASSERT_FALSE(published.has_value());
  EXPECT_EQ(published.error(), parse_server_address("no address").error());
  EXPECT_TRUE(net.sessions().empty());
}

}  // namespace
}  // namespace sketvane::collab_net
