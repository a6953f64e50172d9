// Admission over real loopback connections: invites, first messages, the
// request connections a hub run by the editor turns away or answers, the
// close code and reason of a refusal, colours, names and resuming.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "collab_net/hub_test_support.hpp"

namespace sketvane::collab_net::testing {
namespace {

using collab::ClientMessage;
using collab::ServerMessage;

// The first message is a function of the hub because a valid hello needs that hub's own key and
// token, which exist only once it runs.
struct RefusalCase {
  std::string name;
  std::function<ClientMessage(const TestHub&)> first;
  std::string reason;
};

// Runs every case on a connection of its own against one hub, so a refusal that harmed the session
// would also show in the cases after it and in the join at the end.
TEST(HubAdmission, FirstMessagesAreRefusedWithTheirTexts) {
  TestHub hub;
  // Starts from a valid hello and changes one field, so the expected reason can come from that
  // field only.
  const auto with = [](auto change) {
    return [change](const TestHub& h) {
      ClientMessage m = hello(h);
      change(std::get<ClientMessage::Hello>(m.value));
      return m;
    };
  };
  // The texts are compared whole, so rewording a refusal means changing it here too. The manage
  // hello comes with protocols 2 and 3 to show that the version is judged before the kind of
  // request.
  const std::vector<RefusalCase> cases = {
      {"wrong token", with([](auto& h) { h.token = "nope"; }), "wrong session token"},
      {"token one byte short", with([](auto& h) { h.token.pop_back(); }), "wrong session token"},
      {"another file", with([](auto& h) { h.file = "0123456789abcdef"; }),
       "this invite is for another file or an earlier session"},
      {"protocol 3", with([](auto& h) { h.protocol = 3; }), "protocol 3 isn't supported (this server speaks 2)"},
      {"batch first", [](const TestHub&) { return set_name_batch(1, 1, "x"); }, "say hello first"},
      {"ping first", [](const TestHub&) { return ClientMessage{ClientMessage::Ping{}}; }, "say hello first"},
      {"manage hello",
       [](const TestHub&) { return ClientMessage{ClientMessage::ManageHello{2, "key", "1"}}; },
       "this session is hosted by an app: it has no files to manage"},
      {"manage hello protocol 3",
       [](const TestHub&) { return ClientMessage{ClientMessage::ManageHello{3, "key", "1"}}; },
       "protocol 3 isn't supported (this server speaks 2)"},
      {"publish hello",
       [](const TestHub&) { return ClientMessage{ClientMessage::PublishHello{2, "1", "", ""}}; },
       "this session is hosted by an app: it doesn't keep files for anyone"},
      {"resolve code",
       [](const TestHub&) { return ClientMessage{ClientMessage::ResolveCode{2, "1", "ABCDEFGHJ"}}; },
       "this session is hosted by an app: join it with its own code or invite link"},
      {"plugins hello with a key",
       [](const TestHub&) { return ClientMessage{ClientMessage::PluginsHello{2, "secret", "1"}}; },
       "this session is hosted by an app: it has no files to manage"},
      {"library hello, wrong token",
       [](const TestHub& h) { return ClientMessage{ClientMessage::LibraryHello{2, h.key(), "no", "1"}}; },
       "wrong session token"},
  };
  for (const RefusalCase& c : cases) {
    SCOPED_TRACE(c.name);
    WsClient client = WsClient::open(hub.port());
    ASSERT_TRUE(client.ok());
    ASSERT_TRUE(client.send(c.first(hub)));
    auto refused = client.read_until<ServerMessage::Refused>();
    ASSERT_TRUE(refused.has_value());
    EXPECT_EQ(refused->reason, c.reason);
    // Nothing may follow the refusal but the close, and this read is what runs into it before the
    // close is examined.
    EXPECT_FALSE(client.read_message().has_value());
    ASSERT_TRUE(client.closed.has_value());
    // 1008 is the websocket code for a policy violation. The close repeats the reason, so a client
    // that reads only the close still learns it.
    EXPECT_EQ(client.closed->close_code(), 1008);
    EXPECT_EQ(client.closed->close_reason(), c.reason);
  }
  // None of them disturbed the session.
  Joined guest = join(hub, "Ann");
  // Joining with a valid hello after all the refusals shows that the hub still admits guests.
  EXPECT_NE(guest.id, 0u);
}

// Takes each kind of request connection through its whole life: ready, a failed request that
// leaves it open, and a message of the wrong kind that ends it. The steps share one connection, so
// each also proves that the one before didn't close it.
TEST(HubAdmission, RequestConnectionsGetTheirReadyAndFailedAnswers) {
  TestHub hub;
  WsClient library = WsClient::open(hub.port());
  ASSERT_TRUE(library.send(ClientMessage{ClientMessage::LibraryHello{2, hub.key(), hub.token(), "1"}}));
  auto ready = library.read_until<ServerMessage::Library>();
  ASSERT_TRUE(ready.has_value());
  EXPECT_EQ(ready->answer, collab::LibraryAnswer{collab::LibraryAnswer::Ready{collab::Access::Edit}});
  // The same ping that is refused as a first message gets a pong once the connection has been
  // admitted.
  ASSERT_TRUE(library.send(ClientMessage{ClientMessage::Ping{}}));
  EXPECT_TRUE(library.read_until<ServerMessage::Pong>().has_value());
  ASSERT_TRUE(library.send(ClientMessage{ClientMessage::Library{collab::LibraryRequest{
      collab::LibraryRequest::Usage{}}}}));
  auto failed = library.read_until<ServerMessage::Library>();
  ASSERT_TRUE(failed.has_value());
  EXPECT_EQ(failed->answer, collab::LibraryAnswer{collab::LibraryAnswer::Failed{
                                "this session is hosted by an app: team libraries live on a sketvane-server"}});
  // Anything else ends the connection.
  ASSERT_TRUE(library.send(ClientMessage{ClientMessage::SignalMessage{collab::Signal{"chat", "hi"}}}));
  auto refused = library.read_until<ServerMessage::Refused>();
  ASSERT_TRUE(refused.has_value());
  EXPECT_EQ(refused->reason, "only library requests are spoken on this connection");

  WsClient plugins = WsClient::open(hub.port());
  // The empty key is what lets this hello through; the refusal cases send one with a key and are
  // turned away.
  ASSERT_TRUE(plugins.send(ClientMessage{ClientMessage::PluginsHello{2, "", "1"}}));
  auto plugins_ready = plugins.read_until<ServerMessage::Plugins>();
  ASSERT_TRUE(plugins_ready.has_value());
  EXPECT_EQ(plugins_ready->answer, collab::PluginAnswer{collab::PluginAnswer::Ready{false}});
  ASSERT_TRUE(plugins.send(ClientMessage{ClientMessage::Plugins{collab::PluginRequest{
      collab::PluginRequest::List{"icons"}}}}));
  auto plugins_failed = plugins.read_until<ServerMessage::Plugins>();
  ASSERT_TRUE(plugins_failed.has_value());
  EXPECT_EQ(plugins_failed->answer, collab::PluginAnswer{collab::PluginAnswer::Failed{
                                        "this session is hosted by an app: plugin directories live on a "
                                        "sketvane-server"}});
  // A batch belongs to a session's members, and this connection has no client id to make it under.
  ASSERT_TRUE(plugins.send(set_name_batch(1, 1, "x")));
  auto plugins_refused = plugins.read_until<ServerMessage::Refused>();
  ASSERT_TRUE(plugins_refused.has_value());
  EXPECT_EQ(plugins_refused->reason, "only plugin directory requests are spoken on this connection");
}

// The word "hello" in a text frame is no greeting: the reason given is about the kind of frame,
// not "say hello first".
TEST(HubAdmission, ATextMessageFirstIsRefused) {
  TestHub hub;
  WsClient client = WsClient::open(hub.port());
  ASSERT_TRUE(client.send_text("hello"));
  auto refused = client.read_until<ServerMessage::Refused>();
  ASSERT_TRUE(refused.has_value());
  EXPECT_EQ(refused->reason, "only binary messages are spoken here");
}

// The host already holds the first colour, so the guests start at the second and the seventh takes
// the last. The eighth joins 8 peers and gets index 8 % 8 = 0, the ninth joins 9 and gets index 1.
TEST(HubAdmission, ColoursFollowThePaletteAndNamesAreNumberedOnce) {
  TestHub hub;
  // Keeps the guests' connections open for the whole test; a guest that left early would free its
  // colour and shift those expected after it.
  std::vector<Joined> guests;
  const std::vector<std::string> expected = {"#9747FF", "#14AE5C", "#F24822", "#D9730D", "#E83E8C",
                                             "#00A3A3", "#665CE0", "#0D99FF", "#9747FF"};
  for (std::size_t i = 0; i < expected.size(); ++i) {
    // Three spaces are trimmed to nothing, so these guests count as nameless and are numbered from
    // 1.
    guests.push_back(join(hub, "   "));
    EXPECT_EQ(guests.back().color, expected[i]) << i;
    EXPECT_EQ(guests.back().name, "Guest " + std::to_string(i + 1));
  }
  // The guest holding "#14AE5C" leaves; its colour is free again, and
  // the next nameless guest still gets a new number.
  ASSERT_TRUE(guests[1].client.send_close());
  // Waits until another guest has been told of the leaving. Without this the next join could reach
  // the hub while the colour was still taken.
  ASSERT_TRUE(guests[0].client.read_until<ServerMessage::PeerLeft>().has_value());
  Joined next = join(hub, "");
  EXPECT_EQ(next.color, "#14AE5C");
  // Nine numbers have been given out, and the one who left doesn't give its number back.
  EXPECT_EQ(next.name, "Guest 10");

  // The 74 characters are trimmed to 70 letters and then cut to 64; cutting first would have left
  // only 62 letters.
  Joined named = join(hub, "  " + std::string(70, 'a') + "  ");
  EXPECT_EQ(named.name, std::string(64, 'a'));
}

// The watcher stands for the rest of the session: a member who resumes on a second connection
// while the first is still open must not seem to leave.
TEST(HubAdmission, AResumingMemberTakesOverWithoutAPeerLeft) {
  TestHub hub;
  Joined watcher = join(hub, "Watcher");
  WsClient first = WsClient::open(hub.port());
  ASSERT_TRUE(first.send(hello(hub, "Mover")));
  auto welcome = first.read_until<ServerMessage::Welcome>();
  ASSERT_TRUE(welcome.has_value());
  // Makes sure that the watcher knows the mover before the takeover, so that a PeerLeft about it
  // would have reached the watcher as well.
  ASSERT_TRUE(watcher.client.read_until<ServerMessage::PeerJoined>().has_value());

  WsClient second = WsClient::open(hub.port());
  ClientMessage again = hello(hub, "Mover");
  // The record repeats what the first welcome said, which is how the hub recognises the same
  // member on a new connection.
  std::get<ClientMessage::Hello>(again.value).resume =
      collab::ResumeRecord{welcome->session, welcome->client_id, welcome->seq};
  ASSERT_TRUE(second.send(again));
  auto resumed = second.read_until<ServerMessage::Welcome>();
  ASSERT_TRUE(resumed.has_value());
  // The same id shows that the member was resumed and not added a second time.
  EXPECT_EQ(resumed->client_id, welcome->client_id);
  // The first connection is shut down without a message.
  EXPECT_TRUE(first.ends_within(10s));

  // The watcher sees the resumed join's answer, then the next change, and
  // no PeerLeft for the mover in between.
  ASSERT_TRUE(second.send(set_name_batch(1, 1, "Renamed")));
  // Messages reach the watcher in order, so once this change is there, a PeerLeft caused by the
  // takeover would already be among those seen.
  auto changes = watcher.client.read_until<ServerMessage::Changes>();
  ASSERT_TRUE(changes.has_value());
  for (const ServerMessage& m : watcher.client.seen) {
    EXPECT_FALSE(std::holds_alternative<ServerMessage::PeerLeft>(m.value));
  }
}

// Nobody but the host holds the host's client id: a guest whose resume
// record names it joins as a member of its own, and the host's changes
// still reach the others after that guest has left.
TEST(HubAdmission, AResumeRecordNamingTheHostJoinsAsANewMember) {
  TestHub hub;
  const std::uint32_t host = hub.hosted.record.client_id;
  Joined watcher = join(hub, "Watcher");
  // The probe joins only to learn the session number and a current sequence number. The claim
  // below is then right in everything but the client id.
  WsClient probe = WsClient::open(hub.port());
  ASSERT_TRUE(probe.send(hello(hub, "Probe")));
  auto seen = probe.read_until<ServerMessage::Welcome>();
  ASSERT_TRUE(seen.has_value());

  WsClient claimer = WsClient::open(hub.port());
  ClientMessage claim = hello(hub, "Claimer");
  std::get<ClientMessage::Hello>(claim.value).resume = collab::ResumeRecord{seen->session, host, seen->seq};
  ASSERT_TRUE(claimer.send(claim));
  auto welcome = claimer.read_until<ServerMessage::Welcome>();
  ASSERT_TRUE(welcome.has_value());
  // The hub drops the record and not the guest: the claimer is welcomed under an id of its own.
  EXPECT_NE(welcome->client_id, host);
  // With its resume record gone the claimer is a newcomer, so it gets a whole snapshot.
  EXPECT_TRUE(std::holds_alternative<collab::CatchUp::Snapshot>(welcome->catch_up.value));
  // The claimer leaves before the host speaks, because its leaving is what would take the host out
  // of the session if the two shared an id.
  ASSERT_TRUE(claimer.send_close());
  EXPECT_TRUE(claimer.ends_within(10s));

  // Goes through the hub's queue under the host's own id, and is delivered only while that id is
  // still a member.
  hub.hosted.hub->send_host_message(set_name_batch(1, 1, "Still the host's"));
  auto changes = watcher.client.read_until<ServerMessage::Changes>();
  ASSERT_TRUE(changes.has_value());
  EXPECT_EQ(changes->accepted.author, host);
  // Looks through all that the watcher has received: the host must neither have left nor have
  // joined again under another's name.
  for (const ServerMessage& m : watcher.client.seen) {
    if (const auto* left = std::get_if<ServerMessage::PeerLeft>(&m.value)) {
      EXPECT_NE(left->client_id, host);
    }
    if (const auto* joined = std::get_if<ServerMessage::PeerJoined>(&m.value)) {
      EXPECT_NE(joined->peer.client_id, host) << joined->peer.name;
    }
  }
}

}  // namespace
}  // namespace sketvane::collab_net::testing
