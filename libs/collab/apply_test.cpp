/*
 * Runs short operation lists through apply_operations on small in-memory documents and compares
 * the resulting tree, keys, report or error with expected values. Most tests start from fixture(),
 * build operations with the one-line helpers and pass them to run(), which changes the document in
 * place and is strict unless told otherwise. Table-driven tests take a fresh fixture for each
 * case, because a failed strict call keeps the operations applied before the failure. Tests that
 * reuse one document over several calls depend on the state the earlier calls left. Layer
 * operations come first, then the document's own fields and keyed entries.
 */
#include "base/base64.hpp"
#include "collab/apply.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/json/reader.hpp"
#include "base/json/typed_codec.hpp"
#include "collab/field_value.hpp"
#include "collab/test_support_p.hpp"
#include "doc/tree/node_kind_json.hpp"
#include "doc/tree/tree.hpp"
#include "doc/tree/library_json.hpp"
#include "doc/tree/walk_limits.hpp"
#include "doc/values/dev_snapshot_json.hpp"
#include "doc/values/image_json.hpp"
#include "doc/values/comment_json.hpp"
#include "doc/variables/style_json.hpp"

namespace sketvane::collab {
namespace {

namespace j = base::json;
using doc::NodeType;
using testing::add;

// Text that does not parse is reported as a failure and replaced by a null value, so the test
// carries on.
j::Value json(std::string_view text) {
  auto v = j::parse(text);
  EXPECT_TRUE(v) << text;
  return v.value_or(j::Value());
}

j::Value kind_value(NodeType type) { return *j::to_value(doc::NodeKind::of_type(type)); }

RecordOp create(NodeId id, NodeType type, std::optional<NodeId> parent, std::string key,
                std::vector<std::pair<NodeField, j::Value>> props = {}) {
  return RecordOp{RecordOp::Create{id, kind_value(type), parent, std::move(key), std::move(props)}};
}
RecordOp set(NodeId id, NodeField field, j::Value value) { return RecordOp{RecordOp::Set{id, field, std::move(value)}}; }
RecordOp del(NodeId id) { return RecordOp{RecordOp::Delete{id}}; }
RecordOp set_doc(DocField field, j::Value value) { return RecordOp{RecordOp::SetDoc{field, std::move(value)}}; }
RecordOp put(EntryKey key, j::Value value) { return RecordOp{RecordOp::Put{std::move(key), std::move(value)}}; }
RecordOp remove(EntryKey key) { return RecordOp{RecordOp::Remove{std::move(key)}}; }

// The tests compare whole error values built here and by missing(), so any change of wording in
// the messages shows up as a failure.
CollabError other(std::string text) { return CollabError{CollabError::Other{std::move(text)}}; }
CollabError missing(NodeId id) { return CollabError{CollabError::NoSuchNode{id}}; }

// One page (1) with a frame (10) holding two rectangles (11, 12).
KeyedDocument fixture() {
  doc::Document d;
  const NodeId frame = add(d, 1, NodeType::Frame);
  add(d, frame);
  add(d, frame);
  // Ids are handed out in order of creation: the page is 1, the frame 2 and its rectangles 3 and
  // 4. The tests write these numbers out literally, so this check guards all of them.
  EXPECT_EQ(frame, 2u);
  return keyed_document(std::move(d));
}

// The operations are taken by value so that a braced list becomes a vector that lives for the
// whole call, since apply_operations only receives a span over it.
std::expected<ApplyReport, CollabError> run(KeyedDocument& k, std::vector<RecordOp> ops, bool lenient = false) {
  return apply_operations(k, ops, lenient);
}

std::string error_text(const std::expected<ApplyReport, CollabError>& r) {
  return r ? std::string("ok") : r.error().to_string();
}

TEST(Apply, CreatesFollowKeysNotListOrder) {
  // The two creations with different keys are also given in reverse, and both rounds must end in
  // the same child order.
  for (bool reversed : {false, true}) {
    KeyedDocument k = fixture();
    std::vector<RecordOp> ops{create(20, NodeType::Rectangle, 1, "a0"), create(21, NodeType::Rectangle, 1, "a1")};
    if (reversed) std::swap(ops[0], ops[1]);
    // Equal keys: the smaller id first.
    ops.push_back(create(23, NodeType::Rectangle, 1, "a1"));
    ops.push_back(create(22, NodeType::Rectangle, 1, "a1"));
    auto r = run(k, ops);
    ASSERT_TRUE(r) << error_text(r);
    const auto& children = k.document.node(1)->children;
    // The frame was keyed "a0" too, and 2 < 20.
    EXPECT_EQ(children, (std::vector<NodeId>{2, 20, 21, 22, 23}));
    EXPECT_EQ(*k.position_keys.find(22), "a1");
    // Page 1 counts as touched because its child list changed. Frame 2 does not, although it is a
    // sibling of the new layers.
    EXPECT_EQ(r->changed, (std::vector<NodeId>{1, 20, 21, 22, 23}));
    EXPECT_TRUE(k.document.changed.empty());
  }
}

// Creates in one call land where each would in a call of its own: after a
// run of children each created last, one that sorts before the last, one
// that ties on its key, a move, a reparenting or a deletion between them
// must not leave the next create at the end by mistake.
TEST(Apply, CreatesInOneCallLandWhereEachAloneWould) {
  const auto rect = [](NodeId id, NodeId parent, std::string key) {
    return create(id, NodeType::Rectangle, parent, std::move(key));
  };
  struct Case {
    const char* what;
    std::vector<RecordOp> ops;
  };
  // Expected places follow from (key, id). In the second case the children of 2 end as 3, 4, 22
  // (a3), 24 (a4), 20 (a5), 21 (a6), 23 (a7). With equal keys, 30, 29 and 31 at a5 sort by id to
  // 29, 30, 31, and 28 at a6 comes last although its id is the smallest.
  const Case cases[] = {
      {"each after the last", {rect(20, 2, "a2"), rect(21, 2, "a3"), rect(22, 2, "a4"), rect(23, 2, "a5")}},
      {"one before the last, then after again",
       {rect(20, 2, "a5"), rect(21, 2, "a6"), rect(22, 2, "a3"), rect(23, 2, "a7"), rect(24, 2, "a4")}},
      {"equal keys", {rect(30, 2, "a5"), rect(29, 2, "a5"), rect(31, 2, "a5"), rect(28, 2, "a6")}},
      {"under two parents in turn", {rect(20, 2, "a5"), rect(21, 1, "a5"), rect(22, 2, "a6"), rect(23, 1, "a4")}},
      {"a child moved past the last",
       {rect(20, 2, "a5"), set(3, NodeField::Position, "a9"), rect(21, 2, "a6"), rect(22, 2, "b0")}},
      {"a layer moved in past the last",
       {rect(20, 2, "a5"), set(21, NodeField::Name, "x"), rect(40, 1, "a7"), set(40, NodeField::Position, "a9"),
        set(40, NodeField::Parent, j::Value(2)), rect(41, 2, "a6")}},
      {"a failed create between", {rect(20, 2, "a5"), rect(21, 3, "a6"), rect(22, 2, "a7")}},
      {"a deletion between", {rect(20, 2, "a5"), rect(21, 2, "a6"), del(21), rect(22, 2, "a5"), rect(23, 2, "a7")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    KeyedDocument together = fixture();
    (void)run(together, c.ops, true);
    // With one call for each operation nothing can carry over from one placement to the next, so
    // this tree serves as the reference. Both sides run lenient because one case contains a create
    // that is refused.
    KeyedDocument alone = fixture();
    for (const RecordOp& op : c.ops) (void)run(alone, {op}, true);
    // Some cases also place layers on page 1, so both child lists are compared.
    for (const NodeId parent : {1, 2}) {
      SCOPED_TRACE(parent);
      ASSERT_NE(together.document.node(parent), nullptr);
      EXPECT_EQ(together.document.node(parent)->children.to_vector(), alone.document.node(parent)->children.to_vector());
    }
  }
  // The first case by hand: the fixture's two rectangles, then the four.
  KeyedDocument k = fixture();
  // The loop above compares two runs of the same function and would miss a mistake common to both.
  // This literal list pins the actual order.
  ASSERT_TRUE(run(k, cases[0].ops));
  EXPECT_EQ(k.document.node(2)->children, (std::vector<NodeId>{3, 4, 20, 21, 22, 23}));
}

// Long runs of operations in one call, under a parent whose children stand
// in key order and one whose children do not (a list of a file made before
// keys were kept in order): each lands where it would in a call of its own,
// and a list in key order is in key order after every operation.
TEST(Apply, RandomRunsInOneCallLandWhereEachAloneWould) {
  const auto make = [] {
    doc::Document d;
    const NodeId ordered = add(d, 1, NodeType::Frame);
    const NodeId unordered = add(d, 1, NodeType::Frame);
    for (int i = 0; i < 24; ++i) add(d, ordered);
    for (int i = 0; i < 24; ++i) add(d, unordered);
    KeyedDocument k = keyed_document(std::move(d));
    // The second frame's children keyed against their list order.
    const std::vector<NodeId> children = k.document.node(unordered)->children.to_vector();
    // Only the keys are replaced; the child list keeps its order. The keys run a0, a7, a4, a1, a8
    // and so on, so neighbours are out of order, and with 24 children on ten keys there are ties
    // as well.
    for (std::size_t i = 0; i < children.size(); ++i) {
      k.position_keys.set(children[i], fmt::format("a{}", (i * 7) % 10));
    }
    return k;
  };
  const KeyedDocument start = make();
  // Page 1 is followed by the two frames, 2 and 3, then the first frame's rectangles 4 to 27 and
  // the second's 28 to 51.
  const NodeId ordered = 2;
  const NodeId unordered = 3;
  ASSERT_TRUE(start.document.node(ordered) && start.document.node(unordered));
  std::uint64_t seed = 0x9e3779b97f4a7c15u;
  // A small xorshift generator with a fixed start, so each run of the test sees the same
  // operations. The state must not be zero, because shifting and xoring zero gives zero forever.
  const auto next = [&seed](std::uint64_t bound) {
    seed ^= seed << 13;
    seed ^= seed >> 7;
    seed ^= seed << 17;
    return seed % bound;
  };
  // Keys are drawn from a small set so that ties and near neighbours are common. A longer key
  // sorts between shorter ones: a3, then a37, then a3V, then a4.
  const auto key = [&] {
    std::string k = fmt::format("a{}", next(10));
    if (next(2)) k += static_cast<char>('0' + next(10));
    if (next(3) == 0) k += 'V';
    return k;
  };
  for (int round = 0; round < 40; ++round) {
    SCOPED_TRACE(round);
    std::vector<RecordOp> ops;
    // A round creates at most 60 layers, so they fit in its block of 100 ids and stay clear of the
    // starting ids up to 51.
    NodeId fresh = 1000 + static_cast<NodeId>(round) * 100;
    std::vector<NodeId> made;
    for (int i = 0; i < 60; ++i) {
      const NodeId parent = next(3) == 0 ? unordered : ordered;
      const std::uint64_t what = next(10);
      // About half the time, and whenever nothing has been created yet, the target is one of the
      // starting rectangles, 4 to 51. Otherwise it is a layer created earlier in this list. It may
      // already be deleted by then, which is why both runs are lenient.
      const NodeId some = made.empty() || next(2) ? static_cast<NodeId>(4 + next(48)) : made[next(made.size())];
      // Out of ten draws, six create, two change a key, one changes a parent and one deletes.
      if (what < 6) {
        ops.push_back(create(fresh, NodeType::Rectangle, parent, key()));
        made.push_back(fresh++);
      } else if (what < 8) {
        ops.push_back(set(some, NodeField::Position, j::Value(key())));
      } else if (what < 9) {
        ops.push_back(set(some, NodeField::Parent, j::Value(parent)));
      } else {
        ops.push_back(del(some));
      }
    }
    KeyedDocument together = start;
    (void)run(together, ops, true);
    KeyedDocument alone = start;
    for (const RecordOp& op : ops) (void)run(alone, {op}, true);
    for (const NodeId parent : {ordered, unordered}) {
      SCOPED_TRACE(parent);
      const std::vector<NodeId> got = together.document.node(parent)->children.to_vector();
      EXPECT_EQ(got, alone.document.node(parent)->children.to_vector());
      // The order check is for the first frame only. The second starts with its children against
      // key order, so for it the two runs only have to agree with each other.
      if (parent != ordered) continue;
      for (std::size_t i = 1; i < got.size(); ++i) {
        const std::string a = *together.position_keys.find(got[i - 1]);
        const std::string b = *together.position_keys.find(got[i]);
        // Neighbours must rise strictly by key and then by id, which also rules out the same child
        // being listed twice.
        EXPECT_TRUE(a < b || (a == b && got[i - 1] < got[i])) << a << " " << got[i - 1] << " / " << b << " " << got[i];
      }
    }
  }
}

TEST(Apply, NodeOperationErrors) {
  struct Case {
    const char* what;
    std::vector<RecordOp> ops;
    CollabError error;
  };
  // Each case is a single operation, so the returned error is its own. Where several rules are
  // broken the table fixes which one answers: giving page 1 the parent 2 would also close a cycle,
  // but the page rule is the one reported.
  const Case cases[] = {
      {"page with parent", {create(20, NodeType::Page, 1, "a5")}, other("pages, and only pages, have no parent")},
      {"frame without parent", {create(20, NodeType::Frame, std::nullopt, "a5")},
       other("pages, and only pages, have no parent")},
      {"empty key", {create(20, NodeType::Rectangle, 1, "")}, other("invalid position key \"\"")},
      {"empty key in set", {set(3, NodeField::Position, "")}, other("invalid position key \"\"")},
      {"exists", {create(3, NodeType::Rectangle, 1, "a5")}, other("node 3 already exists")},
      {"kind prop", {create(20, NodeType::Rectangle, 1, "a5", {{NodeField::Kind, kind_value(NodeType::Text)}})},
       other("a created node's kind is its own field")},
      {"parent prop", {create(20, NodeType::Rectangle, 1, "a5", {{NodeField::Parent, j::Value(1)}})},
       other("Parent is not a field")},
      {"missing parent", {create(20, NodeType::Rectangle, 99, "a5")}, missing(99)},
      {"parent under rectangle", {create(20, NodeType::Rectangle, 3, "a5")}, other("3 can't contain children")},
      {"page given a parent", {set(1, NodeField::Parent, j::Value(2))}, other("pages, and only pages, have no parent")},
      {"layer given no parent", {set(3, NodeField::Parent, j::Value())}, other("pages, and only pages, have no parent")},
      {"cycle", {set(2, NodeField::Parent, j::Value(2))}, other("moving 2 into 2 would create a cycle")},
      {"missing node", {set(77, NodeField::Name, "x")}, missing(77)},
      {"missing new parent", {set(3, NodeField::Parent, j::Value(88))}, missing(88)},
      {"page to frame", {set(1, NodeField::Kind, kind_value(NodeType::Frame))},
       other("a node can't become or stop being a page")},
      {"only page", {del(1)}, other("a file needs at least one page")},
      {"bad field value", {set(3, NodeField::Visible, j::Value(1))}, other("visible: invalid type: integer `1`, expected a boolean")},
  };
  for (const Case& c : cases) {
    KeyedDocument k = fixture();
    // Strict mode is needed here, since a lenient call would count the failure in skipped and
    // return a report with no error.
    auto r = run(k, c.ops);
    ASSERT_FALSE(r) << c.what;
    EXPECT_EQ(r.error(), c.error) << c.what << ": " << r.error().to_string();
  }
  // A value of the wrong kind is the label and the reader's text.
  KeyedDocument k = fixture();
  auto r = run(k, {set(3, NodeField::Parent, j::Value(-1))});
  ASSERT_FALSE(r);
  // Only the label is compared, because the rest of the message is the JSON reader's own wording.
  EXPECT_TRUE(r.error().to_string().starts_with("parent: ")) << r.error().to_string();
  r = run(k, {set(3, NodeField::Position, j::Value(5))});
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().to_string().starts_with("position: ")) << r.error().to_string();
}

TEST(Apply, SetsParentPositionAndKind) {
  KeyedDocument k = fixture();
  // Null on a page is nothing at all.
  auto r = run(k, {set(1, NodeField::Parent, j::Value()), set(4, NodeField::Parent, j::Value(1)),
                   set(3, NodeField::Position, "Zz"), set(4, NodeField::Kind, kind_value(NodeType::Text))});
  ASSERT_TRUE(r) << error_text(r);
  EXPECT_EQ(k.document.node(1)->children, (std::vector<NodeId>{2, 4}));
  // The kind is changed after the same layer was moved earlier in the list, so this also shows
  // that the later operation finds it under its new parent.
  EXPECT_EQ(k.document.node(4)->type(), NodeType::Text);
  // "Zz" sorts before "a0": 3 is now the first child of the frame.
  k.document.changed.clear();
  r = run(k, {create(5, NodeType::Rectangle, 2, "a8"), set(3, NodeField::Position, "a9")});
  ASSERT_TRUE(r) << error_text(r);
  // Layer 5 at a8 is first placed behind 3, which still has the key Zz. Setting 3 to a9 then moves
  // it past 5.
  EXPECT_EQ(k.document.node(2)->children, (std::vector<NodeId>{5, 3}));
}

TEST(Apply, PagesFollowKeysAndSkipTheStorePage) {
  KeyedDocument k = fixture();
  auto r = run(k, {create(30, NodeType::Page, std::nullopt, "Z0"), create(31, NodeType::Page, std::nullopt, "a8")});
  ASSERT_TRUE(r) << error_text(r);
  // Keys compare by character code, where capitals come before small letters, so Z0 puts page 30
  // ahead of page 1 and a8 puts 31 behind it.
  EXPECT_EQ(k.document.pages, (std::vector<NodeId>{30, 1, 31}));
  r = run(k, {set(30, NodeField::Position, "a9")});
  ASSERT_TRUE(r) << error_text(r);
  EXPECT_EQ(k.document.pages, (std::vector<NodeId>{1, 31, 30}));
  // The library page is never listed, even when just made.
  doc::Libraries libraries;
  libraries.store = 40;
  // The page is created before the libraries value names it as the store. It still has to stay off
  // the list, so the exclusion must hold for the state at the end of the call and not just at the
  // moment of creation.
  r = run(k, {create(40, NodeType::Page, std::nullopt, "a5"), set_doc(DocField::Libraries, *j::to_value(libraries))});
  ASSERT_TRUE(r) << error_text(r);
  EXPECT_EQ(k.document.pages, (std::vector<NodeId>{1, 31, 30}));
  // Being left off the page list does not remove the node itself.
  EXPECT_NE(k.document.node(40), nullptr);
}

TEST(Apply, DeleteReportsSubtreeAndDropsKeys) {
  KeyedDocument k = fixture();
  // Deleting an id that does not exist succeeds even in strict mode, unlike setting a field on
  // one. It adds nothing to the deleted list.
  auto r = run(k, {del(99), del(2)});
  ASSERT_TRUE(r) << error_text(r);
  EXPECT_EQ(r->deleted, (std::vector<NodeId>{2, 3, 4}));
  // The keys go with the whole subtree, not just with the layer named in the operation.
  for (NodeId id : {2, 3, 4}) EXPECT_EQ(k.position_keys.find(id), nullptr);
  EXPECT_TRUE(k.document.node(1)->children.empty());
}

TEST(Apply, LenientSkipsStrictStops) {
  const std::vector<RecordOp> ops{set(3, NodeField::Name, "one"), set(77, NodeField::Name, "x"),
                                  set(4, NodeField::Name, "three")};
  KeyedDocument lenient = fixture();
  auto r = run(lenient, ops, true);
  ASSERT_TRUE(r);
  // The failing operation sits in the middle, so a lenient run has to show one skip as well as the
  // effect of the operation after it.
  EXPECT_EQ(r->skipped, 1u);
  EXPECT_EQ(lenient.document.node(3)->name, "one");
  EXPECT_EQ(lenient.document.node(4)->name, "three");
  KeyedDocument strict = fixture();
  r = run(strict, ops);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), missing(77));
  EXPECT_EQ(strict.document.node(3)->name, "one");  // operations before the failure stay
}

TEST(Apply, FinalChecks) {
  struct Case {
    NodeField field;
    const char* value;
    const char* error;  // null: passes
  };
  // The limits are inclusive: a width of 1000000000 passes while a height one above it fails, and
  // a transform offset of -1000000000 passes. Opacity is tried on both sides of the range 0 to 1.
  const Case cases[] = {
      {NodeField::Width, "-1", "3 has an invalid size"},
      {NodeField::Height, "1000000001", "3 has an invalid size"},
      {NodeField::Width, "1000000000", nullptr},
      {NodeField::Opacity, "1.5", "3 has an invalid opacity"},
      {NodeField::Opacity, "-0.25", "3 has an invalid opacity"},
      {NodeField::Transform, "[1,0,0,1,2000000000,0]", "3 has an invalid transform"},
      {NodeField::Transform, "[1,0,0,1,-1000000000,0]", nullptr},
  };
  // Each value goes through both modes. Lenient takes it without even counting a skip, because the
  // operation itself succeeds and the range is looked at only by the final checks that strict mode
  // runs.
  for (const Case& c : cases) {
    KeyedDocument lenient = fixture();
    auto r = run(lenient, {set(3, c.field, json(c.value))}, true);
    ASSERT_TRUE(r) << c.value << ": " << error_text(r);
    EXPECT_EQ(r->skipped, 0u);
    KeyedDocument strict = fixture();
    r = run(strict, {set(3, c.field, json(c.value))});
    if (!c.error) {
      EXPECT_TRUE(r) << c.value << ": " << error_text(r);
      continue;
    }
    ASSERT_FALSE(r) << c.value;
    EXPECT_EQ(r.error(), other(c.error));
  }
  // A rectangle that was given children (only a damaged file does that)
  // fails the check once it is touched.
  KeyedDocument k = fixture();
  // The node is copied, altered and put back directly, since no operation would give a rectangle
  // children.
  doc::Node bad = *k.document.node(3);
  bad.children.push_back(4);
  k.document.put_node(doc::NodeRef(std::move(bad)), false);
  auto r = run(k, {set(3, NodeField::Name, "x")});
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), other("3 can't contain layers"));
}

TEST(Apply, EmptyListClearsChangedOnly) {
  KeyedDocument k = fixture();
  // A mark left over from before the call. It must be cleared from the document and must not turn
  // up in the report, which covers this call alone.
  k.document.changed.insert(3);
  const doc::Document before = k.document;
  auto r = run(k, {});
  ASSERT_TRUE(r);
  EXPECT_TRUE(r->changed.empty() && r->deleted.empty());
  EXPECT_TRUE(k.document.changed.empty());
  EXPECT_EQ(k.document.pages, before.pages);
  // Strict mode still wants a page.
  k.document.pages.clear();
  // Page node 1 is still in the tree. Only the list is empty, and a call without operations does
  // not fill it again.
  r = run(k, {});
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), other("a file needs at least one page"));
}

// A chain of groups longer than the walks may follow: the move that would
// close a cycle through it cannot be proven safe, so it is refused.
TEST(Apply, MoveUnderAnOverlongChainIsRefused) {
  KeyedDocument k = fixture();
  NodeId parent = 2;
  const NodeId first = 100;
  // Counting both ends, the chain has kMaxAncestors + 6 groups, so a walk up from its bottom
  // passes the limit before it reaches the page.
  const NodeId last = first + doc::kMaxAncestors + 5;
  for (NodeId id = first; id <= last; ++id) {
    doc::Node g = doc::Node::make(id, doc::NodeKind::of_type(NodeType::Group), "", 1, 1);
    // The chain is linked by hand because operations refuse such depth. Both directions have to be
    // set: the group's parent here and the parent's child list below.
    g.parent = parent;
    k.document.put_node(doc::NodeRef(std::move(g)), false);
    k.document.get_node_mut(parent)->children.push_back(id);
    parent = id;
  }
  // The chain's top under its own bottom: a cycle that only a full walk sees.
  KeyedDocument cycle = k;
  auto r = run(cycle, {set(first, NodeField::Parent, j::Value(last))});
  ASSERT_FALSE(r);
  // Comparing the old parent shows that the refusal came before anything was moved. The exact
  // error is left open.
  EXPECT_EQ(cycle.document.node(first)->parent, std::optional<NodeId>(2));
  // A plain layer under the bottom would sit too deep.
  r = run(k, {set(3, NodeField::Parent, j::Value(last))});
  ASSERT_FALSE(r);
  EXPECT_EQ(k.document.node(3)->parent, std::optional<NodeId>(2));
  // Creating is held to the same depth limit as moving, and a refused create must leave no node
  // behind.
  r = run(k, {create(5, NodeType::Rectangle, last, "a0")});
  ASSERT_FALSE(r);
  EXPECT_EQ(k.document.node(5), nullptr);
}

TEST(Apply, CurrentPageMustNameAPage) {
  KeyedDocument k = fixture();
  auto r = run(k, {set_doc(DocField::CurrentPage, j::Value(3))});
  // Id 3 is a well-formed number but names a rectangle. That is not an error: the call succeeds
  // and the document ends up with no current page. The -3 further down cannot be read as an id at
  // all and does fail.
  ASSERT_TRUE(r) << error_text(r);
  EXPECT_EQ(k.document.current_page, std::nullopt);
  r = run(k, {create(30, NodeType::Page, std::nullopt, "a8"), set_doc(DocField::CurrentPage, j::Value(30))});
  // A page made by an earlier operation of the same call is already good enough to become the
  // current one.
  ASSERT_TRUE(r) << error_text(r);
  EXPECT_EQ(k.document.current_page, std::optional<NodeId>(30));
  r = run(k, {set_doc(DocField::CurrentPage, j::Value())});
  ASSERT_TRUE(r);
  EXPECT_EQ(k.document.current_page, std::nullopt);
  r = run(k, {set_doc(DocField::CurrentPage, j::Value(-3))});
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().to_string().starts_with("current_page: ")) << r.error().to_string();
}

// ---- document entries ----

std::vector<std::string> ids(const std::vector<doc::Style>& styles) {
  std::vector<std::string> out;
  // The name is appended when there is one, so that entries sharing an id can be told apart, as in
  // d/A and d/B.
  for (const auto& s : styles) out.push_back(s.id + (s.name.empty() ? "" : "/" + s.name));
  return out;
}

doc::Style style(std::string id, std::string name = "") {
  doc::Style s;
  s.id = std::move(id);
  s.name = std::move(name);
  return s;
}

j::Value order(std::vector<std::string> list) {
  j::Array a;
  for (auto& s : list) a.push_back(j::Value(s));
  return j::Value(std::move(a));
}

TEST(ApplyEntries, ReorderEntries) {
  struct Case {
    std::vector<doc::Style> styles;
    std::vector<std::string> order;
    std::vector<std::string> expected;
  };
  // In the last case "d" takes the first entry with that id, d/A, then "c" takes c/C, and the
  // second d, never named again, follows at the end. Unknown ids such as "x" are passed over.
  const Case cases[] = {
      {{style("s1"), style("s2"), style("s3")}, {"s2", "s1"}, {"s2", "s1", "s3"}},
      {{style("s1"), style("s2"), style("s3")}, {"x", "s3"}, {"s3", "s1", "s2"}},
      {{style("s1"), style("s2")}, {}, {"s1", "s2"}},
      {{style("d", "A"), style("d", "B")}, {"d"}, {"d/A", "d/B"}},
      {{style("d", "A"), style("d", "B")}, {"d", "d"}, {"d/A", "d/B"}},
      {{style("c", "C"), style("d", "A"), style("d", "B")}, {"d", "c"}, {"d/A", "c/C", "d/B"}},
  };
  for (const Case& c : cases) {
    KeyedDocument k = fixture();
    k.document.styles = c.styles;
    auto r = run(k, {set_doc(DocField::StyleOrder, order(c.order))});
    ASSERT_TRUE(r) << error_text(r);
    EXPECT_EQ(ids(k.document.styles), c.expected);
  }
  KeyedDocument k = fixture();
  // Comments are keyed by number, so an order made of strings cannot be read, although the same
  // list would do for styles.
  auto r = run(k, {set_doc(DocField::CommentOrder, order({"1"}))});
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().to_string().starts_with("order: ")) << r.error().to_string();
}

TEST(ApplyEntries, PutAndRemoveKeyedEntries) {
  KeyedDocument k = fixture();
  // Two styles share the id s2, so that the removal further down has a duplicate to deal with.
  k.document.styles = {style("s1"), style("s2"), style("s2", "twin")};
  const EntryKey s1{EntryKey::Style{"s1"}};
  auto r = run(k, {put(s1, *j::to_value(style("s2", "wrong")))});
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), other("an entry's id must match the entry it is put at"));
  EXPECT_EQ(ids(k.document.styles), (std::vector<std::string>{"s1", "s2", "s2/twin"}));
  // A put on an existing id replaces the entry where it stands, so s1 stays first. An id not yet
  // present is appended.
  r = run(k, {put(s1, *j::to_value(style("s1", "new"))), put(EntryKey{EntryKey::Style{"s9"}}, *j::to_value(style("s9")))});
  ASSERT_TRUE(r) << error_text(r);
  EXPECT_EQ(ids(k.document.styles), (std::vector<std::string>{"s1/new", "s2", "s2/twin", "s9"}));
  // Removing s2 drops both entries with that id. Removing an image or a comment that does not
  // exist is no error.
  r = run(k, {remove(EntryKey{EntryKey::Style{"s2"}}), remove(EntryKey{EntryKey::Image{"nothing"}}),
              remove(EntryKey{EntryKey::Comment{5}})});
  ASSERT_TRUE(r) << error_text(r);
  EXPECT_EQ(ids(k.document.styles), (std::vector<std::string>{"s1/new", "s9"}));
  // A value that is not a style at all: the label and the reader's text.
  r = run(k, {put(s1, j::Value(3))});
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().to_string().starts_with("entry: ")) << r.error().to_string();
}

// A PNG header of 3 x 2 pixels followed by some bytes.
std::vector<std::uint8_t> png_bytes() {
  // The length matters as well: 31 bytes leave one over after groups of three, so the base64 text
  // ends in padding, which the unpadded case needs to cut off.
  std::vector<std::uint8_t> b = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R',
                                 0,    0,   0,   3,   0,    0,    0,    2,    8, 6, 0, 0, 0, 1, 2};
  return b;
}

j::Value image_value(std::uint32_t w, std::uint32_t h, std::string bytes) {
  return *j::to_value(doc::ImageValueRecord{w, h, std::move(bytes)});
}

TEST(ApplyEntries, Images) {
  const std::vector<std::uint8_t> bytes = png_bytes();
  const std::string b64 = sketvane::base::base64_encode(bytes);
  ASSERT_TRUE(b64.ends_with("="));
  const EntryKey key{EntryKey::Image{"h1"}};
  KeyedDocument k = fixture();
  // The stored size is the header's, whatever the record claims.
  auto r = run(k, {put(key, image_value(4000000000u, 7, b64))});
  ASSERT_TRUE(r) << error_text(r);
  // The reference points into the document's image map, so it is read before the image is removed
  // at the end of the test.
  const doc::ImageValue& stored = k.document.images.at("h1");
  EXPECT_EQ(*stored.bytes, bytes);
  EXPECT_EQ(stored.width, 3u);
  EXPECT_EQ(stored.height, 2u);

  const char* bad[] = {"unpadded", "not base64", "not an image"};
  // The texts match the labels in bad by index. The first loses only its padding, the second uses
  // a character outside the base64 alphabet, and the third decodes properly but has no image
  // header. The size passed along is right for the sample picture, so the bytes alone cause the
  // refusal.
  const std::string texts[] = {b64.substr(0, b64.find('=')), "@@@@", sketvane::base::base64_encode(std::vector<std::uint8_t>{1, 2, 3, 4})};
  for (std::size_t i = 0; i < std::size(texts); ++i) {
    KeyedDocument fresh = fixture();
    r = run(fresh, {put(key, image_value(3, 2, texts[i]))});
    ASSERT_FALSE(r) << bad[i];
    EXPECT_TRUE(r.error().to_string().starts_with("image: ")) << r.error().to_string();
    EXPECT_TRUE(fresh.document.images.empty());
  }
  r = run(k, {remove(key)});
  ASSERT_TRUE(r);
  EXPECT_TRUE(k.document.images.empty());
}

TEST(ApplyEntries, DocumentFields) {
  KeyedDocument k = fixture();
  k.document.document_colors = {doc::Color{0.5f, 0.25f, 0.125f, 1}};
  auto r = run(k, {set_doc(DocField::ColorProfile, "displayP3"), set_doc(DocField::Name, "Renamed"),
                   set_doc(DocField::AnnotationCategories, j::Value())});
  ASSERT_TRUE(r) << error_text(r);
  EXPECT_EQ(k.document.color_profile, doc::ColorProfile::DisplayP3);
  // Changing the colour profile only relabels the document; the stored colours are not converted.
  // The components are exact in binary, so plain equality works.
  EXPECT_EQ(k.document.document_colors, (std::vector<doc::Color>{doc::Color{0.5f, 0.25f, 0.125f, 1}}));
  EXPECT_EQ(k.document.name, "Renamed");
  EXPECT_FALSE(k.document.annotation_categories.has_value());
  // Null and an empty list are different values: null leaves the field absent, while an empty list
  // leaves it present with no categories.
  r = run(k, {set_doc(DocField::AnnotationCategories, json("[]"))});
  ASSERT_TRUE(r);
  ASSERT_TRUE(k.document.annotation_categories.has_value());
  EXPECT_TRUE(k.document.annotation_categories->empty());
  // A failed read leaves the field as it was.
  r = run(k, {set_doc(DocField::Name, j::Value(3))});
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().to_string().starts_with("name: ")) << r.error().to_string();
  EXPECT_EQ(k.document.name, "Renamed");
  // This is a string, as the field expects, but not a known profile name. It fails with the
  // field's label and keeps the old profile.
  r = run(k, {set_doc(DocField::ColorProfile, "cmyk")});
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().to_string().starts_with("color_profile: ")) << r.error().to_string();
  EXPECT_EQ(k.document.color_profile, doc::ColorProfile::DisplayP3);
}

TEST(ApplyEntries, DevSnapshotRecordsMeetTheRanges) {
  KeyedDocument k = fixture();
  doc::DevSnapshot snap;
  doc::Node n = *k.document.node(3);
  snap.nodes.push_back(std::make_shared<const doc::Node>(n));
  const EntryKey key{EntryKey::DevSnapshot{3}};
  auto r = run(k, {put(key, *j::to_value(std::make_shared<const doc::DevSnapshot>(snap)))});
  ASSERT_TRUE(r) << error_text(r);
  EXPECT_EQ(k.document.dev_snapshots.at(3)->nodes.size(), 1u);
  n.opacity = 7;
  // The snapshot holds its nodes as const, so a changed copy replaces the entry.
  snap.nodes[0] = std::make_shared<const doc::Node>(n);
  r = run(k, {put(key, *j::to_value(std::make_shared<const doc::DevSnapshot>(snap)))});
  ASSERT_FALSE(r);
  // Nodes inside a snapshot are held to the same opacity range as layers, and the message names
  // the snapshot before the node.
  EXPECT_EQ(r.error(), other("dev snapshot 3: 3 has an invalid opacity"));
}

}  // namespace
}  // namespace sketvane::collab
