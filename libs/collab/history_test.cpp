// Local batches, sending, the rebase and confirmations of the shared
// history.

#include <gtest/gtest.h>

#include "collab/history.hpp"
#include "collab/history_test_support_p.hpp"

namespace sketvane::collab {
namespace {

using namespace testing;

// std::get throws if the message holds another alternative, which fails the test at once.
const ClientMessage::Batch& as_batch(const ClientMessage& m) {
  return std::get<ClientMessage::Batch>(m.value);
}

// Success becomes the empty text, so comparing with "" prints the error itself when a test fails.
std::string error_text(const std::expected<void, CollabError>& r) { return r ? "" : r.error().to_string(); }

// Follows one history through a labelled, an unlabelled, an empty and another labelled edit,
// checking after each which counters and lists moved.
TEST(HistoryRecordLocal, BatchesOwnChangesAndRedo) {
  History h = history_of(small_document());
  EXPECT_EQ(h.next_batch, 1u);
  EXPECT_EQ(h.current.document.id_client, 5u);

  // A labelled edit: one batch, sent at once, carrying a new own change.
  auto m1 = local_edit(h, rename(2, "a"), "Rename");
  ASSERT_TRUE(m1.has_value());
  EXPECT_EQ(as_batch(*m1).batch_id, 1u);
  EXPECT_EQ(as_batch(*m1).base, 0u);
  EXPECT_EQ(ops_text(as_batch(*m1).ops), (std::vector<std::string>{"set 2 name \"a\""}));
  ASSERT_EQ(h.undo.size(), 1u);
  EXPECT_EQ(h.undo[0].batch_id, 1u);
  EXPECT_EQ(h.undo[0].label, "Rename");
  ASSERT_EQ(h.pending.size(), 1u);
  // The pending batch points to its undo entry by change id, which is how a later confirmation
  // finds the change it belongs to.
  EXPECT_EQ(h.pending[0].change, std::optional<std::uint64_t>(h.undo[0].id));
  EXPECT_TRUE(h.pending[0].sent);

  // An edit without a label leaves undo and redo alone; its batch has no change.
  h.redo.push_back(OwnChange{});
  auto m2 = local_edit(h, rename(2, "b"), std::nullopt);
  ASSERT_TRUE(m2.has_value());
  // The entry put into redo by hand is there to show that this edit does not clear it.
  EXPECT_EQ(h.pending[1].change, std::nullopt);
  EXPECT_EQ(h.undo.size(), 1u);
  EXPECT_EQ(h.redo.size(), 1u);

  // An edit that changes nothing records nothing, even with a label.
  auto m3 = local_edit(
      h, [](doc::Document&) {}, "Nothing");
  EXPECT_FALSE(m3.has_value());
  EXPECT_EQ(h.pending.size(), 2u);
  EXPECT_EQ(h.redo.size(), 1u);
  // Only the first edit took a change id. The unlabelled and the empty edit took none, so the next
  // id is still 2.
  EXPECT_EQ(h.next_change, 2u);

  // A labelled edit empties redo.
  (void)local_edit(h, rename(2, "c"), "Rename");
  EXPECT_TRUE(h.redo.empty());
  // Batch ids 1, 2 and 3 went to the three edits that changed something; the empty one used none.
  EXPECT_EQ(h.next_batch, 4u);
}

// The loop runs 1001 times and creates changes 1 to 1001. The limit of 1000 pushes out the oldest,
// leaving 2 to 1001.
TEST(HistoryRecordLocal, UndoKeepsTheNewestThousandChanges) {
  History h = history_of(small_document());
  for (int i = 0; i <= 1000; ++i) (void)local_edit(h, rename(2, std::to_string(i)), "Rename");
  ASSERT_EQ(h.undo.size(), 1000u);
  EXPECT_EQ(h.undo.front().id, 2u);
  EXPECT_EQ(h.undo.back().id, 1001u);
  EXPECT_EQ(h.undo_limit, 1000u);
}

TEST(HistorySendPending, NothingWhileNotJoinedAndEmptyBatchesVanish) {
  History h = history_of(small_document());
  h.joined = false;
  EXPECT_FALSE(local_edit(h, rename(2, "a")).has_value());
  EXPECT_FALSE(h.pending[0].sent);
  // A batch without operations, added by hand behind the waiting edit, taking id 2 from the
  // counter as a real one would.
  h.pending.push_back(Batch{std::nullopt, {}, h.next_batch++, 0, false, false, BatchKind::FollowUp});
  // Set directly rather than through a welcome, so that only send_pending is under test.
  h.joined = true;
  auto sent = send_pending(h, {});
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(as_batch(sent[0]).batch_id, 1u);
  EXPECT_EQ(h.pending.size(), 1u);  // the empty batch is gone, never sent
}

// A confirmation or rejection may only name the batch at the front of pending, and only once that
// batch was sent. The context word goes into the error text, so both kinds of answer share the
// check.
TEST(HistoryTakeConfirmedBatch, RefusesAnythingButTheSentFront) {
  struct Case {
    const char* name;
    bool with_batch;
    bool sent;
    std::uint64_t asked;
    const char* context;
    const char* error;
  };
  const Case cases[] = {
      {"nothing pending", false, false, 1, "confirmation",
       "protocol error: confirmation of an unknown batch"},
      {"front not sent, ids equal", true, false, 1, "confirmation",
       "protocol error: confirmation of batch 1, expected 1"},
      {"another id", true, true, 9, "rejection", "protocol error: rejection of batch 9, expected 1"},
      {"the sent front", true, true, 1, "confirmation", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    History h = history_of(small_document());
    if (c.with_batch) {
      // Being joined decides whether local_edit marks its batch as sent. In the unsent case the
      // error therefore names id 1 twice: the ids agree and the flag alone causes the refusal.
      h.joined = c.sent;
      (void)local_edit(h, rename(2, "a"));
    }
    const std::size_t before = h.pending.size();
    auto taken = take_confirmed_batch(h, c.asked, c.context);
    // An empty error text marks the one case that must succeed and take the batch out of pending.
    if (*c.error == '\0') {
      ASSERT_TRUE(taken.has_value());
      EXPECT_EQ(taken->batch_id, 1u);
      EXPECT_TRUE(h.pending.empty());
      continue;
    }
    ASSERT_FALSE(taken.has_value());
    EXPECT_TRUE(std::holds_alternative<CollabError::Protocol>(taken.error().value));
    EXPECT_EQ(taken.error().to_string(), c.error);
    // A refusal must leave the pending list as it was.
    EXPECT_EQ(h.pending.size(), before);
  }
}

// From sequence 3 only 4 may follow. The test tries a repeat (3) and a gap (5), and neither may
// move the sequence or touch the confirmed document.
TEST(HistoryConfirm, SequenceMustFollow) {
  for (std::uint64_t seq : {3u, 5u}) {
    History h = history_of(small_document(), 5, 3);
    auto r = history_confirm(h, accepted(seq, 9, 1, {set_name(2, "x")}), {});
    EXPECT_EQ(error_text(r), fmt::format("protocol error: sequence {} after 3", seq));
    EXPECT_EQ(h.seq, 3u);
    EXPECT_EQ(name_of(h.confirmed, 2), "r");
  }
}

// The confirmed document follows the hub's order, while `current` is that document with the
// pending batches replayed on top. So the same field reads "theirs" in one and "mine" in the other
// until our batch is confirmed.
TEST(HistoryConfirm, OtherClientsBatchGoesUnderPendingOnes) {
  doc::Document d = small_document();
  const NodeId three = add(d, 1, doc::NodeType::Rectangle, "three");
  History h = history_of(d);
  (void)local_edit(h, rename(2, "mine"));
  (void)local_edit(h, rename(three, "mine too"));
  // Another client renames both and deletes `three`.
  ASSERT_EQ(error_text(history_confirm(
                h, accepted(1, 9, 4, {set_name(2, "theirs"), RecordOp{RecordOp::Delete{three}}}), {})),
            "");
  EXPECT_EQ(h.seq, 1u);
  EXPECT_EQ(name_of(h.confirmed, 2), "theirs");
  EXPECT_EQ(name_of(h.current, 2), "mine");        // own pending batch on top
  EXPECT_EQ(name_of(h.current, three), "<none>");  // its operation is skipped
  // Stale marks a pending batch that another client's batch was confirmed ahead of;
  // FollowUpOnlyForAStaleBatch shows what depends on it.
  for (const Batch& b : h.pending) EXPECT_TRUE(b.stale);
  // The own change of `2` is still pending, so nothing is lost yet.
  EXPECT_TRUE(h.undo[0].lost_keys.empty());
}

// Author 5 with batch id 1 is this history's own first batch, so the confirmation takes it from
// pending and settles its change instead of counting as somebody else's edit.
TEST(HistoryConfirm, OwnBatchSettlesItsChange) {
  History h = history_of(small_document());
  (void)local_edit(h, rename(2, "a"));
  ASSERT_EQ(error_text(history_confirm(h, accepted(1, 5, 1, {set_name(2, "a")}), {})), "");
  EXPECT_TRUE(h.pending.empty());
  EXPECT_TRUE(h.undo[0].settled);
  EXPECT_TRUE(h.undo[0].applied);
  EXPECT_EQ(name_of(h.confirmed, 2), "a");
  // A settled change loses a key another client then sets.
  ASSERT_EQ(error_text(history_confirm(h, accepted(2, 9, 1, {set_name(2, "z")}), {})), "");
  // The later write by client 9 hits the same name, so undo must no longer claim that key.
  EXPECT_EQ(h.undo[0].lost_keys.size(), 1u);
}

// The commit hook names every layer it sees "hooked".
CommitHook naming_hook(NodeId id) {
  // Writes to the one node `id`, whatever the changed set holds, and does nothing if the document
  // lacks it. The id is captured by value because the hook outlives this call.
  return CommitHook{[id](KeyedDocument& d, const KeyedDocument&, const std::set<NodeId>&) {
    if (auto* n = d.document.get_node_mut(id)) n->name = "hooked";
  }};
}

// When our batch is confirmed after another client's, the hook's result becomes a new batch. No
// follow-up is expected if our batch was never stale, or if a later pending batch already sets the
// field.
TEST(HistoryConfirm, FollowUpOnlyForAStaleBatch) {
  struct Case {
    const char* name;
    bool other_first;      // another client's batch is confirmed while ours waits
    bool later_sets_name;  // a later pending batch sets the field the hook changes
    std::size_t follow_ups;
  };
  const Case cases[] = {
      {"never stale", false, false, 0},
      {"stale", true, false, 1},
      {"stale, field set later by a pending batch", true, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    doc::Document d = small_document();
    const NodeId three = add(d, 1, doc::NodeType::Rectangle, "three");
    History h = history_of(d);
    (void)local_edit(h, [](doc::Document& x) { edit(x, 2).visible = false; });
    if (c.later_sets_name) (void)local_edit(h, rename(three, "later"));
    // Our confirmation has sequence 1 when nobody came first and 2 after the other client's batch,
    // since sequences may not skip.
    std::uint64_t seq = 1;
    if (c.other_first) {
      // An empty hook here keeps the other client's batch from causing follow-ups, so any that
      // appear come from our own confirmation.
      ASSERT_EQ(error_text(history_confirm(h, accepted(seq++, 9, 1, {set_name(2, "x")}), {})), "");
    }
    RecordOp own = set_field(2, NodeField::Visible, base::json::Value(false));
    ASSERT_EQ(error_text(history_confirm(h, accepted(seq, 5, 1, {own}), naming_hook(three))), "");
    std::size_t follow_ups = 0;
    for (const Batch& b : h.pending) {
      if (b.kind != BatchKind::FollowUp) continue;
      ++follow_ups;
      // Holds only what the hook changed, not the visibility our batch already set.
      EXPECT_EQ(ops_text(b.ops), (std::vector<std::string>{fmt::format("set {} name \"hooked\"", three)}));
      // Without a change id the follow-up is no undo step of its own.
      EXPECT_FALSE(b.change.has_value());
      EXPECT_EQ(name_of(h.current, three), "hooked");
    }
    EXPECT_EQ(follow_ups, c.follow_ups);
  }
}

TEST(HistoryRebuild, NewLayersStayAboveIdsPendingBatchesUsed) {
  History h = history_of(small_document());
  NodeId first = 0;
  (void)local_edit(h, [&](doc::Document& d) { first = add(d, 1); });
  // The upper 32 bits of a new id are the client number, here the default 5, so ids made by
  // different clients do not collide.
  EXPECT_EQ(first >> 32, 5u);
  // Another client's batch rebuilds `current` from a confirmed document that
  // does not hold the new layer yet.
  ASSERT_EQ(error_text(history_confirm(h, accepted(1, 9, 1, {set_name(2, "x")}), {})), "");
  NodeId second = 0;
  (void)local_edit(h, [&](doc::Document& d) { second = add(d, 1); });
  // If the rebuild took its counter from the confirmed document alone, this layer could get the id
  // the pending batch already uses.
  EXPECT_GT(second, first);
}

// Covers the wording for undo, redo and plain edits, and singular against plural with counts of 1
// and 2. The batch id 3 is not part of the text.
TEST(HistoryNoticeText, Texts) {
  struct Case {
    HistoryNotice notice;
    const char* text;
  };
  const Case cases[] = {
      {{HistoryNotice::Failed{"gone", 3, BatchKind::Undo}}, "Couldn't undo: gone"},
      {{HistoryNotice::Failed{"gone", 3, BatchKind::Redo}}, "Couldn't redo: gone"},
      {{HistoryNotice::Failed{"gone", 3, BatchKind::Edit}}, "Your change couldn't be applied: gone"},
      {{HistoryNotice::Restarted{1}}, "The live session restarted: 1 unsent change couldn't be kept"},
      {{HistoryNotice::Restarted{2}}, "The live session restarted: 2 unsent changes couldn't be kept"},
      {{HistoryNotice::Folded{1001}},
       "Too many changes waited for the connection: 1001 unsent changes will be sent as one and can no "
       "longer be "
       "undone one by one"},
  };
  for (const Case& c : cases) EXPECT_EQ(history_notice_text(c.notice), c.text);
}

}  // namespace
}  // namespace sketvane::collab
