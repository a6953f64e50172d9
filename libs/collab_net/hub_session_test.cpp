// Session traffic over real connections: reports, cleaned presences and
// their throttle, the host as a client without a socket, and the hub's
// start and stop.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sys/socket.h>

#include "base/log.hpp"
#include "collab/hub_messages.hpp"
#include "collab/hub_start.hpp"
#include "collab_net/hub_state_p.hpp"
#include "collab_net/hub_test_support.hpp"
#include "doc/tree/tree.hpp"

namespace sketvane::collab_net::testing {
namespace {

using collab::ClientMessage;
using collab::Presence;
using collab::ServerMessage;
using hub_detail::Clock;

ClientMessage presence_message(Presence p) { return ClientMessage{ClientMessage::PresenceUpdate{std::move(p)}}; }

// Gathers events across polls: each take hands over only what arrived since the last one, so
// everything is kept and the predicate runs over the whole collection. The outcome of the wait is
// dropped, so after a time-out the caller gets whatever did arrive. Events taken together with the
// wanted one are returned too, even those behind it.
std::vector<engine::NetEvent> take_until(const Inbox& inbox, std::function<bool(const engine::NetEvent&)> wanted) {
  std::vector<engine::NetEvent> all;
  eventually([&] {
    for (auto& e : inbox.take()) all.push_back(std::move(e));
    return std::any_of(all.begin(), all.end(), wanted);
  });
  return all;
}

TEST(HubSession, AReportIsAnsweredAndTheGuestStays) {
  TestHub hub;
  Joined reporter = join(hub, "Rita");
  Joined other = join(hub, "Otto");
  ASSERT_TRUE(reporter.client.send(ClientMessage{ClientMessage::Report{"spam"}}));
  auto reported = reporter.client.read_until<ServerMessage::Reported>();
  ASSERT_TRUE(reported.has_value());
  EXPECT_EQ(reported->error, "this session is hosted by an app: tell the person hosting it");
  // Still in: the next change reaches it, and the host's inbox gets it too.
  ASSERT_TRUE(other.client.send(set_name_batch(1, 1, "After the report")));
  // The batch came from the other guest, so a Changes read on the reporter's connection shows that
  // this connection is still served after the report.
  auto changes = reporter.client.read_until<ServerMessage::Changes>();
  ASSERT_TRUE(changes.has_value());
  EXPECT_EQ(changes->accepted.author, other.id);
  auto events = take_until(hub.hosted.inbox, [](const engine::NetEvent& e) {
    const auto* m = std::get_if<engine::NetEvent::Message>(&e.value);
    return m && std::holds_alternative<ServerMessage::Changes>(m->message.value);
  });
  EXPECT_FALSE(events.empty());
}

// A refusal from the session's history ends the guest's participation:
// the Refused, then a policy close with the reason, then the end of the
// stream; the others see it leave and go on.
TEST(HubSession, ARefusedGuestIsClosedAfterTheRefusal) {
  TestHub hub;
  Joined twice = join(hub, "Twice");
  Joined other = join(hub, "Other");
  // A second hello on a connection that has already joined is what provokes the refusal; the other
  // guest's connection is left alone.
  ASSERT_TRUE(twice.client.send(hello(hub, "Twice again")));
  auto refused = twice.client.read_until<ServerMessage::Refused>();
  ASSERT_TRUE(refused.has_value());
  EXPECT_EQ(refused->reason, "already joined");
  // Nothing may follow the refusal except the close, so this read must yield no message and leave
  // the close frame recorded in `closed`.
  EXPECT_FALSE(twice.client.read_message().has_value());
  ASSERT_TRUE(twice.client.closed.has_value());
  // A close payload starts with its code in two bytes, high byte first: 0x03F0 is 3 * 256 + 240 =
  // 1008, the websocket code for a policy violation. The reason follows as plain text and equals
  // the reason of the refusal.
  const std::vector<std::uint8_t> close_payload{0x03, 0xF0, 'a', 'l', 'r', 'e', 'a', 'd', 'y',
                                                ' ',  'j',  'o', 'i', 'n', 'e', 'd'};
  EXPECT_EQ(twice.client.closed->payload, close_payload);
  EXPECT_TRUE(twice.client.ends_within(std::chrono::seconds(30)));
  auto left = other.client.read_until<ServerMessage::PeerLeft>();
  ASSERT_TRUE(left.has_value());
  EXPECT_EQ(left->client_id, twice.id);
  // A ping answered after the PeerLeft shows that closing one guest did not end the session for
  // the rest.
  ASSERT_TRUE(other.client.send(ClientMessage{ClientMessage::Ping{}}));
  EXPECT_TRUE(other.client.read_until<ServerMessage::Pong>().has_value());
}

TEST(HubSession, PresencesAreCleanedBeforeTheyTravel) {
  TestHub hub;
  Joined sender = join(hub, "Sid");
  Joined receiver = join(hub, "Rae");
  Presence p;
  // One coordinate that is not finite costs the whole cursor; the finite 4 beside it does not save
  // it.
  p.cursor = Presence::Cursor{1, std::numeric_limits<double>::infinity(), 4};
  // The width is 0 while the height is 10, so a single empty side is enough to lose the viewport.
  p.viewport = Presence::Viewport{1, 0, 0, 0, 10};
  p.selection = std::vector<doc::NodeId>();
  // The ids run from 1 to 12000 in order, which makes the cut visible: a list shortened to its
  // first 10000 entries must end with id 10000.
  for (doc::NodeId i = 0; i < 12000; ++i) p.selection->push_back(i + 1);
  ASSERT_TRUE(sender.client.send(presence_message(p)));
  auto got = receiver.client.read_until<ServerMessage::PresenceOf>();
  ASSERT_TRUE(got.has_value());
  EXPECT_EQ(got->client_id, sender.id);
  EXPECT_FALSE(got->presence.cursor.has_value());
  EXPECT_FALSE(got->presence.viewport.has_value());
  ASSERT_TRUE(got->presence.selection.has_value());
  ASSERT_EQ(got->presence.selection->size(), 10000u);
  EXPECT_EQ(got->presence.selection->back(), 10000u);

  // A finite cursor and a negative-height viewport: the cursor stays.
  const auto table = {std::pair{Presence::Viewport{1, 0, 0, 5, -1}, false},
                      std::pair{Presence::Viewport{1, 0, NAN, 5, 5}, false},
                      std::pair{Presence::Viewport{1, 0, 0, 5, 5}, true}};
  // The cursor is valid in every row, so a viewport that is dropped for its negative height or its
  // NaN must not take the cursor with it.
  for (const auto& [viewport, kept] : table) {
    Presence q;
    q.cursor = Presence::Cursor{1, 2, 3};
    q.viewport = viewport;
    const Presence cleaned = hub_detail::clean_presence(q);
    EXPECT_EQ(cleaned.viewport.has_value(), kept);
    EXPECT_TRUE(cleaned.cursor.has_value());
  }
}

TEST(HubSession, TheThrottleSendsTheNewestPresenceAndANewcomerGetsIt) {
  // The hub's own state with a clock the test sets: presences at 0, 10 and
  // 20 ms; the first goes at once, the third at 33 ms, the second never,
  // and a newcomer at 25 ms is handed the third as the last presence.
  hub_detail::HubState state;
  Clock::time_point now{std::chrono::seconds(100)};
  // The clock reads `now` by reference, so each later assignment to `now` moves the hub's time
  // without any sleeping.
  state.now = [&] { return now; };
  hub_detail::HubSession session;
  session.key = "k";
  session.history = start_hub_history(doc::Document("t"), {});
  collab::ClientMessage::Hello h;
  h.protocol = 2;
  h.name = "A";
  h.client = "1";
  const std::uint32_t a = collab::hub_join(session.history, h, false, 1)->client;
  h.name = "B";
  (void)collab::hub_join(session.history, h, false, 2);
  // The session is moved into the map under its key; from here on it has to be reached through
  // `state.sessions`, as the local object no longer holds its contents.
  state.sessions.emplace("k", std::move(session));
  // The offset counts from the fixed start at 100 s, not from the previous offer, so `offer(20,
  // 20)` means 20 ms after the first presence.
  const auto offer = [&](double x, int ms) {
    now = Clock::time_point{std::chrono::seconds(100)} + std::chrono::milliseconds(ms);
    Presence p;
    p.cursor = Presence::Cursor{1, x, 0};
    hub_detail::hub_presence(state, "k", a, p);
  };
  const auto sent = [&] {
    std::vector<double> xs;
    // The exchange leaves an empty outbox behind, so each call reports only what was queued since
    // the call before. That is why an empty list below means that nothing new was sent.
    for (const auto& item : std::exchange(state.outbox, {})) {
      if (const auto* p = std::get_if<ServerMessage::PresenceOf>(&item.event.message.value)) {
        xs.push_back(p->presence.cursor->x);
      }
    }
    return xs;
  };
  offer(0, 0);
  EXPECT_EQ(sent(), std::vector<double>{0});
  offer(10, 10);
  offer(20, 20);
  EXPECT_EQ(sent(), std::vector<double>{});
  now = Clock::time_point{std::chrono::seconds(100)} + 25ms;
  hub_detail::presence_step(state);
  EXPECT_EQ(sent(), std::vector<double>{});
  // The newest presence is stored at once, although its sending is still held back: at 25 ms the
  // stored x is already 20 while the outbox is empty.
  EXPECT_EQ(state.sessions.at("k").last_presences.at(a).cursor->x, 20);
  now = Clock::time_point{std::chrono::seconds(100)} + 33ms;
  hub_detail::presence_step(state);
  // At 33 ms the held presence goes out. Only 20 appears, because the offer at 20 ms replaced the
  // 10 that was waiting.
  EXPECT_EQ(sent(), std::vector<double>{20});
  now += 100ms;
  // Once sent, a presence is no longer pending: a step 100 ms later must not repeat it.
  hub_detail::presence_step(state);
  EXPECT_EQ(sent(), std::vector<double>{});
}

TEST(HubSession, ANewcomerReceivesTheLastPresencesOverTheWire) {
  TestHub hub;
  Joined first = join(hub, "First");
  Presence p;
  p.cursor = Presence::Cursor{1, 5, 6};
  ASSERT_TRUE(first.client.send(presence_message(p)));
  p.cursor->x = 7;
  ASSERT_TRUE(first.client.send(presence_message(p)));  // held by the throttle
  WsClient newcomer = WsClient::open(hub.port());
  ASSERT_TRUE(newcomer.send(hello(hub, "Late")));
  // Its own PeerJoined, then the presences in ascending client id.
  ASSERT_TRUE(newcomer.read_until<ServerMessage::Welcome>().has_value());
  std::optional<ServerMessage::PresenceOf> got;
  // The two guests use separate connections, so the newcomer may see x = 5 before x = 7. Each
  // attempt reads one presence, for up to 2 s, and the loop goes on until the newest one arrives.
  ASSERT_TRUE(eventually([&] {
    got = newcomer.read_until<ServerMessage::PresenceOf>(2s);
    return got && got->client_id == first.id && got->presence.cursor->x == 7;
  }));
}

TEST(HubSession, TheHostIsAClientWithoutASocket) {
  TestHub hub;
  const Inbox& inbox = hub.hosted.inbox;
  // Its own welcome arrived at the start.
  auto start = inbox.take();
  // Has to stop the test on failure, since `front()` on an empty list is undefined.
  ASSERT_FALSE(start.empty());
  const auto* welcome = std::get_if<engine::NetEvent::Message>(&start.front().value);
  ASSERT_NE(welcome, nullptr);
  EXPECT_TRUE(std::holds_alternative<ServerMessage::Welcome>(welcome->message.value));
  EXPECT_EQ(hub.hosted.record.name, "Hosting Hal");
  EXPECT_EQ(hub.hosted.record.color, "#0D99FF");

  Joined guest = join(hub, "Gus");
  auto joined = take_until(inbox, [](const engine::NetEvent& e) {
    return std::holds_alternative<engine::NetEvent::PeerJoined>(e.value);
  });
  // The host's presence and batch reach the guest; the answers to the host
  // reach its inbox.
  Presence p;
  p.cursor = Presence::Cursor{1, 1, 1};
  hub.hosted.hub->send_host_presence(p);
  auto presence = guest.client.read_until<ServerMessage::PresenceOf>();
  ASSERT_TRUE(presence.has_value());
  EXPECT_EQ(presence->client_id, hub.hosted.record.client_id);
  hub.hosted.hub->send_host_message(set_name_batch(1, 1, "By the host"));
  auto changes = guest.client.read_until<ServerMessage::Changes>();
  ASSERT_TRUE(changes.has_value());
  EXPECT_EQ(changes->accepted.author, hub.hosted.record.client_id);
  take_until(inbox, [](const engine::NetEvent& e) {
    const auto* m = std::get_if<engine::NetEvent::Message>(&e.value);
    return m && std::holds_alternative<ServerMessage::Changes>(m->message.value);
  });
  ASSERT_TRUE(guest.client.send_close());
  auto left = take_until(inbox, [](const engine::NetEvent& e) {
    return std::holds_alternative<engine::NetEvent::PeerLeft>(e.value);
  });
  // `take_until` also returns when its wait runs out, so the wanted event is looked for again
  // here.
  EXPECT_TRUE(std::any_of(left.begin(), left.end(), [](const engine::NetEvent& e) {
    return std::holds_alternative<engine::NetEvent::PeerLeft>(e.value);
  }));
}

TEST(HubSession, DeliveryToTheHostByKind) {
  Inbox inbox;
  const Presence p;
  // The second argument is the host's own client id, 1. Its own joining, a Pong and a Hosting
  // leave no event in the inbox.
  deliver_to_host(inbox, 1, ServerMessage{ServerMessage::PeerJoined{collab::Peer{1, "me", "#0D99FF"}}});
  deliver_to_host(inbox, 1, ServerMessage{ServerMessage::Pong{}});
  deliver_to_host(inbox, 1, ServerMessage{ServerMessage::Hosting{}});
  EXPECT_TRUE(inbox.take().empty());
  deliver_to_host(inbox, 1, ServerMessage{ServerMessage::PeerJoined{collab::Peer{2, "you", "#9747FF"}}});
  deliver_to_host(inbox, 1, ServerMessage{ServerMessage::PresenceOf{2, p}});
  deliver_to_host(inbox, 1, ServerMessage{ServerMessage::SignalFrom{2, collab::Signal{"chat", "hi"}}});
  deliver_to_host(inbox, 1, ServerMessage{ServerMessage::PeerLeft{2}});
  auto events = inbox.take();
  // Four messages about peer 2 went in and three events come out. The assertion also guards the
  // indexing below.
  ASSERT_EQ(events.size(), 3u);  // the presence is forgotten with the leaving peer
  EXPECT_TRUE(std::holds_alternative<engine::NetEvent::PeerJoined>(events[0].value));
  EXPECT_TRUE(std::holds_alternative<engine::NetEvent::Signal>(events[1].value));
  EXPECT_TRUE(std::holds_alternative<engine::NetEvent::PeerLeft>(events[2].value));
}

TEST(HubSession, TheLocalNetworkAddressIsNeverLoopbackOrUnspecified) {
  // What it finds depends on the machine; whatever it is, it is usable.
  if (auto found = local_network_address()) {
    EXPECT_FALSE(found->is_loopback());
    EXPECT_FALSE(found->is_unspecified());
  }
}

TEST(HubSession, TheHistoryStartsAboveTheDocumentsClientNumbers) {
  doc::Document plain("plain");
  EXPECT_EQ(start_hub_history(plain, {}).next_client, 1u);
  doc::Document shared("shared");
  // Called for its effect on the document: the node inserted next gets an id from client 7's
  // range.
  shared.next_free_id(7);
  auto made = doc::insert_new_node(shared, 1, doc::NodeKind::of_type(doc::NodeType::Rectangle), "by 7", 0, 0, 10, 10);
  ASSERT_TRUE(made.has_value());
  // The upper 32 bits of an id carry the client number, so shifting them down gives 7, and the
  // history must start at 8.
  ASSERT_EQ(*made >> 32, 7u);
  const collab::HubDocument history = start_hub_history(shared, {});
  EXPECT_EQ(history.next_client, 8u);
  EXPECT_EQ(history.max_clients, 256u);
  EXPECT_EQ(history.history_max_batches, 10000u);
  EXPECT_EQ(history.history_max_changes, 1000000u);
  EXPECT_EQ(history.history_max_bytes, kUnlimited);
  EXPECT_NE(collab::random_session_number(), collab::random_session_number());

  // A client number that only a mode id carries counts as well: the first
  // guest of this file must not be handed client 5's range.
  doc::Document modes("modes");
  // The number in the mode id is 5 * 4294967296 + 1 = 21474836481, the first id above the base of
  // client 5's range. No node in this document carries that client number, so the expected 6 can
  // come only from the mode.
  const std::string mode = fmt::format("VariableCollectionId:1/mode{}", (std::uint64_t{5} << 32) + 1);
  modes.variables.collections = {
      doc::Collection{.id = "VariableCollectionId:1", .name = "Theme", .modes = {{mode, "Light"}}}};
  EXPECT_EQ(start_hub_history(modes, {}).next_client, 6u);
}

}  // namespace
}  // namespace sketvane::collab_net::testing
