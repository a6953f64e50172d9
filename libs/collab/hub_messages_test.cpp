/*
 * Drives the hub's join, message, leave and signal operations on an in-memory HubDocument,
 * checking both the returned events and the state left in the hub. Tests that need a hub start
 * from small_hub(), admit clients under hand-picked connection numbers and then feed messages to
 * hub_handle_message. Within a test, later steps build on the ids, sequence or spotlight owner
 * left by earlier ones, so their order matters. Where a single event is expected, only<T>() checks
 * the count, target, client and message kind together and gives null on any mismatch.
 */
#include "collab/hub_messages.hpp"

#include <gtest/gtest.h>

#include <string>

#include "collab/hub_test_support_p.hpp"

namespace sketvane::collab {
namespace {

using namespace testing;

// The welcome has to be the first event: at() and std::get throw otherwise, which fails the test.
// The reference points into `r`, so `r` must outlive it.
const ServerMessage::Welcome& welcome_of(const JoinResult& r) {
  return std::get<ServerMessage::Welcome>(r.events.at(0).message.value);
}

TEST(HubJoin, Refusals) {
  struct Case {
    const char* what;
    // The lambdas capture nothing and so convert to a plain function pointer; a case may alter the
    // hub, the hello or both.
    void (*tweak)(HubDocument&, ClientMessage::Hello&);
    const char* reason;
  };
  const Case cases[] = {
      {"protocol 3", [](HubDocument&, ClientMessage::Hello& h) { h.protocol = 3; },
       "protocol 3 isn't supported (this server speaks 2)"},
      {"token prefix", [](HubDocument&, ClientMessage::Hello& h) { h.token = "secre"; }, "wrong session token"},
      {"token longer", [](HubDocument&, ClientMessage::Hello& h) { h.token = "secret!"; }, "wrong session token"},
      {"empty token", [](HubDocument&, ClientMessage::Hello& h) { h.token.clear(); }, "wrong session token"},
      {"room full", [](HubDocument& hub, ClientMessage::Hello&) { hub.max_clients = 1; }, "the session is full"},
      {"colour of max+1 two-byte chars",
       [](HubDocument& hub, ClientMessage::Hello& h) {
         // The default name "Ann" has three characters and fits, so the refusal comes from the
         // colour: five characters in ten bytes against a limit of four.
         hub.max_name_chars = 4;
         h.color = "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9";
       },
       "name or colour too long"},
      {"name too long", [](HubDocument& hub, ClientMessage::Hello& h) {
         hub.max_name_chars = 4;
         // The default colour "#ff0000" has seven characters and would be refused by itself under
         // this limit; emptying it leaves the five-character name as the cause.
         h.color = "";
         h.name = "Annie";
       },
       "name or colour too long"},
      {"no ids left", [](HubDocument& hub, ClientMessage::Hello&) { hub.next_client = 0xFFFFFFFFu; },
       "no client ids left in this session"},
  };
  for (const auto& c : cases) {
    HubDocument hub = small_hub();
    // One client is already in the room, so that max_clients = 1 means full and the comparisons
    // below have a peer and a known client to look at.
    join(hub, hello("first"), false, 1);
    ClientMessage::Hello h = hello();
    c.tweak(hub, h);
    // Copied after the tweak, so that what the tweak changed, such as next_client, isn't taken for
    // a change made by hub_join.
    const auto peers = hub.peers;
    const auto clients = hub.clients;
    const auto next = hub.next_client;
    auto r = hub_join(hub, h, false, 2);
    ASSERT_FALSE(r.has_value()) << c.what;
    EXPECT_EQ(r.error(), c.reason) << c.what;
    EXPECT_EQ(hub.peers, peers) << c.what;
    EXPECT_EQ(hub.clients, clients) << c.what;
    EXPECT_EQ(hub.next_client, next) << c.what;
  }
}

// The limit is inclusive: exactly four characters pass here, while five are refused in the test
// above.
TEST(HubJoin, NameLimitCountsCharactersNotBytes) {
  HubDocument hub = small_hub();
  hub.max_name_chars = 4;
  ClientMessage::Hello h = hello("Ann");
  h.color = "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9";  // four characters, eight bytes
  EXPECT_TRUE(hub_join(hub, h, false, 1).has_value());
}

TEST(HubJoin, NewClientGetsWelcomeSnapshotAndSignals) {
  HubDocument hub = small_hub();
  // "1.0" lacks the word "signals", so this client stays out of signal_clients, unlike the second
  // one with its default features.
  const std::uint32_t first = join(hub, hello("first", "1.0"), false, 1);
  auto r = hub_join(hub, hello("second"), true, 2);
  ASSERT_TRUE(r);
  EXPECT_EQ(first, 1u);
  EXPECT_EQ(r->client, 2u);
  EXPECT_EQ(hub.next_client, 3u);
  ASSERT_EQ(r->events.size(), 3u);
  const auto& w = welcome_of(*r);
  EXPECT_EQ(r->events[0].target, HubTarget::ToClient);
  EXPECT_EQ(w.session, 77u);
  EXPECT_EQ(w.client_id, 2u);
  EXPECT_EQ(w.access, Access::View);
  // The welcome lists the peers already in the room, without the joiner itself.
  EXPECT_EQ(w.peers, (std::vector<Peer>{{1, "first", "#ff0000"}}));
  const auto* snapshot = std::get_if<CatchUp::Snapshot>(&w.catch_up.value);
  ASSERT_NE(snapshot, nullptr);
  // The page (1) must be created before the rectangle (2) it holds. The size has only a lower
  // bound because further ops may follow the two.
  ASSERT_GE(snapshot->ops.size(), 2u);
  EXPECT_EQ(std::get<RecordOp::Create>(snapshot->ops[0].value).id, 1u);
  EXPECT_EQ(std::get<RecordOp::Create>(snapshot->ops[1].value).id, 2u);
  EXPECT_EQ(r->events[1].target, HubTarget::ToOthers);
  EXPECT_EQ(std::get<ServerMessage::PeerJoined>(r->events[1].message.value).peer, (Peer{2, "second", "#ff0000"}));
  // The ready signal comes last and bears the joiner's own id as its sender.
  EXPECT_EQ(std::get<ServerMessage::SignalFrom>(r->events[2].message.value),
            (ServerMessage::SignalFrom{2, Signal{"ready", ""}}));
  EXPECT_TRUE(hub.view_only.contains(2));
  EXPECT_TRUE(hub.signal_clients.contains(2));
  EXPECT_FALSE(hub.signal_clients.contains(1));
  EXPECT_EQ(*hub.journal, (std::vector<JournalEntry>{{JournalEntry::Joined{1}}, {JournalEntry::Joined{2}}}));
}

// The first connection never left, so the only place is still taken by the client that returns. A
// rejoin takes over its own place, while a new client finds the room full.
TEST(HubJoin, RoomFullAdmitsARejoinWhoseOldConnectionIsListed) {
  HubDocument hub = small_hub();
  hub.max_clients = 1;
  const std::uint32_t id = join(hub, hello(), false, 1);
  auto again = hub_join(hub, rejoin_hello(id, 0), false, 2);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->client, id);
  EXPECT_EQ(hub_join(hub, hello("new"), false, 3).error(), "the session is full");
}

TEST(HubJoin, CatchUpBoundaries) {
  // History holds seq 4..6 (older entries trimmed); the earliest servable
  // sequence is 3.
  HubDocument hub = small_hub();
  const std::uint32_t id = join(hub, hello(), false, 1);
  hub_leave(hub, id, 1);
  hub.seq = 6;
  for (std::uint64_t s = 4; s <= 6; ++s) hub.history.push_back(Accepted{s, id, s, {}});

  // Rejoins at the given sequence and returns the sequences of the delta's batches; 999, which no
  // batch here uses, stands for a snapshot. This keeps an empty delta distinct from a snapshot.
  const auto delta_seqs = [&](std::uint64_t rejoin_seq) -> std::vector<std::uint64_t> {
    auto r = hub_join(hub, rejoin_hello(id, rejoin_seq), false, 9);
    EXPECT_TRUE(r);
    if (!r) return {};
    // Must name the connection the rejoin used, or the leave is ignored and the client is still in
    // the room at the next call.
    hub_leave(hub, id, 9);
    const auto* delta = std::get_if<CatchUp::Delta>(&welcome_of(*r).catch_up.value);
    if (delta == nullptr) return {999};
    std::vector<std::uint64_t> seqs;
    for (const auto& a : delta->batches) seqs.push_back(a.seq);
    return seqs;
  };
  EXPECT_EQ(delta_seqs(6), (std::vector<std::uint64_t>{}));
  EXPECT_EQ(delta_seqs(5), (std::vector<std::uint64_t>{6}));
  // A client at 3 next needs 4, the oldest entry kept. One at 2 would need 3, which is gone, so it
  // gets a snapshot.
  EXPECT_EQ(delta_seqs(3), (std::vector<std::uint64_t>{4, 5, 6}));
  EXPECT_EQ(delta_seqs(2), (std::vector<std::uint64_t>{999}));  // snapshot
  EXPECT_EQ(delta_seqs(7), (std::vector<std::uint64_t>{999}));  // ahead of the hub

  // Empty history: only the hub's own seq is a delta.
  hub.history.clear();
  // Without history a client at 6 still lacks nothing and gets an empty delta; one at 5 lacks
  // batch 6, which can't be served.
  EXPECT_EQ(delta_seqs(6), (std::vector<std::uint64_t>{}));
  EXPECT_EQ(delta_seqs(5), (std::vector<std::uint64_t>{999}));
  EXPECT_EQ(hub.next_client, 2u);  // every rejoin kept its id
}

TEST(HubJoin, RejoinOfAnotherSessionOrUnknownIdIsANewClient) {
  HubDocument hub = small_hub();
  const std::uint32_t id = join(hub, hello(), false, 1);
  hub_leave(hub, id, 1);
  // Client 1 is known, but session 78 isn't the hub's 77, so the resume is disregarded and the
  // next free id, 2, is given.
  EXPECT_EQ(join(hub, rejoin_hello(id, 0, 78), false, 2), 2u);
  EXPECT_EQ(join(hub, rejoin_hello(40, 0), false, 3), 3u);
}

TEST(HubJoin, RejoinKeepsProcessedAndDropsOldPresence) {
  HubDocument hub = small_hub();
  const std::uint32_t id = join(hub, hello(), true, 1);
  hub_handle_message(hub, id, ClientMessage{ClientMessage::PresenceUpdate{Presence{.cursor = Presence::Cursor{1, 2, 3}}}});
  // The client joined as view-only, so batch 5 is refused and its number lands in the refused list
  // that the next welcome reports.
  hub_handle_message(hub, id, batch(5, {set_name(2, "x")}));
  auto r = hub_join(hub, rejoin_hello(id, 0), false, 2);
  ASSERT_TRUE(r);
  EXPECT_EQ(welcome_of(*r).processed, (Processed{5, {5}}));
  EXPECT_FALSE(hub.presence.contains(id));
  EXPECT_FALSE(hub.view_only.contains(id));  // joined through an edit link this time
}

// The hub already knows the maximum of 65536 clients when one more joins, so one must go. Client 1
// is the lowest but counts as connected through its entry in `peers`, which makes 2 the one
// dropped.
TEST(HubJoin, PruningDropsTheLowestDisconnectedClient) {
  HubDocument hub = small_hub();
  for (std::uint32_t i = 1; i <= kMaxKnownClients; ++i) hub.clients[i] = Processed{};
  hub.next_client = kMaxKnownClients + 1;
  hub.peers[1] = Peer{1, "a", ""};
  join(hub, hello(), false, 1);
  EXPECT_EQ(hub.clients.size(), kMaxKnownClients);
  EXPECT_TRUE(hub.clients.contains(1));
  EXPECT_FALSE(hub.clients.contains(2));
}

// A client that rejoined on a new connection belongs to it: the end of the
// old connection, arriving later, leaves it in the room.
TEST(HubLeave, EndOfAnOldConnectionDoesNotRemoveARejoinedClient) {
  HubDocument hub = small_hub();
  const std::uint32_t other = join(hub, hello("other"), false, 10);
  const std::uint32_t id = join(hub, hello(), false, 1);
  ASSERT_TRUE(hub_join(hub, rejoin_hello(id, 0), false, 2));
  // Sent after the rejoin, which drops the old presence; otherwise there would be none for the
  // late leave to spare.
  hub_handle_message(hub, id, ClientMessage{ClientMessage::PresenceUpdate{Presence{.cursor = Presence::Cursor{1, 2, 3}}}});

  EXPECT_TRUE(hub_leave(hub, id, 1).empty());
  EXPECT_TRUE(hub.peers.contains(id));
  EXPECT_TRUE(hub.presence.contains(id));
  EXPECT_TRUE(hub.signal_clients.contains(id));
  // A Pong proves that the client still counts as joined; otherwise the answer would be the
  // refusal "say hello first".
  EXPECT_NE(only<ServerMessage::Pong>(hub_handle_message(hub, id, ClientMessage{ClientMessage::Ping{}}),
                                      HubTarget::ToClient, id),
            nullptr);

  const auto left = hub_leave(hub, id, 2);
  const auto* msg = only<ServerMessage::PeerLeft>(left, HubTarget::ToOthers, id);
  ASSERT_NE(msg, nullptr);
  EXPECT_EQ(msg->client_id, id);
  EXPECT_FALSE(hub.peers.contains(id));
  // The client's record outlives its connection, so that a later rejoin can find its id and
  // processed batches.
  EXPECT_TRUE(hub.clients.contains(id));
  EXPECT_TRUE(hub.peers.contains(other));
  EXPECT_TRUE(hub_leave(hub, id, 2).empty());
}

// A joined guest's connection carries no team-server request: each kind is
// refused with the same reason, to the sender alone, and the session's
// sequence, peers and presences stay as they were.
TEST(HubMessages, RequestKindsOnAJoinedConnectionAreRefusedAndChangeNothing) {
  HubDocument hub = small_hub();
  const std::uint32_t id = join(hub, hello(), false, 1);
  const std::uint64_t seq = hub.seq;
  const std::size_t peers = hub.peers.size();
  const ClientMessage requests[] = {
      ClientMessage{ClientMessage::ManageHello{2, "key", "0.6.3"}},
      ClientMessage{ClientMessage::Admin{{AdminRequest::RemoveFile{"f"}}}},
      ClientMessage{ClientMessage::LibraryHello{2, "f", "t", "0.6.3"}},
      ClientMessage{ClientMessage::Library{{LibraryRequest::Publish{{1, 2}}}}},
      ClientMessage{ClientMessage::PluginsHello{2, "", "0.6.3"}},
      ClientMessage{ClientMessage::Plugins{{PluginRequest::Unpublish{"p", std::nullopt}}}},
      ClientMessage{ClientMessage::PublishHello{2, "0.6.3", "", ""}},
      ClientMessage{ClientMessage::ResolveCode{2, "0.6.3", "ABCD-EFGH"}},
  };
  for (const ClientMessage& m : requests) {
    const std::vector<HubEvent> events = hub_handle_message(hub, id, m);
    ASSERT_EQ(events.size(), 1u) << m.value.index();
    const auto* r = only<ServerMessage::Refused>(events, HubTarget::ToClient, id);
    ASSERT_NE(r, nullptr) << m.value.index();
    EXPECT_EQ(r->reason, "managing files and libraries needs a connection of its own");
    EXPECT_EQ(hub.seq, seq);
    EXPECT_EQ(hub.peers.size(), peers);
    EXPECT_FALSE(hub.presence.contains(id));
  }
}

TEST(HubMessages, PlainMessages) {
  HubDocument hub = small_hub();
  const std::uint32_t id = join(hub, hello(), false, 1);
  const auto refused = [&](std::uint32_t client, ClientMessage m) -> std::string {
    const auto events = hub_handle_message(hub, client, m);
    const auto* r = only<ServerMessage::Refused>(events, HubTarget::ToClient, client);
    return r ? r->reason : "<none>";
  };
  EXPECT_EQ(refused(9, ClientMessage{ClientMessage::Ping{}}), "say hello first");
  EXPECT_EQ(refused(id, ClientMessage{hello()}), "already joined");
  EXPECT_EQ(refused(id, ClientMessage{ClientMessage::PublishHello{2, "0.6.3", "", ""}}),
            "managing files and libraries needs a connection of its own");

  hub.seq = 4;
  EXPECT_TRUE(hub_handle_message(hub, id, ClientMessage{ClientMessage::Ack{9}}).empty());
  // An acknowledgement beyond the hub's sequence is capped: 9 becomes 4.
  EXPECT_EQ(hub.seen.at(id), 4u);
  hub_handle_message(hub, id, ClientMessage{ClientMessage::Ack{2}});
  // The latest acknowledgement replaces the earlier one even when it is lower, so `seen` may go
  // back from 4 to 2.
  EXPECT_EQ(hub.seen.at(id), 2u);

  const Presence p{.selection = std::vector<NodeId>{4, 5}};
  const auto events = hub_handle_message(hub, id, ClientMessage{ClientMessage::PresenceUpdate{p}});
  // The event is returned even though nobody else is in the room; working out who receives
  // ToOthers is left to the caller.
  const auto* relayed = only<ServerMessage::PresenceOf>(events, HubTarget::ToOthers, id);
  ASSERT_NE(relayed, nullptr);
  EXPECT_EQ(*relayed, (ServerMessage::PresenceOf{id, p}));
  EXPECT_EQ(hub.presence.at(id), p);
}

TEST(HubMessages, ViewOnlyBatchIsRefusedWithFixesAndNoted) {
  HubDocument hub = small_hub();
  const std::uint32_t id = join(hub, hello(), true, 1);
  const auto events = hub_handle_message(hub, id, batch(3, {set_name(2, "mine")}));
  const auto* reject = only<ServerMessage::Reject>(events, HubTarget::ToClient, id);
  ASSERT_NE(reject, nullptr);
  EXPECT_EQ(reject->batch_id, 3u);
  EXPECT_EQ(reject->reason, "you can only view this file (your link is view-only)");
  // The fixes restore the hub's values for what the batch touched: the rectangle has an empty name
  // here, so the sender is told to set it back to that.
  EXPECT_EQ(ops_text(reject->fixes), (std::vector<std::string>{"set 2 name \"\""}));
  EXPECT_EQ(hub.clients.at(id), (Processed{3, {3}}));
  EXPECT_EQ(hub.seq, 0u);
  EXPECT_EQ(hub.journal->back(), (JournalEntry{JournalEntry::Refused{3, id}}));
  // A resend after a reconnection is ignored without an answer.
  EXPECT_TRUE(hub_handle_message(hub, id, batch(3, {set_name(2, "mine")})).empty());
  EXPECT_EQ(hub.clients.at(id).refused.size(), 1u);
}

TEST(HubMessages, RefusedIdsKeepTheLast1024) {
  HubDocument hub = small_hub();
  const std::uint32_t id = join(hub, hello(), true, 1);
  // Empty batches are enough, since a view-only client's batch is refused and noted whatever it
  // holds. Three more than the limit are sent, so 1, 2 and 3 fall off the front.
  for (std::uint64_t b = 1; b <= kMaxRefusedIds + 3; ++b) hub_handle_message(hub, id, batch(b, {}));
  const auto& refused = hub.clients.at(id).refused;
  ASSERT_EQ(refused.size(), kMaxRefusedIds);
  EXPECT_EQ(refused.front(), 4u);
  EXPECT_EQ(refused.back(), kMaxRefusedIds + 3);
}

TEST(HubSignals, Sanitize) {
  std::string chat;
  // The tab and newline sit inside the first 100 characters and away from the ends, so neither the
  // cut nor the trimming hides that each became one space.
  for (int i = 0; i < 150; ++i) chat += (i == 10 ? '\t' : i == 20 ? '\n' : 'a');
  const auto cleaned = sanitize_signal(Signal{"chat", chat});
  ASSERT_TRUE(cleaned);
  EXPECT_EQ(cleaned->text.size(), 100u);
  EXPECT_EQ(cleaned->text[10], ' ');
  EXPECT_EQ(cleaned->text[20], ' ');

  struct Case {
    Signal in;
    // None means that the signal is rejected; an empty string means that it is accepted with no
    // text left.
    std::optional<std::string> text;
  };
  // The byte limit applies to the raw input, before trimming and cutting: 4 for "chat" plus 1021
  // makes 1025 and is rejected, though the text would be cut to 100 anyway. With 1020 spaces the
  // sum is exactly 1024, which passes and trims to nothing.
  const Case cases[] = {
      {{"chat", "  hi \x7f"}, "hi"},
      {{"chat", "\xC2\x85x\xC2\x9F"}, "x"},  // C1 controls become spaces, then trimmed
      {{"chat", "\xC3\xA9\xC3\xA9"}, "\xC3\xA9\xC3\xA9"},
      {{"chat", ""}, ""},
      {{"chat", std::string(1021, 'a')}, std::nullopt},  // kind + text over 1,024 bytes
      {{"chat", std::string(1020, ' ')}, ""},
      {{"ready", ""}, ""},
      {{"ready", "x"}, std::nullopt},
      {{"spotlight", "on"}, "on"},
      {{"spotlight", ""}, ""},
      {{"spotlight", "off"}, std::nullopt},
      {{"wave", ""}, std::nullopt},
  };
  for (const auto& c : cases) {
    const auto out = sanitize_signal(c.in);
    EXPECT_EQ(out.has_value(), c.text.has_value()) << c.in.kind << " " << c.in.text.size();
    if (out && c.text) {
      EXPECT_EQ(out->text, *c.text) << c.in.kind;
    }
  }
  EXPECT_EQ(spotlight_signal(true), (Signal{"spotlight", "on"}));
  EXPECT_EQ(spotlight_signal(false), (Signal{"spotlight", ""}));
}

// "signalsx" and "xsignals" contain the word without being it, so a plain substring search would
// fail here.
TEST(HubSignals, HasFeature) {
  EXPECT_TRUE(has_feature("1.0 signals hosting", "signals"));
  EXPECT_TRUE(has_feature("1.0\xE3\x80\x80signals", "signals"));  // ideographic space
  EXPECT_TRUE(has_feature("\tsignals\n", "signals"));
  EXPECT_FALSE(has_feature("1.0 signalsx hosting", "signals"));
  EXPECT_FALSE(has_feature("xsignals", "signals"));
  EXPECT_FALSE(has_feature("", "signals"));
}

TEST(HubSignals, RelayAndSpotlight) {
  HubDocument hub = small_hub();
  const std::uint32_t plain = join(hub, hello("plain", "1.0"), false, 1);
  const std::uint32_t a = join(hub, hello("a"), false, 2);
  const std::uint32_t b = join(hub, hello("b"), true, 3);

  // A client that did not ask for signals may still send them.
  auto events = hub_handle_message(hub, plain, ClientMessage{ClientMessage::SignalMessage{{"chat", " hi\n"}}});
  // A signal becomes one ToClient event for each other client in signal_clients, in ascending id
  // order. ToOthers wouldn't do, as it would also reach clients that didn't ask for signals.
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0], (HubEvent{HubTarget::ToClient, a, {ServerMessage::SignalFrom{plain, {"chat", "hi"}}}}));
  EXPECT_EQ(events[1].client, b);

  // An invalid signal is dropped without a refusal. A "ready" from a client passes sanitize_signal
  // but isn't relayed either.
  EXPECT_TRUE(hub_handle_message(hub, a, ClientMessage{ClientMessage::SignalMessage{{"spotlight", "off"}}}).empty());
  EXPECT_TRUE(hub_handle_message(hub, a, ClientMessage{ClientMessage::SignalMessage{ready_signal()}}).empty());

  // The view-only client may spotlight.
  events = hub_handle_message(hub, b, ClientMessage{ClientMessage::SignalMessage{spotlight_signal(true)}});
  ASSERT_EQ(events.size(), 1u);
  // The sender gets no echo and `plain` asked for no signals, which leaves `a`.
  EXPECT_EQ(events[0].client, a);
  EXPECT_TRUE(hub.spotlight_on);
  EXPECT_EQ(hub.spotlight_owner, b);
  // Turning it off from someone else changes nothing but is relayed.
  events = hub_handle_message(hub, a, ClientMessage{ClientMessage::SignalMessage{spotlight_signal(false)}});
  EXPECT_EQ(events.size(), 1u);
  EXPECT_TRUE(hub.spotlight_on);

  // A joining signal client is told the spotlight is on, from its owner.
  auto joined = hub_join(hub, hello("c"), false, 4);
  ASSERT_TRUE(joined);
  // Welcome, PeerJoined and ready come first, and the spotlight follows as the fourth event.
  ASSERT_EQ(joined->events.size(), 4u);
  EXPECT_EQ(joined->events[3].message, (ServerMessage{ServerMessage::SignalFrom{b, spotlight_signal(true)}}));

  // The owner leaving turns it off; the next joiner is not told.
  hub_leave(hub, b, 3);
  // Without this reset, later joiners would be told of a spotlight whose owner has gone.
  EXPECT_FALSE(hub.spotlight_on);
  joined = hub_join(hub, hello("d"), false, 5);
  ASSERT_TRUE(joined);
  EXPECT_EQ(joined->events.size(), 3u);
}

TEST(HubLeave, RemovesConnectionStateButKeepsTheClient) {
  HubDocument hub = small_hub();
  const std::uint32_t id = join(hub, hello(), true, 1);
  // `seen` and `presence` gain an entry only once the client sends these messages, so both are
  // sent first; otherwise the checks after the leave would prove nothing.
  hub_handle_message(hub, id, ClientMessage{ClientMessage::Ack{0}});
  hub_handle_message(hub, id, ClientMessage{ClientMessage::PresenceUpdate{Presence{}}});
  EXPECT_EQ(hub_leave(hub, id, 1).size(), 1u);
  EXPECT_FALSE(hub.presence.contains(id));
  EXPECT_FALSE(hub.seen.contains(id));
  EXPECT_FALSE(hub.view_only.contains(id));
  EXPECT_FALSE(hub.signal_clients.contains(id));
  EXPECT_TRUE(hub.clients.contains(id));
  EXPECT_TRUE(hub_leave(hub, 99, 0).empty());
}

}  // namespace
}  // namespace sketvane::collab
