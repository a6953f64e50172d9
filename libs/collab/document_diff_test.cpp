/*
 * Checks the exact operations and position keys that the diff and the rekeying give for small
 * documents built by hand. Most tests key a base document, edit a copy of it, and compare the
 * result as text lines or look into single operations. Keying comes before the edit, because the
 * diff reads the old parents and keys from that version. Expected keys follow from the base, where
 * siblings count up a0, a1, a2 in list order.
 */
#include "collab/document_diff.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "collab/test_support_p.hpp"
#include "doc/tree/tree.hpp"

namespace sketvane::collab {
namespace {

using testing::add;
using testing::edit;
using testing::ops_text;
using Lines = std::vector<std::string>;

// A failed diff becomes a single line with its text, so a test can expect an error the same way as
// operations.
Lines diff_lines(const KeyedDocument& before, const doc::Document& after) {
  auto d = diff_documents(before, after);
  if (!d) return {"error: " + d.error().to_string()};
  return ops_text(d->ops);
}

std::string key_of(const KeyedDocument& k, NodeId id) {
  const std::string* key = k.position_keys.find(id);
  return key ? *key : "-";
}

// A page holding a frame with `n` rectangles.
struct Fixture {
  doc::Document doc;
  NodeId frame = 0;
  std::vector<NodeId> kids;
  explicit Fixture(int n) {
    frame = add(doc, 1, doc::NodeType::Frame, "F");
    for (int i = 0; i < n; ++i) kids.push_back(add(doc, frame));
    doc.changed.clear();
  }
};

TEST(DiffDocuments, SameDocumentGivesNothing) {
  Fixture f(3);
  const KeyedDocument before = keyed_document(f.doc);
  auto d = diff_documents(before, before.document);
  ASSERT_TRUE(d);
  EXPECT_TRUE(d->ops.empty());
  // With no key set or erased, the table still shares its root with the one passed in, which is
  // more than being equal.
  EXPECT_TRUE(d->keyed.position_keys.shares_root_with(before.position_keys));
}

// The children hold a0 to a9. With the second one moved to the end, the other nine still ascend
// and are kept, so the one new key comes after a9, where the next digit is A.
TEST(DiffDocuments, MoveOneOfTenToTheEnd) {
  Fixture f(10);
  const KeyedDocument before = keyed_document(f.doc);
  doc::Document after = before.document;
  ASSERT_TRUE(doc::reorder_node(after, f.kids[1], 9));
  EXPECT_EQ(diff_lines(before, after), Lines{fmt::format(R"(set {} position "aA")", f.kids[1])});
}

// Reversed keys strictly descend, so no two can be kept together. The last child, which holds a0,
// stays and the others get keys before it: 40 children give 39 operations.
TEST(DiffDocuments, ReversingNChildrenKeepsOne) {
  for (int n : {2, 5, 40}) {
    Fixture f(n);
    const KeyedDocument before = keyed_document(f.doc);
    doc::Document after = before.document;
    std::vector<NodeId> reversed = edit(after, f.frame).children.to_vector();
    std::ranges::reverse(reversed);
    edit(after, f.frame).children = reversed;
    auto d = diff_documents(before, after);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->ops.size(), static_cast<std::size_t>(n - 1));
    for (const RecordOp& op : d->ops) EXPECT_EQ(std::get<RecordOp::Set>(op.value).prop, NodeField::Position);
    // The keys follow the new order.
    const auto& kids = d->keyed.document.node(f.frame)->children;
    for (std::size_t i = 1; i < kids.size(); ++i)
      EXPECT_LT(key_of(d->keyed, kids[i - 1]), key_of(d->keyed, kids[i]));
  }
}

TEST(RekeyChildren, LongestIncreasingRunIsKept) {
  Fixture f(4);
  KeyedDocument before = keyed_document(f.doc);
  before.position_keys.set(f.kids[0], std::string("a0"));
  before.position_keys.set(f.kids[1], std::string("a2"));
  before.position_keys.set(f.kids[2], std::string("a1"));
  before.position_keys.erase(f.kids[3]);
  auto keys = rekey_children(f.frame, f.kids, before);
  ASSERT_TRUE(keys);
  using Pairs = std::vector<std::pair<NodeId, std::string>>;
  // The first and third children, a0 and a1, are kept. The second goes between them as a0V, and
  // the fourth follows a1 as a2.
  EXPECT_EQ(*keys, (Pairs{{f.kids[1], "a0V"}, {f.kids[3], "a2"}}));

  // Children that had another parent have no key to keep.
  EXPECT_EQ(rekey_children(std::nullopt, f.kids, before)->size(), 4u);
  // A stored key that breaks the rules ends the step with its text.
  before.position_keys.set(f.kids[2], std::string("a10"));
  // The child without a key comes first, so the bad key becomes the upper bound of its run and is
  // parsed there. Alone in the list it would be kept and never reach that step.
  auto bad = rekey_children(f.frame, std::vector<NodeId>{f.kids[3], f.kids[2]}, before);
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().to_string(), R"(invalid position key "a10")");
}

TEST(RekeyChildren, TooLongRunKeysTheWholeListAfresh) {
  Fixture f(2);
  KeyedDocument before = keyed_document(f.doc);
  // This key is 50 characters long. The gap between a0 and it is so narrow that a key inside
  // exceeds kLongestKeptNewKey, so the three children are keyed anew as a0, a1, a2.
  const std::string tight = "a0" + std::string(47, '0') + "1";
  before.position_keys.set(f.kids[1], tight);
  doc::Document after = before.document;
  const NodeId added = add(after, f.frame);
  ASSERT_TRUE(doc::reorder_node(after, added, 1));
  auto d = diff_documents(before, after);
  ASSERT_TRUE(d);
  // The first child keeps a0; the new one gets a1 in its Create; only the
  // last child's key changes.
  EXPECT_EQ(key_of(d->keyed, added), "a1");
  ASSERT_EQ(d->ops.size(), 2u);
  const auto& create = std::get<RecordOp::Create>(d->ops[0].value);
  EXPECT_EQ(create.id, added);
  EXPECT_EQ(create.position, "a1");
  EXPECT_EQ(testing::op_text(d->ops[1]), fmt::format(R"(set {} position "a2")", f.kids[1]));
}

TEST(DiffDocuments, MoveToAnotherParent) {
  Fixture f(3);
  const NodeId other = add(f.doc, 1, doc::NodeType::Frame, "G");
  f.doc.changed.clear();
  const KeyedDocument before = keyed_document(f.doc);
  doc::Document after = before.document;
  const NodeId fresh = add(after, 1);
  ASSERT_TRUE(doc::reparent_node(after, f.kids[1], other, 0));
  const Lines lines = diff_lines(before, after);
  ASSERT_EQ(lines.size(), 3u);
  // Searching from index 7, just past the word create and its space, finds the space after the id,
  // so only the id is compared.
  EXPECT_EQ(lines[0].substr(0, lines[0].find(' ', 7)), fmt::format("create {}", fresh));
  EXPECT_EQ(lines[1], fmt::format("set {} parent {}", f.kids[1], other));
  // The target frame was empty, so the layer takes a first key. Its old list only lost a child and
  // still ascends, so nothing is set there.
  EXPECT_EQ(lines[2], fmt::format(R"(set {} position "a0")", f.kids[1]));
}

TEST(DiffDocuments, NewFrameWithChildrenShallowFirst) {
  doc::Document d;
  const KeyedDocument before = keyed_document(d);
  doc::Document after = before.document;
  const NodeId frame = add(after, 1, doc::NodeType::Frame, "F");
  const NodeId inner = add(after, frame, doc::NodeType::Group, "");
  const NodeId leaf = add(after, inner);
  const NodeId second = add(after, frame);
  // Children ids lower than their parent's still come after it.
  auto dd = diff_documents(before, after);
  ASSERT_TRUE(dd);
  std::vector<NodeId> order;
  for (const RecordOp& op : dd->ops) order.push_back(std::get<RecordOp::Create>(op.value).id);
  // The depths are 1, 2, 2 and 3, so second precedes leaf although leaf was added earlier.
  EXPECT_EQ(order, (std::vector<NodeId>{frame, inner, second, leaf}));
  const auto& create_second = std::get<RecordOp::Create>(dd->ops[2].value);
  EXPECT_EQ(create_second.position, "a1");
  EXPECT_EQ(create_second.parent, frame);
  EXPECT_EQ(key_of(dd->keyed, frame), "a0");
}

TEST(DiffDocuments, Deletions) {
  Fixture f(3);
  const NodeId group = add(f.doc, 1, doc::NodeType::Group, "G");
  const NodeId a = add(f.doc, group);
  add(f.doc, group);
  f.doc.changed.clear();
  const KeyedDocument before = keyed_document(f.doc);

  doc::Document after = before.document;
  ASSERT_TRUE(doc::remove_node(after, group));
  auto d = diff_documents(before, after);
  ASSERT_TRUE(d);
  EXPECT_EQ(ops_text(d->ops), Lines{fmt::format("delete {}", group)});
  // No Delete names this child, yet its key must go with the group.
  EXPECT_EQ(d->keyed.position_keys.find(a), nullptr);

  doc::Document one = before.document;
  ASSERT_TRUE(doc::remove_node(one, f.kids[1]));
  EXPECT_EQ(diff_lines(before, one), Lines{fmt::format("delete {}", f.kids[1])});
}

// The node is stored without being listed in pages, so ordering the page list gives it no key and
// the fallback applies.
TEST(DiffDocuments, ParentlessLayerOutsideThePagesGetsA0) {
  doc::Document d;
  const KeyedDocument before = keyed_document(d);
  doc::Document after = before.document;
  after.put_node(doc::NodeRef(doc::Node::make(40, doc::NodeKind{doc::NodeKind::Page{}}, "", 0, 0)), true);
  auto dd = diff_documents(before, after);
  ASSERT_TRUE(dd);
  EXPECT_EQ(key_of(dd->keyed, 40), "a0");
  ASSERT_EQ(dd->ops.size(), 1u);
  EXPECT_EQ(std::get<RecordOp::Create>(dd->ops[0].value).position, "a0");
}

// Sets follow field order, not edit order: name precedes kind although kind was edited first.
TEST(DiffDocuments, KindChangeTravelsWithTheOtherFields) {
  Fixture f(1);
  const KeyedDocument before = keyed_document(f.doc);
  doc::Document after = before.document;
  doc::Node& n = edit(after, f.kids[0]);
  n.kind = doc::NodeKind{doc::NodeKind::Ellipse{}};
  n.name = "round";
  after.name = "Renamed";
  EXPECT_EQ(
      diff_lines(before, after),
      (Lines{
          fmt::format(R"(set {} name "round")", f.kids[0]),
          fmt::format(R"(set {} kind {{"inner":0.0,"start":0.0,"sweep":6.283185307179586,"type":"ellipse"}})",
                      f.kids[0]),
          R"(setDoc name "Renamed")"}));
}

TEST(DiffDocuments, PagesReorderedAndFailuresLeaveNothing) {
  doc::Document d;
  const NodeId p2 = testing::add_page(d);
  const KeyedDocument before = keyed_document(d);
  doc::Document after = before.document;
  // The keys now read a1, a0. Of two runs of equal length the later is kept, so a0 stays and Zz
  // sorts just before it.
  std::ranges::reverse(after.pages);
  // The last page keeps its key; the other goes before it.
  EXPECT_EQ(diff_lines(before, after), Lines{fmt::format(R"(set {} position "Zz")", p2)});

  doc::Document bad = before.document;
  // NaN has no encoding, so this one field makes the whole diff return an error in place of
  // operations.
  edit(bad, p2).opacity = std::numeric_limits<float>::quiet_NaN();
  EXPECT_EQ(diff_lines(before, bad), Lines{"error: can't encode: float must be finite (got NaN or +/-inf)"});
}

}  // namespace
}  // namespace sketvane::collab
