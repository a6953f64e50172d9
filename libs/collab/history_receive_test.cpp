// The hub's messages to a guest: the first welcome, refusals, the catch-up
// after a reconnection, restarts, and the bound on work waiting offline.

#include <gtest/gtest.h>

#include <limits>

#include "collab/history.hpp"
#include "collab/history_test_support_p.hpp"

namespace sketvane::collab {
namespace {

using namespace testing;

// Feeds hand-built hub messages to a history and checks the notices, queue, undo lists and
// sequence number they leave. Errors are compared as text, with an empty string for success, so
// one table can hold good and bad cases. The catch-up and restart tests clear `joined` by hand to
// stand for a lost connection, because a joined history refuses a welcome. The test of the offline
// bound instead runs two guests and a hub through a `Room`.
std::string error_of(const std::expected<std::vector<ClientMessage>, CollabError>& r) {
  return r ? "" : r.error().to_string();
}

// Keeps the queue order, front first, so the comparisons check order as well as content.
std::vector<std::uint64_t> pending_ids(const History& h) {
  std::vector<std::uint64_t> ids;
  for (const Batch& b : h.pending) ids.push_back(b.batch_id);
  return ids;
}

TEST(HistoryFromWelcome, BuildsFromASnapshotOnly) {
  const doc::Document d = small_document();
  // The largest batch id, to show that `next_batch` stays there and does not wrap to 0.
  Processed processed{std::numeric_limits<std::uint64_t>::max(), {}};
  auto h = history_from_welcome(welcome(d, 7, 12, processed));
  ASSERT_TRUE(h.has_value());
  EXPECT_EQ(h->next_batch, std::numeric_limits<std::uint64_t>::max());
  EXPECT_EQ(h->seq, 12u);
  EXPECT_EQ(h->client, 7u);
  EXPECT_TRUE(h->joined);
  EXPECT_EQ(h->id_floor, h->confirmed.document.next_id);
  // New ids carry the client id in their upper 32 bits, so two guests do not hand out the same
  // one.
  EXPECT_EQ(h->id_floor >> 32, 7u);

  // A delta welcome is a welcome but brings no document; a pong is no welcome at all. Both give
  // the same error.
  const ServerMessage wrong[] = {
      delta_welcome(7, 0, {}),
      ServerMessage{ServerMessage::Pong{}},
  };
  for (const auto& m : wrong) {
    auto bad = history_from_welcome(m);
    ASSERT_FALSE(bad.has_value());
    EXPECT_EQ(bad.error().to_string(), "protocol error: expected a welcome with the document");
  }
  // A snapshot that builds no page.
  auto empty = history_from_welcome(
      ServerMessage{ServerMessage::Welcome{1, 2, 0, CatchUp{CatchUp::Snapshot{}}, {}, {}, Access::Edit}});
  ASSERT_FALSE(empty.has_value());
  EXPECT_EQ(empty.error().to_string(), "a file needs at least one page");
}

TEST(HistoryReceive, PlainMessages) {
  struct Case {
    const char* name;
    ServerMessage message;
    const char* error;
  };
  const Case cases[] = {
      {"welcome while joined", welcome(small_document(), 5), "protocol error: already joined"},
      {"refused", ServerMessage{ServerMessage::Refused{"the session is full"}},
       "protocol error: the session is full"},
      {"admin", ServerMessage{ServerMessage::Admin{}},
       "protocol error: an answer meant for a managing, library or plugin directory connection"},
      {"library", ServerMessage{ServerMessage::Library{}},
       "protocol error: an answer meant for a managing, library or plugin directory connection"},
      {"plugins", ServerMessage{ServerMessage::Plugins{}},
       "protocol error: an answer meant for a managing, library or plugin directory connection"},
      {"pong", ServerMessage{ServerMessage::Pong{}}, ""},
      {"unknown peer left", ServerMessage{ServerMessage::PeerLeft{42}}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    History h = history_of(small_document());
    // One known peer, so that the count of 1 below shows that neither a refused message nor the
    // leaving of unknown peer 42 touched the list.
    h.peers[3] = Peer{3, "Bo", "#fff"};
    auto r = history_receive(h, c.message, {});
    EXPECT_EQ(error_of(r), c.error);
    if (r) {
      EXPECT_TRUE(r->empty());
    }
    EXPECT_EQ(h.peers.size(), 1u);
    EXPECT_EQ(h.seq, 0u);
  }
  // Peer 3 joins, shows presence and leaves on one history; leaving has to empty both maps.
  History h = history_of(small_document());
  ASSERT_TRUE(history_receive(h, ServerMessage{ServerMessage::PeerJoined{Peer{3, "Bo", "#fff"}}}, {}));
  ASSERT_TRUE(history_receive(h, ServerMessage{ServerMessage::PresenceOf{3, {}}}, {}));
  EXPECT_EQ(h.peers.size(), 1u);
  EXPECT_EQ(h.presence.size(), 1u);
  ASSERT_TRUE(history_receive(h, ServerMessage{ServerMessage::PeerLeft{3}}, {}));
  EXPECT_TRUE(h.peers.empty());
  EXPECT_TRUE(h.presence.empty());
}

TEST(HistoryReceive, RejectDropsTheBatchAndWhatDependedOnIt) {
  struct Case {
    const char* name;
    BatchKind kind;
    std::uint64_t reject_id;
    const char* error;
    std::vector<std::string> notices;
  };
  const Case cases[] = {
      {"edit", BatchKind::Edit, 1, "", {"Your change couldn't be applied: no"}},
      {"undo", BatchKind::Undo, 1, "", {"Couldn't undo: no"}},
      {"follow-up", BatchKind::FollowUp, 1, "", {}},
      {"not the front", BatchKind::Edit, 2, "protocol error: rejection of batch 2, expected 1", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    History h = history_of(small_document());
    (void)local_edit(h, rename(2, "a"), "Rename");
    (void)local_edit(h, rename(2, "b"), "Rename");
    // The kind is changed after recording, so one setup serves edit, undo and follow-up.
    h.pending[0].kind = c.kind;
    // Read before the message arrives, as the rejection takes this batch out of the queue.
    const std::uint64_t change = *h.pending[0].change;
    h.redo.push_back(h.undo[0]);  // the same change in both lists
    auto r = history_receive(h, ServerMessage{ServerMessage::Reject{c.reject_id, "no", {}}}, {});
    EXPECT_EQ(error_of(r), c.error);
    EXPECT_EQ(notice_texts(h), c.notices);
    // A rejection out of order must leave both batches waiting.
    if (*c.error != '\0') {
      EXPECT_EQ(pending_ids(h), (std::vector<std::uint64_t>{1, 2}));
      continue;
    }
    // Batch 2 survives because it belongs to the second rename, a change of its own.
    EXPECT_EQ(pending_ids(h), (std::vector<std::uint64_t>{2}));
    // A rejected follow-up leaves its change in both lists; the other kinds remove it from both.
    const bool dropped = c.kind != BatchKind::FollowUp;
    EXPECT_EQ(std::none_of(h.undo.begin(), h.undo.end(), [&](const OwnChange& o) { return o.id == change; }),
              dropped);
    EXPECT_EQ(h.redo.empty(), dropped);
    // The name comes from batch 2, applied again on top of the confirmed document.
    EXPECT_EQ(name_of(h.current, 2), "b");
  }
  // With nothing pending there is no expected id to name, so the error text differs from the one
  // in the table.
  History h = history_of(small_document());
  EXPECT_EQ(error_of(history_receive(h, ServerMessage{ServerMessage::Reject{4, "no", {}}}, {})),
            "protocol error: rejection of an unknown batch");
}

// A history with sent batches 5 and 6 and unsent batch 8 (made offline).
History history_with_batches_5_6_8(const doc::Document& d) {
  History h = history_of(d);
  // Sets the numbering by hand: the two edits become 5 and 6, and the jump to 8 leaves 7 free for
  // a test to fill in.
  h.next_batch = 5;
  (void)local_edit(h, rename(2, "five"));
  (void)local_edit(h, [](doc::Document& x) { edit(x, 2).visible = false; });
  h.next_batch = 8;
  // Has to come before the third edit, so that batch 8 is recorded while offline and stays unsent.
  h.joined = false;
  (void)local_edit(h, [](doc::Document& x) { edit(x, 2).locked = true; });
  return h;
}

TEST(HistoryCatchUp, DeltaFailsOwnBatchesTheHubSkipped) {
  History h = history_with_batches_5_6_8(small_document());
  // A sent batch with no own change attached. It lands behind 8, and the swap restores ascending
  // ids, which the catch-up relies on because it looks at the front alone.
  h.pending.push_back(Batch{std::nullopt, {set_name(2, "seven")}, 7, 0, false, true, BatchKind::Edit});
  std::swap(h.pending[2], h.pending[3]);  // 5, 6, 7 (sent), 8 (unsent)
  // Sequence 1 is batch 1 of client 9, whose id says nothing about this guest's queue. Sequence 2
  // is this guest's batch 7, which shows that 5 and 6 were passed over.
  auto r = history_receive(
      h, delta_welcome(5, 2, {accepted(1, 9, 1, {}), accepted(2, 5, 7, {set_name(2, "seven")})}, {7, {}}),
      {});
  ASSERT_EQ(error_of(r), "");
  EXPECT_EQ(notice_texts(h),
            (std::vector<std::string>{
                "Your change couldn't be applied: it no longer applied when the connection came back",
                "Your change couldn't be applied: it no longer applied when the connection came back"}));
  EXPECT_EQ(h.notices.size(), 2u);
  // The notices follow the queue order, 5 before 6.
  EXPECT_EQ(std::get<HistoryNotice::Failed>(h.notices[0].value).batch_id, 5u);
  EXPECT_EQ(std::get<HistoryNotice::Failed>(h.notices[1].value).batch_id, 6u);
  EXPECT_EQ(h.seq, 2u);
  EXPECT_EQ(pending_ids(h), (std::vector<std::uint64_t>{8}));
  ASSERT_EQ(r->size(), 1u);  // batch 8 goes out now
  EXPECT_TRUE(h.joined);
  // The name comes from confirmed batch 7; "five" from failed batch 5 must not show.
  EXPECT_EQ(name_of(h.confirmed, 2), "seven");
}

TEST(HistoryCatchUp, SnapshotKeepsWhatTheHubAppliedAndResendsTheRest) {
  doc::Document d = small_document();
  History h = history_with_batches_5_6_8(d);
  doc::Document hub_state = d;
  edit(hub_state, 2).visible = false;  // batch 6 applied, 5 refused
  // The hub processed batches up to 6 and refused 5, so 5 fails, 6 is taken as applied and 8 is
  // kept to be sent.
  auto r = history_receive(h, welcome(hub_state, 5, 9, Processed{6, {5}}), {});
  ASSERT_EQ(error_of(r), "");
  EXPECT_EQ(notice_texts(h),
            (std::vector<std::string>{
                "Your change couldn't be applied: it no longer applied when the connection came back"}));
  EXPECT_EQ(pending_ids(h), (std::vector<std::uint64_t>{8}));
  // Batch 8 was made against the document from before the snapshot.
  EXPECT_TRUE(h.pending[0].stale);
  EXPECT_TRUE(h.pending[0].sent);  // sent again
  ASSERT_EQ(r->size(), 1u);
  EXPECT_EQ(h.seq, 9u);
  // The change of batch 6 is settled; the change of refused batch 5 is gone.
  ASSERT_EQ(h.undo.size(), 2u);
  // The failed change of batch 5 is gone, so index 0 is the change of batch 6 and index 1 that of
  // batch 8, which still waits for the hub.
  EXPECT_TRUE(h.undo[0].settled);
  EXPECT_FALSE(h.undo[1].settled);
  // The original name is back, since the rename in batch 5 was refused, while the lock from batch
  // 8 still shows on top of the snapshot.
  EXPECT_EQ(name_of(h.current, 2), "r");
  EXPECT_TRUE(h.current.document.node(2)->locked);
}

TEST(HistoryCatchUp, SnapshotMarksDriftedKeysLost) {
  doc::Document d = small_document();
  History h = history_of(d);
  (void)local_edit(h, rename(2, "mine"));
  ASSERT_TRUE(history_receive(
      h, ServerMessage{ServerMessage::Changes{accepted(1, 5, 1, {set_name(2, "mine")})}}, {}));
  // By now the rename is confirmed and settled, which is what makes the catch-up compare it with
  // the snapshot.
  h.joined = false;
  doc::Document hub_state = d;
  // The name changed while the guest was away, so it no longer matches what the guest's own change
  // had set.
  edit(hub_state, 2).name = "someone else's";
  ASSERT_EQ(error_of(history_receive(h, welcome(hub_state, 5, 3, Processed{1, {}}), {})), "");
  ASSERT_EQ(h.undo.size(), 1u);
  // The change stays in the undo list, but its one key is marked as lost.
  EXPECT_EQ(h.undo[0].lost_keys.size(), 1u);
  // Undo has nothing left to do: the name is someone else's now.
  auto out = history_undo_redo(h, false, {});
  ASSERT_TRUE(out.has_value());
  EXPECT_TRUE(out->empty());
  EXPECT_EQ(name_of(h.current, 2), "someone else's");
}

TEST(HistoryCatchUp, EndingShortOfTheHubIsAnError) {
  // Client 5 at sequence 41. The empty delta confirms nothing, so the history cannot reach the 42
  // the hub reports.
  History h = history_of(small_document(), 5, 41);
  h.joined = false;
  auto r = history_receive(h, delta_welcome(5, 42, {}), {});
  EXPECT_EQ(error_of(r), "protocol error: caught up to sequence 41, the server is at 42");
}

TEST(HistoryRestart, ForeignWelcomeReplacesTheHistory) {
  History h = history_of(small_document());
  // Differs from the default, to show that a restart keeps the limit in use.
  h.undo_limit = 10;
  h.notices.push_back(HistoryNotice{HistoryNotice::Failed{"earlier", 1, BatchKind::Edit}});
  h.joined = false;
  (void)local_edit(h, rename(2, "a"));
  (void)local_edit(h, rename(2, "b"));
  // Third in the queue but not counted in the notice, which reports 2 unsent changes.
  h.pending.push_back(Batch{std::nullopt, {set_name(2, "c")}, 9, 0, false, false, BatchKind::FollowUp});

  // A restart whose new history fails keeps the old one, notices and all.
  History kept = h;
  auto failed = history_receive(
      kept,
      ServerMessage{ServerMessage::Welcome{99, 5, 0, CatchUp{CatchUp::Snapshot{}}, {}, {}, Access::Edit}},
      {});
  EXPECT_EQ(error_of(failed), "a file needs at least one page");
  EXPECT_EQ(kept.pending.size(), 3u);
  EXPECT_EQ(kept.notices.size(), 1u);

  // The client id is the same but the session is 99, and that alone makes the welcome a foreign
  // one.
  auto r = history_receive(h, welcome(small_document(), 5, 0, {}, 99), {});
  ASSERT_EQ(error_of(r), "");
  // The pending batches are dropped with the old history, so there is nothing to send.
  EXPECT_TRUE(r->empty());
  EXPECT_EQ(h.session, 99u);
  EXPECT_TRUE(h.pending.empty());
  EXPECT_EQ(h.undo_limit, 10u);
  EXPECT_EQ(notice_texts(h),
            (std::vector<std::string>{"Your change couldn't be applied: earlier",
                                      "The live session restarted: 2 unsent changes couldn't be kept"}));
}

TEST(HistoryPendingBound, OfflineWorkIsFoldedPastTheBound) {
  Room room(small_document(), 2);
  room.drop(0);
  // The edit with `i` = 1000 makes 1001 batches wait, one over the bound, and they are folded into
  // one. Four more edits follow, 1001 to 1004.
  for (std::size_t i = 0; i < kMaxPendingBatches + 5; ++i) {
    room.edit(0, [i](doc::Document& d) {
      if (i % 50 == 0) {
        add(d, 1, doc::NodeType::Rectangle, "offline");
      } else {
        edit(d, 2).name = std::to_string(i);
      }
    });
    // Checked after every edit, so the queue may not go over the bound even for one step.
    ASSERT_LE(room.h(0).pending.size(), kMaxPendingBatches);
  }
  History& h = room.h(0);
  ASSERT_EQ(h.notices.size(), 1u);
  EXPECT_EQ(notice_texts(h)[0],
            "Too many changes waited for the connection: 1001 unsent changes will be sent as one and can no "
            "longer be "
            "undone one by one");
  // Only the edits made after the fold can still be undone.
  EXPECT_EQ(h.undo.size(), 4u);
  // Guest 1 renames the same node while guest 0 is away, so the two renames compete once guest 0
  // is back.
  room.edit(1, rename(2, "other"));
  room.deliver();
  room.connect(0);
  room.deliver();
  room.expect_converged();
  // The last offline edit, "1004", wins because it reaches the hub after the other guest's rename.
  EXPECT_EQ(name_of(room.hub.document, 2), std::to_string(kMaxPendingBatches + 4));
  std::size_t offline = 0;
  room.hub.document.document.nodes().for_each([&](const NodeId&, const doc::NodeRef& n) {
    if (n->name == "offline") ++offline;
  });
  // Rectangles were added at 0, 50 and so on up to 1000, which makes 21: (1005 + 49) / 50, rounded
  // down. A higher count would mean that folding or sending repeated an addition, a lower one that
  // it lost some.
  EXPECT_EQ(offline, (kMaxPendingBatches + 5 + 49) / 50);
}

TEST(GuestHello, FirstMessage) {
  const ClientMessage m = guest_hello("file", "token", "Ann", "#123456");
  const auto& hello = std::get<ClientMessage::Hello>(m.value);
  // A first hello does not ask to continue an earlier connection.
  EXPECT_FALSE(hello.resume.has_value());
  EXPECT_EQ(hello.file, "file");
  EXPECT_EQ(hello.token, "token");
  EXPECT_EQ(hello.name, "Ann");
  EXPECT_EQ(hello.color, "#123456");
  EXPECT_EQ(hello.client, "0.6.3 signals hosting");
  EXPECT_EQ(hello.protocol, 2u);
}

}  // namespace
}  // namespace sketvane::collab
