// Undo and redo of own changes in a live session, and the own-change record
// they work from.

#include <gtest/gtest.h>

#include "collab/history.hpp"
#include "collab/history_test_support_p.hpp"
#include "doc/tree/tree.hpp"

namespace sketvane::collab {
namespace {

using namespace testing;

std::vector<BatchKind> kinds(const History& h) {
  std::vector<BatchKind> out;
  for (const Batch& b : h.pending) out.push_back(b.kind);
  return out;
}

// An edit is recorded by its first and last state, not step by step, so the name in between and
// the layer that came and went must leave no trace.
TEST(OwnChangeRecord, WhatAnEditRecords) {
  doc::Document d = small_document();
  const NodeId frame = add(d, 1, doc::NodeType::Frame, "frame");
  const NodeId child = add(d, frame, doc::NodeType::Rectangle, "child");
  History h = history_of(d);
  // One edit: renames 2 twice, creates a layer and names it, creates and
  // deletes another, deletes the frame with its child.
  NodeId made = 0;
  (void)local_edit(h, [&](doc::Document& x) {
    edit(x, 2).name = "once";
    edit(x, 2).name = "twice";
    made = add(x, 1, doc::NodeType::Rectangle, "fresh");
    const NodeId gone = add(x, 1);
    ASSERT_TRUE(doc::remove_node(x, gone));
    ASSERT_TRUE(doc::remove_node(x, frame));
  });
  ASSERT_EQ(h.undo.size(), 1u);
  const OwnChange& c = h.undo[0];
  // Only the rename of layer 2 counts as a value. The name given to the new layer belongs to that
  // layer's node record.
  ASSERT_EQ(c.values.size(), 1u);
  const auto& [key, pair] = *c.values.begin();
  // The values are compared as JSON text, so the quotes are part of what is expected.
  EXPECT_EQ(text(*pair.first), "\"r\"");
  EXPECT_EQ(text(*pair.second), "\"twice\"");
  std::vector<std::string> nodes;
  for (const auto& [id, p] : c.nodes)
    nodes.push_back(fmt::format("{} {} {}", id, p.first ? "was" : "-", p.second ? "is" : "-"));
  // The records come in id order. The frame and its child were added before the edit, so they
  // stand ahead of the layer made in it.
  EXPECT_EQ(nodes, (std::vector<std::string>{fmt::format("{} was -", frame), fmt::format("{} was -", child),
                                             fmt::format("{} - is", made)}));
}

TEST(OwnChangeRecord, ForeignChangesMarkLostKeys) {
  OwnChange c;
  // A settled change has nothing in flight, so no key is exempt in the table cases below.
  c.settled = true;
  const auto key = [](auto k) { return FieldKey{k}; };
  // Keys with empty values are enough, because the checks count which keys are lost and do not
  // look at the values.
  c.values[key(FieldKey::Doc{DocField::Styles})] = {};
  c.values[key(FieldKey::Doc{DocField::StyleOrder})] = {};
  c.values[key(FieldKey::Entry{EntryKey{EntryKey::Style{"S:1"}}})] = {};
  c.values[key(FieldKey::Entry{EntryKey{EntryKey::Style{"S:2"}}})] = {};
  c.values[key(FieldKey::Field{7, NodeField::Name})] = {};
  c.nodes[9] = {};
  struct Case {
    const char* name;
    std::vector<RecordOp> ops;
    std::size_t lost_keys;
    std::size_t lost_nodes;
  };
  // The delete case marks nothing although layer 7 has a recorded name, while a create with the
  // same id takes that name over. Layer 9 is recorded as a node, so its create counts under lost
  // nodes instead.
  const Case cases[] = {
      // Doc(Styles) and the style's entry, not StyleOrder nor the other style.
      {"put of a style", {RecordOp{RecordOp::Put{EntryKey{EntryKey::Style{"S:1"}}, {}}}}, 2, 0},
      // Every style key: the list, its order and each entry.
      {"whole style list", {RecordOp{RecordOp::SetDoc{DocField::Styles, {}}}}, 4, 0},
      {"delete of a layer", {RecordOp{RecordOp::Delete{7}}}, 0, 0},
      {"create of a recorded layer", {RecordOp{RecordOp::Create{9, {}, {}, "", {}}}}, 0, 1},
      {"create of a layer whose field is recorded", {RecordOp{RecordOp::Create{7, {}, {}, "", {}}}}, 1, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // Each case starts from a fresh copy, or the marks of one would add to the counts of the next.
    OwnChange copy = c;
    note_foreign_changes(copy, touched_keys_of(k.ops));
    EXPECT_EQ(copy.lost_keys.size(), k.lost_keys);
    EXPECT_EQ(copy.lost_nodes.size(), k.lost_nodes);
  }
  // While an undo is in flight its own keys are exempt, until a catch-up
  // settles it.
  OwnChange flying = c;
  flying.settled = false;
  flying.in_flight = InFlight{{key(FieldKey::Field{7, NodeField::Name})}, {}};
  note_foreign_changes(flying, touched_keys_of(std::vector<RecordOp>{set_name(7, "x")}));
  EXPECT_TRUE(flying.lost_keys.empty());
  // The touch seen during the flight was held back, not forgotten: settling takes the count of
  // lost keys from 0 to 1.
  settle_in_flight(flying);
  EXPECT_EQ(flying.lost_keys.size(), 1u);
  EXPECT_FALSE(flying.in_flight.has_value());
}

TEST(HistoryUndo, EmptyListAndChangesWithNothingLeft) {
  History h = history_of(small_document());
  // An empty list is a success with no messages, not an error, and it must not queue a batch.
  auto none = history_undo_redo(h, false, {});
  ASSERT_TRUE(none.has_value());
  EXPECT_TRUE(none->empty());
  EXPECT_TRUE(h.pending.empty());

  (void)local_edit(
      h, [](doc::Document& d) { edit(d, 2).visible = false; }, "Hide");
  (void)local_edit(h, rename(2, "x"), "Rename");
  (void)local_edit(h, rename(2, "r"), std::nullopt);  // the rename reverted by hand
  // The edit without a label added no entry, so the list holds Hide and then Rename. Rename wants
  // r and finds r, so the same call goes on to Hide.
  auto out = history_undo_redo(h, false, {});
  ASSERT_TRUE(out.has_value());
  // The rename had nothing left to do and is gone; the hide is undone.
  EXPECT_TRUE(h.undo.empty());
  ASSERT_EQ(h.redo.size(), 1u);
  EXPECT_EQ(h.redo[0].label, "Hide");
  EXPECT_TRUE(h.current.document.node(2)->visible);
}

TEST(HistoryUndo, DeletedFrameComesBackBeforeItsChildrenWithTheirKeys) {
  doc::Document d = small_document();
  const NodeId frame = add(d, 1, doc::NodeType::Frame, "frame");
  const NodeId a = add(d, frame, doc::NodeType::Rectangle, "a");
  const NodeId b = add(d, frame, doc::NodeType::Ellipse, "b");
  History h = history_of(d);
  // Copied before the delete, to compare with the keys the layers come back with.
  const PositionKeys keys = h.current.position_keys;
  (void)local_edit(
      h, [&](doc::Document& x) { ASSERT_TRUE(doc::remove_node(x, frame)); }, "Delete");
  ASSERT_EQ(h.undo.size(), 1u);
  // Working out the operations leaves the history as it is, so the real undo further down still
  // starts from the same state.
  auto ops = own_change_operations(h.undo[0], false, h.current);
  ASSERT_TRUE(ops.has_value());
  std::vector<std::string> shape;
  for (const auto& op : *ops) {
    // This also checks the kind of operation, since std::get throws on anything but a Create.
    const auto& c = std::get<RecordOp::Create>(op.value);
    shape.push_back(fmt::format("{} under {} at {}", c.id, c.parent.value_or(0), c.position));
  }
  EXPECT_EQ(shape, (std::vector<std::string>{fmt::format("{} under 1 at {}", frame, *keys.find(frame)),
                                             fmt::format("{} under {} at {}", a, frame, *keys.find(a)),
                                             fmt::format("{} under {} at {}", b, frame, *keys.find(b))}));
  ASSERT_TRUE(history_undo_redo(h, false, {}).has_value());
  // The old position keys put the children back in their old order, a before b.
  EXPECT_EQ(h.current.document.node(frame)->children, (std::vector<NodeId>{a, b}));
  EXPECT_EQ(kinds(h), (std::vector<BatchKind>{BatchKind::Edit, BatchKind::Undo, BatchKind::FollowUp}));
}

TEST(HistoryUndo, RedoReturnsTheChangeAndFollowUpsAreEmptyWhenTheCommitDoesNothing) {
  History h = history_of(small_document());
  (void)local_edit(h, rename(2, "a"), "Rename");
  ASSERT_TRUE(history_undo_redo(h, false, {}).has_value());
  EXPECT_EQ(name_of(h.current, 2), "r");
  // The follow-up is queued although the commit added nothing to the undo.
  ASSERT_TRUE(h.pending.back().ops.empty());
  EXPECT_EQ(h.pending.back().kind, BatchKind::FollowUp);
  EXPECT_EQ(h.redo.size(), 1u);
  ASSERT_TRUE(history_undo_redo(h, true, {}).has_value());
  EXPECT_EQ(name_of(h.current, 2), "a");
  ASSERT_EQ(h.undo.size(), 1u);
  EXPECT_TRUE(h.redo.empty());
  // An empty follow-up takes an id as well, so five batches numbered from 1 leave 6 as the next.
  EXPECT_EQ(h.next_batch, 6u);  // edit, undo, follow-up, redo, follow-up
}

TEST(HistoryUndo, ConfirmedUndoAndRedoSettleTheChange) {
  History h = history_of(small_document());
  (void)local_edit(h, rename(2, "a"), "Rename");
  // The edit is confirmed first, so no sent batch stands ahead of the undo and it can go out at
  // once.
  ASSERT_TRUE(history_confirm(h, accepted(1, 5, 1, {set_name(2, "a")}), {}).has_value());
  struct Step {
    bool redo;
    const char* name;
    bool applied;
  };
  // Sequence 1 went to the edit, so the undo is confirmed with 2 and the redo with 3.
  std::uint64_t seq = 2;
  for (const Step& step : {Step{false, "r", false}, Step{true, "a", true}}) {
    SCOPED_TRACE(step.name);
    auto out = history_undo_redo(h, step.redo, {});
    ASSERT_TRUE(out.has_value());
    ASSERT_EQ(out->size(), 1u);  // the empty follow-up is never sent
    const auto& batch = std::get<ClientMessage::Batch>((*out)[0].value);
    // An undone change sits on the redo list and a redone one on the undo list. The reference is
    // read again after the confirm, which therefore must not move the entry.
    OwnChange& change = step.redo ? h.undo.back() : h.redo.back();
    EXPECT_FALSE(change.settled);
    // The one key in flight is the name of layer 2.
    EXPECT_EQ(change.in_flight->keys.size(), 1u);
    EXPECT_EQ(change.batch_id, batch.batch_id);
    ASSERT_TRUE(history_confirm(h, accepted(seq++, 5, batch.batch_id, batch.ops), {}).has_value());
    EXPECT_TRUE(change.settled);
    EXPECT_FALSE(change.in_flight.has_value());
    EXPECT_EQ(change.applied, step.applied);
    // Checked on the confirmed document, because the current one showed the new name before any
    // answer came.
    EXPECT_EQ(name_of(h.confirmed, 2), step.name);
    EXPECT_TRUE(h.pending.empty());
  }
}

TEST(HistoryUndo, OfflineUndoShowsAtOnceAndWaits) {
  History h = history_of(small_document());
  (void)local_edit(h, rename(2, "a"), "Rename");
  // Without a joined session the undo still changes the current document, but no message is handed
  // out.
  h.joined = false;
  auto out = history_undo_redo(h, false, {});
  ASSERT_TRUE(out.has_value());
  EXPECT_TRUE(out->empty());
  EXPECT_EQ(name_of(h.current, 2), "r");
  // Index 0 is the rename and index 1 the undo that waits behind it.
  EXPECT_FALSE(h.pending[1].sent);
}

TEST(HistoryUndo, WaitsBehindSentBatchesAndIsWorkedOutAgain) {
  Room room(small_document(), 2);
  room.edit(0, rename(2, "mine"), "Rename");
  room.edit(
      0, [](doc::Document& d) { edit(d, 2).visible = false; }, "Hide");
  room.undo(0);  // undoes the hide; waits behind two sent batches
  History& h = room.h(0);
  // The two messages are the rename and the hide; the undo adds none while they are unanswered.
  EXPECT_EQ(room.guests[0].outbox.size(), 2u);
  EXPECT_FALSE(h.pending[2].sent);
  EXPECT_EQ(kinds(h),
            (std::vector<BatchKind>{BatchKind::Edit, BatchKind::Edit, BatchKind::Undo, BatchKind::FollowUp}));
  // A new edit waits too.
  room.edit(
      0, [](doc::Document& d) { edit(d, 2).locked = true; }, "Lock");
  // The count stays at two, so the lock has not overtaken the waiting undo.
  EXPECT_EQ(room.guests[0].outbox.size(), 2u);
  room.deliver();
  room.expect_converged();
  // The undo took back the hide alone: the rename before it and the lock after it both hold.
  const doc::Node* n = room.hub.document.document.node(2);
  EXPECT_EQ(n->name, "mine");
  EXPECT_TRUE(n->visible);
  EXPECT_TRUE(n->locked);
}

TEST(HistoryUndo, NeverOverwritesAnotherClientsField) {
  struct Case {
    const char* name;
    std::function<void(doc::Document&)> other;  // guest 1's edit after guest 0's
    const char* name_after;
    bool visible_after;
  };
  // Guest 0 changes two fields, and guest 1 then touches one, the other, or neither. Undo has to
  // decide field by field, not for the change as a whole.
  const Case cases[] = {
      {"other renamed: the rename stays theirs, the hide is undone",
       [](doc::Document& d) { edit(d, 2).name = "theirs"; }, "theirs", true},
      {"other showed it again: the name is undone, visibility stays theirs",
       [](doc::Document& d) { edit(d, 2).visible = true; }, "r", true},
      {"other touched nothing of it", [](doc::Document& d) { d.name = "renamed file"; }, "r", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Room room(small_document(), 2);
    room.edit(
        0,
        [](doc::Document& d) {
          edit(d, 2).name = "mine";
          edit(d, 2).visible = false;
        },
        "Edit");
    // Delivered before guest 1 edits, so that the second edit is made on top of the first.
    room.deliver();
    room.edit(1, c.other);
    room.deliver();
    room.undo(0);
    room.deliver();
    room.expect_converged();
    const doc::Node* n = room.hub.document.document.node(2);
    EXPECT_EQ(n->name, c.name_after);
    EXPECT_EQ(n->visible, c.visible_after);
    // Redo brings back only what undo took back.
    room.undo(0, true);
    room.deliver();
    room.expect_converged();
    // Where undo had put r back, redo brings mine again. Where the name belongs to guest 1, it
    // stays theirs through both steps.
    EXPECT_EQ(room.hub.document.document.node(2)->name,
              std::string(c.name_after) == "r" ? "mine" : c.name_after);
  }
}

TEST(HistoryUndo, CreatedFrameWithSomeoneElsesLayerInsideStays) {
  Room room(small_document(), 2);
  NodeId frame = 0;
  NodeId inner = 0;
  room.edit(0, [&](doc::Document& d) {
    frame = add(d, 1, doc::NodeType::Frame, "frame");
    inner = add(d, frame, doc::NodeType::Rectangle, "mine inside");
  });
  // Guest 1 needs the frame in its own document before it can add a layer to it.
  room.deliver();
  NodeId theirs = 0;
  room.edit(1, [&](doc::Document& d) { theirs = add(d, frame, doc::NodeType::Rectangle, "theirs"); });
  room.deliver();
  room.undo(0);
  room.deliver();
  room.expect_converged();
  const doc::Document& doc = room.hub.document.document;
  // The frame holds a layer that is not part of the undone change, so it cannot be deleted. The
  // walk goes one level down and deletes the inner layer by itself.
  ASSERT_NE(doc.node(frame), nullptr);
  EXPECT_EQ(doc.node(inner), nullptr);
  EXPECT_EQ(doc.node(frame)->children, (std::vector<NodeId>{theirs}));
}

TEST(HistoryUndo, MoveWhoseParentWasTakenOverStays) {
  doc::Document d = small_document();
  // Both frames are in the starting document, so the edit records just the move and the undo has
  // no layer to create or delete.
  const NodeId f1 = add(d, 1, doc::NodeType::Frame, "f1");
  const NodeId f2 = add(d, 1, doc::NodeType::Frame, "f2");
  Room room(d, 2);
  room.edit(
      0, [&](doc::Document& x) { ASSERT_TRUE(doc::reparent_node(x, 2, f1, 0)); }, "Move");
  room.deliver();
  room.edit(1, [&](doc::Document& x) { ASSERT_TRUE(doc::reparent_node(x, 2, f2, 0)); });
  room.deliver();
  // Read before the undo, because the position has to stay as well: with the parent lost, the old
  // position under f1 must not be written under f2.
  const std::string key = *room.hub.document.position_keys.find(2);
  room.undo(0);
  room.deliver();
  room.expect_converged();
  EXPECT_EQ(room.hub.document.document.node(2)->parent, std::optional<NodeId>(f2));
  EXPECT_EQ(*room.hub.document.position_keys.find(2), key);
}

}  // namespace
}  // namespace sketvane::collab
