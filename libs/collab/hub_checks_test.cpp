/*
 * Drives the hub's batch checks, refusal fixes, history and snapshots through small documents and
 * compares the results with exact text, sequence numbers and sizes. Batches go in by two routes:
 * apply_error calls the checks and the commit alone, while hub_handle_message adds the batch id
 * filter, the history and the answering events. The steps of a test share one hub, so their order
 * matters: an accepted batch raises the sequence and may leave tombstones that later steps rely
 * on. The snapshot tests go full circle, from a document to operations to a rebuilt document whose
 * diff against the first is empty.
 */
#include "collab/hub_checks.hpp"

#include <gtest/gtest.h>

#include <string>

#include "base/json/reader.hpp"
#include "collab/apply.hpp"
#include "collab/document_diff.hpp"
#include "collab/field_compare.hpp"
#include "collab/history.hpp"
#include "collab/hub_test_support_p.hpp"

namespace sketvane::collab {
namespace {

using namespace testing;
using Lines = std::vector<std::string>;

// Puts the client in the high 32 bits and the counter in the low ones: id_of(3, 5) is 3 *
// 4294967296 + 5 = 12884901893. The client is widened to NodeId before the shift because a 32-bit
// value can't be shifted by 32.
constexpr NodeId id_of(std::uint32_t client, std::uint32_t n) { return (NodeId{client} << 32) | n; }

// A Create of a rectangle like layer 2 under page 1, with another id.
RecordOp create_rect(const HubDocument& hub, NodeId id, std::string position = "a5") {
  // Layer 2 must still be in the hub's document at this point, since the node pointer is
  // dereferenced without a check.
  auto op = node_create_op(*hub.document.document.node(2), std::move(position));
  EXPECT_TRUE(op.has_value());
  auto& create = std::get<RecordOp::Create>(op->value);
  // Only the id, parent and position differ from layer 2; its kind and other properties are
  // carried over.
  create.id = id;
  create.parent = 1;
  return *op;
}

// Puts the style into a scratch document and reads it back with entry_value, so the Put carries
// the same JSON as a real style entry. The result has two levels, the outer one for an error and
// the inner one for an absent entry, and both are checked before the double dereference.
RecordOp put_style(const std::string& id) {
  doc::Document d;
  doc::Style s;
  s.id = id;
  s.name = "s";
  d.styles.mut().push_back(s);
  auto value = entry_value(d, EntryKey{EntryKey::Style{id}});
  EXPECT_TRUE(value && *value);
  return RecordOp{RecordOp::Put{EntryKey{EntryKey::Style{id}}, **value}};
}

// Gives "accepted" or the reject text, so that a failing expectation shows the reason. A refusal
// must also leave the sequence where it was. No history record, batch id or view-only check is
// involved on this route.
std::string apply_error(HubDocument& hub, std::uint32_t author, std::uint64_t base_seq,
                        std::vector<RecordOp> changes) {
  const std::uint64_t seq = hub.seq;
  auto r = hub_apply_batch(hub, author, base_seq, changes);
  if (r) return "accepted";
  EXPECT_EQ(hub.seq, seq);
  return reject_reason_text(r.error());
}

TEST(HubApplyBatch, SizeAndSequence) {
  HubDocument hub = small_hub();
  hub.max_batch_changes = 2;
  EXPECT_EQ(apply_error(hub, 1, 0, {set_name(2, "a"), set_name(2, "b")}), "accepted");
  // The sequence counts batches, not changes: two changes raise it by one, and the later of two
  // writes to the same field stays.
  EXPECT_EQ(hub.seq, 1u);
  EXPECT_EQ(hub.document.document.node(2)->name, "b");
  EXPECT_EQ(apply_error(hub, 1, 0, {set_name(2, "a"), set_name(2, "b"), set_name(2, "c")}),
            "3 changes in one batch (at most 2)");
  // A base may equal the hub's sequence or lie behind it, but not ahead of it.
  EXPECT_EQ(apply_error(hub, 1, 2, {set_name(2, "a")}), "protocol error: based on sequence 2, but the server is at 1");
  // Moves the sequence on without any history, so the next batch is 500 behind. It is still
  // accepted and its write wins, so an old base alone is no reason to refuse.
  hub.seq = 500;
  EXPECT_EQ(apply_error(hub, 1, 0, {set_name(2, "old base")}), "accepted");
  EXPECT_EQ(hub.seq, 501u);
  EXPECT_EQ(hub.document.document.node(2)->name, "old base");
}

TEST(HubApplyBatch, NewNodesStayInTheAuthorsIdSpaceUnlessDeletedBefore) {
  HubDocument hub = small_hub();
  const NodeId of3 = id_of(3, 5);
  // The id's high 32 bits are 3, so client 2 may not introduce it, while the same operation passes
  // for client 3 below.
  EXPECT_EQ(apply_error(hub, 2, 0, {create_rect(hub, of3)}),
            fmt::format("new node {} isn't in client 2's id space", of3));
  EXPECT_EQ(apply_error(hub, 3, 0, {create_rect(hub, of3)}), "accepted");
  // Any layer id can be deleted by a client that doesn't own it. The tombstone this leaves is what
  // lets client 2 create the id again two steps later.
  EXPECT_EQ(apply_error(hub, 2, 0, {RecordOp{RecordOp::Delete{of3}}}), "accepted");
  EXPECT_TRUE(hub.deleted_nodes.contains(of3));
  // Client 2 undoes its deletion: the layer comes back under client 3's id.
  EXPECT_EQ(apply_error(hub, 2, 0, {create_rect(hub, of3)}), "accepted");
  // Bringing the layer back uses up its tombstone.
  EXPECT_FALSE(hub.deleted_nodes.contains(of3));
  // An existing layer's id may be "created" again (a replacement).
  EXPECT_EQ(hub.seq, 3u);
  // Created and deleted in one batch: tombstoned.
  const NodeId temp = id_of(2, 9);
  // The layer is never part of a committed document, yet its id still ends up among the deleted
  // ones.
  EXPECT_EQ(apply_error(hub, 2, 0, {create_rect(hub, temp), RecordOp{RecordOp::Delete{temp}}}), "accepted");
  EXPECT_TRUE(hub.deleted_nodes.contains(temp));
}

TEST(HubApplyBatch, NewEntriesStayInTheAuthorsIdSpace) {
  HubDocument hub = small_hub();
  // The ownership check refuses an entry only if its owner is a known client. 4294967297 is 1 *
  // 4294967296 + 1, so the style is client 1's, and without this line it would be accepted like
  // client 4's below.
  hub.clients[1] = Processed{};
  EXPECT_EQ(apply_error(hub, 2, 0, {put_style("S:4294967297")}),
            "new style S:4294967297 isn't in client 2's id space (it is client 1's)");
  EXPECT_EQ(apply_error(hub, 2, 0, {put_style("S:8589934593")}), "accepted");  // its own range
  EXPECT_EQ(apply_error(hub, 2, 0, {put_style("S:abc")}), "accepted");          // owner 0, unknown
  EXPECT_EQ(apply_error(hub, 2, 0, {put_style("S:17179869185")}), "accepted");  // client 4, unknown
  // Ids without a readable number have owner 0. Once a client 0 is known, such an id counts as
  // that client's and "S:x1" is refused, although "S:abc" passed before.
  hub.clients[0] = Processed{};
  EXPECT_EQ(apply_error(hub, 2, 0, {put_style("S:x1")}), "new style S:x1 isn't in client 2's id space (it is client 0's)");
  // A style of client 1 that a batch removed may be brought back by anyone.
  EXPECT_EQ(apply_error(hub, 1, 0, {put_style("S:4294967297")}), "accepted");
  // The removal leaves an entry tombstone, which lifts the ownership check for the next Put of
  // this id; that Put clears it again.
  EXPECT_EQ(apply_error(hub, 1, 0, {RecordOp{RecordOp::Remove{EntryKey{EntryKey::Style{"S:4294967297"}}}}}),
            "accepted");
  EXPECT_TRUE(hub.deleted_entries.contains(EntryKey{EntryKey::Style{"S:4294967297"}}));
  EXPECT_EQ(apply_error(hub, 2, 0, {put_style("S:4294967297")}), "accepted");
  EXPECT_FALSE(hub.deleted_entries.contains(EntryKey{EntryKey::Style{"S:4294967297"}}));
}

TEST(HubApplyBatch, LayerLimit) {
  HubDocument hub = small_hub();
  // The page counts as a layer: page 1 and layer 2 are there already, so layer 7 reaches the limit
  // of 3 exactly and layer 8 would be the fourth. The author is 0 because ids this small have zero
  // in their high 32 bits.
  hub.max_layers = 3;
  EXPECT_EQ(apply_error(hub, 0, 0, {create_rect(hub, 7)}), "accepted");
  EXPECT_EQ(apply_error(hub, 0, 0, {create_rect(hub, 8)}), "more than 3 layers");
}

TEST(HubBatches, ChangeOfALayerSomeoneDeletedIsRejectedWithItsDelete) {
  HubDocument hub = small_hub();
  const std::uint32_t a = join(hub, hello("a"), false, 1);
  const std::uint32_t b = join(hub, hello("b"), false, 2);
  // Accepted changes go to every client, the sender included, as a single event that carries the
  // new sequence.
  const auto accepted = hub_handle_message(hub, a, batch(1, {RecordOp{RecordOp::Delete{2}}}));
  const auto* changes = only<ServerMessage::Changes>(accepted, HubTarget::ToAll, a);
  ASSERT_NE(changes, nullptr);
  EXPECT_EQ(changes->accepted.seq, 1u);
  EXPECT_EQ(hub.history.size(), 1u);

  // The hub has no layer 2 any more, so setting client b back to the hub's state means deleting
  // the layer there too.
  const auto events = hub_handle_message(hub, b, batch(1, {set_name(2, "late")}));
  const auto* reject = only<ServerMessage::Reject>(events, HubTarget::ToClient, b);
  ASSERT_NE(reject, nullptr);
  EXPECT_EQ(reject->reason, "a layer it changes was deleted by someone else");
  EXPECT_EQ(ops_text(reject->fixes), Lines{"delete 2"});

  // Deleting what is already gone is no failure.
  EXPECT_NE(only<ServerMessage::Changes>(hub_handle_message(hub, b, batch(2, {RecordOp{RecordOp::Delete{2}}})),
                                         HubTarget::ToAll, b),
            nullptr);
  // The refused batch 1 is remembered beside the highest id handled, which moved on to 2.
  EXPECT_EQ(hub.clients.at(b), (Processed{2, {1}}));
}

TEST(HubBatches, SameBatchIdTwiceIsIgnored) {
  HubDocument hub = small_hub();
  const std::uint32_t a = join(hub, hello(), false, 1);
  // Batch ids may skip numbers but must rise. Only the highest one is kept, so after 4 a batch 3
  // counts as handled even though it never arrived.
  EXPECT_EQ(hub_handle_message(hub, a, batch(4, {set_name(2, "x")})).size(), 1u);
  EXPECT_TRUE(hub_handle_message(hub, a, batch(4, {set_name(2, "y")})).empty());
  EXPECT_TRUE(hub_handle_message(hub, a, batch(3, {set_name(2, "y")})).empty());
  EXPECT_EQ(hub.seq, 1u);
  EXPECT_EQ(hub.document.document.node(2)->name, "x");
}

TEST(RefusalFixes, WholeListsOnceAndLayersInOrder) {
  HubDocument hub = small_hub();
  doc::Style style;
  style.id = "S:1";
  // Written straight into the document, so "S:1" exists at the hub without a batch or a sequence
  // step; "S:9" stays absent.
  hub.document.document.styles.mut().push_back(style);
  const auto order = base::json::Value(base::json::Array{base::json::Value("S:1")});
  // These changes are never applied. refusal_fixes takes from them only what they touch and reads
  // the values from the hub, where page 1 and layer 2 still exist.
  const std::vector<RecordOp> changes{
      RecordOp{RecordOp::SetDoc{DocField::StyleOrder, order}},
      set_name(2, "x"),
      RecordOp{RecordOp::SetDoc{DocField::StyleOrder, order}},
      RecordOp{RecordOp::Delete{1}},
      create_rect(hub, 77),
      RecordOp{RecordOp::Remove{EntryKey{EntryKey::Style{"S:1"}}}},
      RecordOp{RecordOp::Put{EntryKey{EntryKey::Style{"S:9"}}, base::json::Value(1)}},
      RecordOp{RecordOp::SetDoc{DocField::Name, base::json::Value("n")}},
  };
  auto fixes = refusal_fixes(hub, changes);
  ASSERT_TRUE(fixes) << fixes.error().to_string();
  Lines lines;
  // Cuts each line at its second space, so "set 2 name ..." becomes "set 2". A line without a
  // second space, such as "delete 77", is kept whole because find then returns npos.
  for (auto line : ops_text(*fixes)) lines.push_back(line.substr(0, line.find(' ', line.find(' ') + 1)));
  // Fixes for layers come before those for the document, and a page comes before its child so that
  // the parent is there when the child is created.
  EXPECT_EQ(lines, (Lines{"set 2",        // the Set's field
                          "delete 77",    // created here, absent at the hub
                          "create 1",     // the deleted page with its subtree
                          "create 2",
                          "setDoc styles",  // both order changes: one whole list
                          "put style/S:1",
                          "remove style/S:9",
                          "setDoc name"}));
}

TEST(RefusalFixes, CreateOfAnExistingLayerRestoresEveryField) {
  HubDocument hub = small_hub();
  // Id 2 exists at the hub, so this Create would have replaced the layer. The answer is therefore
  // one Set for each node field, parent and position first, rather than a Delete.
  auto fixes = refusal_fixes(hub, std::vector<RecordOp>{create_rect(hub, 2)});
  ASSERT_TRUE(fixes);
  ASSERT_FALSE(fixes->empty());
  const auto& first = std::get<RecordOp::Set>(fixes->front().value);
  EXPECT_EQ(first.prop, NodeField::Parent);
  EXPECT_EQ(testing::text(first.value), "1");
  const auto& second = std::get<RecordOp::Set>((*fixes)[1].value);
  EXPECT_EQ(second.prop, NodeField::Position);
  EXPECT_EQ(fixes->size(), doc::kNodeFieldCount);
}

TEST(HubHistory, TrimmingAndCatchUp) {
  HubDocument hub = small_hub();
  const std::uint32_t a = join(hub, hello(), false, 1);
  // Batches 1 to 3 get sequences 1 to 3, and the limit of two drops the oldest, which leaves 2 and
  // 3.
  hub.history_max_batches = 2;
  for (std::uint64_t b = 1; b <= 3; ++b) hub_handle_message(hub, a, batch(b, {set_name(2, "n")}));
  ASSERT_EQ(hub.history.size(), 2u);
  EXPECT_EQ(hub.history.front().seq, 2u);
  EXPECT_EQ(hub.history_changes, 2u);
  // Each record is estimated at 32 for the Set plus 1 + 2 for the string "n", so the two add up to
  // 70. The totals must shrink along with the dropped records.
  EXPECT_EQ(hub.history_bytes, 2 * estimated_op_size(set_name(2, "n")));

  // One batch over the byte budget empties the history.
  hub.history_max_bytes = 100;
  // This record alone is estimated at 32 + 200 + 2 = 234 bytes, over the budget of 100, so
  // trimming goes on until it is dropped as well. The batch itself stays committed and the
  // sequence reaches 4.
  hub_handle_message(hub, a, batch(4, {set_name(2, std::string(200, 'x'))}));
  EXPECT_TRUE(hub.history.empty());
  EXPECT_EQ(hub.history_changes, 0u);
  EXPECT_EQ(hub.history_bytes, 0u);
  EXPECT_EQ(hub.seq, 4u);
  hub_leave(hub, a, 1);

  // With an empty history only a client already at sequence 4 can be caught up by a delta. One
  // that stopped at 3 misses batch 4 and needs the whole document, while the second rejoin, at 4,
  // gets a delta with no batches.
  auto older = hub_join(hub, rejoin_hello(a, 3), false, 2);
  ASSERT_TRUE(older);
  EXPECT_TRUE(std::holds_alternative<CatchUp::Snapshot>(
      std::get<ServerMessage::Welcome>(older->events[0].message.value).catch_up.value));
  hub_leave(hub, a, 2);
  auto current = hub_join(hub, rejoin_hello(a, 4), false, 3);
  ASSERT_TRUE(current);
  const auto& delta = std::get<CatchUp::Delta>(std::get<ServerMessage::Welcome>(current->events[0].message.value).catch_up.value);
  EXPECT_TRUE(delta.batches.empty());
}

TEST(HubHistory, EstimatedSizes) {
  auto parse = [](std::string_view text) { return *base::json::parse(text); };
  // Null, booleans and numbers count 8, and a string its length plus 2. An array is 2 plus its
  // elements; an object is 2 plus, for each member, the key's length, 3 and the value, so {"ab":1}
  // gives 2 + 2 + 3 + 8 = 15.
  EXPECT_EQ(estimated_value_size(parse("null")), 8u);
  EXPECT_EQ(estimated_value_size(parse("1.5")), 8u);
  EXPECT_EQ(estimated_value_size(parse("\"abc\"")), 5u);
  EXPECT_EQ(estimated_value_size(parse("[true,\"\"]")), 2u + 8u + 2u);
  EXPECT_EQ(estimated_value_size(parse("{\"ab\":1}")), 2u + 2u + 8u + 3u);
  // Each kind of operation has a fixed part: 16 for Delete, 32 for Set and SetDoc, 64 for Create,
  // Put and Remove. The values are added to it.
  EXPECT_EQ(estimated_op_size(RecordOp{RecordOp::Delete{1}}), 16u);
  EXPECT_EQ(estimated_op_size(RecordOp{RecordOp::Remove{}}), 64u);
  EXPECT_EQ(estimated_op_size(set_name(1, "ab")), 32u + 4u);
  EXPECT_EQ(estimated_op_size(RecordOp{RecordOp::SetDoc{DocField::Name, base::json::Value(true)}}), 40u);
  EXPECT_EQ(estimated_op_size(RecordOp{RecordOp::Put{{}, base::json::Value()}}), 72u);
  RecordOp::Create c{.id = 1, .kind = parse("{}"), .parent = {}, .position = "a0", .props = {}};
  c.props.emplace_back(NodeField::Name, base::json::Value("x"));
  // 64 fixed, 2 for the empty kind object, 2 for the position's characters, then 16 for the
  // property and 3 for its value: 87 in all.
  EXPECT_EQ(estimated_op_size(RecordOp{c}), 64u + 2u + 2u + 16u + 3u);
  // Deep nesting is walked without recursion.
  base::json::Value deep{base::json::Array{}};
  // Wraps the innermost empty array 20000 times, which makes 20001 arrays of 2 bytes each. Moving
  // the value avoids copying the whole nest at every step.
  for (int i = 0; i < 20000; ++i) {
    base::json::Array wrap;
    wrap.push_back(std::move(deep));
    deep = base::json::Value(std::move(wrap));
  }
  EXPECT_EQ(estimated_value_size(deep), 2u * 20001u);
}

TEST(HubHelpers, RestoreOpAndLabels) {
  const base::json::Value v("x");
  EXPECT_EQ(ops_text({*restore_op(FieldKey{FieldKey::Field{3, NodeField::Name}}, v)}), Lines{"set 3 name \"x\""});
  // A layer or document field has no operation for "absent", so there is nothing to send; an
  // absent entry, by contrast, becomes a Remove.
  EXPECT_FALSE(restore_op(FieldKey{FieldKey::Field{3, NodeField::Name}}, std::nullopt));
  EXPECT_EQ(ops_text({*restore_op(FieldKey{FieldKey::Doc{DocField::Name}}, v)}), Lines{"setDoc name \"x\""});
  EXPECT_FALSE(restore_op(FieldKey{FieldKey::Doc{DocField::Name}}, std::nullopt));
  const EntryKey s{EntryKey::Style{"S:1"}};
  EXPECT_EQ(ops_text({*restore_op(FieldKey{FieldKey::Entry{s}}, v)}), Lines{"put style/S:1 \"x\""});
  EXPECT_EQ(ops_text({*restore_op(FieldKey{FieldKey::Entry{s}}, std::nullopt)}), Lines{"remove style/S:1"});

  EXPECT_EQ(entry_label(s), "style S:1");
  EXPECT_EQ(entry_label(EntryKey{EntryKey::Comment{3}}), "comment thread 3");
  EXPECT_EQ(entry_label(EntryKey{EntryKey::Collection{"VariableCollectionId:1"}}),
            "variable collection VariableCollectionId:1");
  EXPECT_EQ(entry_label(EntryKey{EntryKey::Variable{"VariableID:1"}}), "variable VariableID:1");
  EXPECT_EQ(entry_label(EntryKey{EntryKey::DevSnapshot{12}}), "ready-for-dev snapshot of 12");
  EXPECT_EQ(entry_label(EntryKey{EntryKey::Image{"ab"}}), "image ab");
  EXPECT_EQ(reject_reason_text(CollabError{CollabError::NoSuchNode{4}}),
            "a layer it changes was deleted by someone else");

  struct Owner {
    EntryKey key;
    std::uint32_t owner;
  };
  // The owner is the number shifted right by 32. The largest 64-bit number gives 0xFFFFFFFF and
  // the next one overflows to 0. A sign, a missing number or another list's prefix gives 0 too,
  // while comment ids are plain numbers and need no prefix.
  const Owner owners[] = {
      {{EntryKey::Style{"S:4294967297"}}, 1},
      {{EntryKey::Style{"S:18446744073709551615"}}, 0xFFFFFFFFu},
      {{EntryKey::Style{"S:18446744073709551616"}}, 0},  // beyond 64 bits
      {{EntryKey::Style{"S:"}}, 0},
      {{EntryKey::Style{"S:+4294967297"}}, 0},
      {{EntryKey::Style{"VariableID:4294967297"}}, 0},  // another list's prefix
      {{EntryKey::Variable{"VariableID:8589934592"}}, 2},
      {{EntryKey::Collection{"VariableCollectionId:4294967296"}}, 1},
      {{EntryKey::Comment{id_of(5, 1)}}, 5},
  };
  // The label names the row that failed.
  for (const auto& o : owners) EXPECT_EQ(entry_owner(o.key), o.owner) << entry_label(o.key);
}

TEST(Snapshot, PagesInOrderThenDocumentAndRebuildsTheDocument) {
  doc::Document d("two pages");
  const NodeId frame = add(d, 1, doc::NodeType::Frame);
  add(d, frame);
  const NodeId page2 = testing::add_page(d, "Second");
  add(d, page2);
  // Gives the document a field besides its name, so the snapshot has at least seven operations.
  d.document_colors.push_back(doc::Color{});
  const KeyedDocument keyed = keyed_document(d);
  auto ops = snapshot_operations(keyed);
  ASSERT_TRUE(ops) << ops.error().to_string();
  Lines lines;
  for (auto line : ops_text(*ops)) lines.push_back(line.substr(0, line.find(' ', line.find(' ') + 1)));
  ASSERT_GE(lines.size(), 7u);
  // Parents come before their children and the first page's whole subtree before the second page,
  // so applying the list in order never needs a layer that isn't there yet. Only the first six
  // lines are fixed; the document fields after the name are covered by the diff below.
  EXPECT_EQ(Lines(lines.begin(), lines.begin() + 6),
            (Lines{"create 1", "create 2", "create 3", fmt::format("create {}", page2),
                   fmt::format("create {}", page2 + 1), "setDoc name"}));

  KeyedDocument rebuilt{empty_document(), {}};
  auto applied = apply_operations(rebuilt, *ops, false);
  ASSERT_TRUE(applied) << applied.error().to_string();
  // An empty diff shows that nothing the diff compares was lost or added on the way.
  auto diff = diff_documents(rebuilt, d);
  ASSERT_TRUE(diff);
  EXPECT_EQ(ops_text(diff->ops), Lines{});
}

// The page that holds components brought in from libraries is kept out of
// the page list; a guest that joins needs it all the same, or its
// instances of those components lose their main components.
TEST(Snapshot, CarriesTheLibraryComponentsPage) {
  doc::Document d("with a library");
  add(d, 1);
  auto store = doc::library_components_page(d);
  ASSERT_TRUE(store);
  const NodeId component = add(d, *store, doc::NodeType::Component);
  add(d, component);
  // The library page is missing from the page list, so a snapshot that walked only this list would
  // leave out the component and its child.
  ASSERT_EQ(d.pages, std::vector<NodeId>{1});
  const KeyedDocument keyed = keyed_document(d);
  auto ops = snapshot_operations(keyed);
  ASSERT_TRUE(ops) << ops.error().to_string();

  // Goes through document_from_snapshot, the one-call route from operations to a document, where
  // the test above applies them by hand.
  auto rebuilt = document_from_snapshot(*ops);
  ASSERT_TRUE(rebuilt) << rebuilt.error().to_string();
  EXPECT_EQ(rebuilt->document.pages, std::vector<NodeId>{1});
  ASSERT_NE(rebuilt->document.node(component + 1), nullptr);
  EXPECT_EQ(rebuilt->document.node(component + 1)->parent, component);
  auto diff = diff_documents(*rebuilt, d);
  ASSERT_TRUE(diff);
  EXPECT_EQ(ops_text(diff->ops), Lines{});
}

TEST(Snapshot, EmptyDocumentHasNothing) {
  const doc::Document d = empty_document();
  EXPECT_EQ(d.nodes().size(), 0u);
  EXPECT_TRUE(d.pages.empty());
  EXPECT_FALSE(d.current_page);
  EXPECT_TRUE(d.name.empty());
  // Empty fields are left out altogether, so there isn't even a "setDoc name".
  auto ops = snapshot_operations(KeyedDocument{d, {}});
  ASSERT_TRUE(ops);
  EXPECT_TRUE(ops->empty());
}

}  // namespace
}  // namespace sketvane::collab
