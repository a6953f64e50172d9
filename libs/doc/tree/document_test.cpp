#include "doc/tree/document.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "doc/prototype/prototype.hpp"
#include "doc/tree/document_test_fixture.hpp"
#include "doc/tree/tree.hpp"

namespace sketvane::doc {
namespace {

using testing::TestDoc;

constexpr NodeId kClient(std::uint64_t c) { return c << 32; }

TEST(Document, NewHasOnePage) {
  const Document doc("Design");
  EXPECT_EQ(doc.name, "Design");
  EXPECT_EQ(doc.pages, std::vector<NodeId>{1});
  EXPECT_EQ(doc.current_page, NodeId{1});
  EXPECT_EQ(doc.next_id, 2u);
  EXPECT_EQ(doc.nodes().size(), 1u);
  ASSERT_NE(doc.node(1), nullptr);
  EXPECT_EQ(doc.node(1)->name, "Page 1");
  EXPECT_TRUE(doc.node(1)->is(NodeType::Page));
  EXPECT_TRUE(doc.changed.empty());
  EXPECT_TRUE(doc.libraries->is_empty());
}

TEST(Document, NodeMutRecordsChangeOnlyWhenPresent) {
  Document doc;
  auto missing = doc.node_mut(7);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), DocError::no_such_node(7));
  EXPECT_EQ(missing.error().fmt(), "no such node 7");
  EXPECT_EQ(doc.get_node_mut(7), nullptr);
  EXPECT_TRUE(doc.changed.empty());
  ASSERT_TRUE(doc.node_mut(1));
  EXPECT_EQ(doc.changed, std::set<NodeId>{1});
  EXPECT_EQ(doc.take_changed(), std::set<NodeId>{1});
  EXPECT_TRUE(doc.changed.empty());
}

TEST(Document, CopySharesRecordsUntilWritten) {
  TestDoc t;
  const NodeId a = t.add(NodeType::Rectangle, 1);
  const NodeId b = t.add(NodeType::Rectangle, 1);
  const Document copy = t.doc.clone_parts();
  EXPECT_TRUE(copy.nodes().shares_root_with(t.doc.nodes()));
  t.edit(a).name = "changed";
  EXPECT_EQ(copy.node(a)->name, "layer");
  EXPECT_EQ(t.doc.node(a)->name, "changed");
  EXPECT_TRUE(copy.node_ref(b)->same_record(*t.doc.node_ref(b)));
  EXPECT_TRUE(copy.node_ref(1)->same_record(*t.doc.node_ref(1)));
  EXPECT_FALSE(copy.node_ref(a)->same_record(*t.doc.node_ref(a)));
}

// Every record comes from the records' pool and goes back to it with its
// last holder, whichever way it was made: a new layer, a copy written, a
// record put in whole, a document copied or dropped. Each ends on a cache
// line, so that what a walk over a frame's children reads of it, from the
// byte after the kind's type to the size, lies in two lines.
TEST(Document, RecordsComeFromTheirPoolEachEndingOnALine) {
  const std::size_t before = RecordBlocks::held();
  {
    TestDoc t;
    const NodeId frame = t.add(NodeType::Frame, 1);
    const NodeId rect = t.add(NodeType::Rectangle, frame);
    const NodeId text = t.add(NodeType::Text, frame);
    EXPECT_EQ(RecordBlocks::held(), before + 4);
    {
      Document copy = t.doc;
      EXPECT_EQ(RecordBlocks::held(), before + 4);
      copy.get_node_mut(rect)->width = 3;
      copy.get_node_mut(rect)->height = 4;
      EXPECT_EQ(RecordBlocks::held(), before + 5);
      copy.put_node(NodeRef(Node::make(text, NodeKind::of_type(NodeType::Text), "t", 1, 1)), true);
      EXPECT_EQ(RecordBlocks::held(), before + 6);
      for (const auto& [id, record] : copy.nodes()) {
        SCOPED_TRACE(::testing::Message() << "layer " << id);
        const Node& n = record.get();
        const auto at = [](const void* p) { return reinterpret_cast<std::uintptr_t>(p); };
        EXPECT_EQ((at(&n) + sizeof(Node)) % 64, 0u);
        EXPECT_EQ((at(&n.height) + sizeof(n.height) - 1) / 64 - at(&n.visible) / 64, 1u);
      }
    }
    EXPECT_EQ(RecordBlocks::held(), before + 4);
  }
  EXPECT_EQ(RecordBlocks::held(), before);
}

// What a derived result read stays unchanged exactly while every id read
// has the very record it had (an absent one still absent), whatever else
// changes and however equal a rewritten record is.
TEST(RecordsRead, UnchangedWhileEveryRecordReadIsTheSame) {
  Document base;
  const NodeId a = insert_new_node(base, 1, NodeKind::of_type(NodeType::Rectangle), "A", 0, 0, 10, 10).value();
  const NodeId b = insert_new_node(base, 1, NodeKind::of_type(NodeType::Rectangle), "B", 0, 0, 10, 10).value();
  const NodeId absent = 900;
  const RecordsRead read = RecordsRead::of(base.nodes(), {a, b, absent});
  const struct {
    const char* what;
    std::function<void(Document&)> edit;
    bool unchanged;
  } cases[] = {
      {"nothing", [](Document&) {}, true},
      {"a layer not read", [&](Document& d) { (void)insert_new_node(d, 1, NodeKind::of_type(NodeType::Ellipse), "C", 0, 0, 1, 1); }, true},
      {"a record read written", [&](Document& d) { d.get_node_mut(b)->name = "B2"; }, false},
      {"a record read written unchanged", [&](Document& d) { (void)d.get_node_mut(a); }, false},
      {"a record read removed", [&](Document& d) { (void)d.erase_node(a, true); }, false},
      {"an absent id given a record",
       [&](Document& d) { d.put_node(NodeRef(Node::make(absent, NodeKind::of_type(NodeType::Ellipse), "D", 1, 1)), true); },
       false},
  };
  for (const auto& c : cases) {
    Document d = base;
    c.edit(d);
    EXPECT_EQ(read.unchanged_in(d.nodes()), c.unchanged) << c.what;
  }
}

TEST(DocumentIds, NextFreeIdFollowsClientRanges) {
  Document doc;
  doc.next_id = 3;
  ASSERT_TRUE(insert_node(doc, Node::make(2, NodeKind::of_type(NodeType::Frame), "f", 1, 1), 1));
  ASSERT_TRUE(insert_node(doc, Node::make(kClient(3) + 5, NodeKind::of_type(NodeType::Frame), "g", 1, 1), 1));
  doc.next_id = 3;
  doc.next_free_id(3);
  EXPECT_EQ(doc.next_id, kClient(3) + 6);
  EXPECT_EQ(doc.id_client, 3u);
  doc.next_free_id(0);
  EXPECT_EQ(doc.next_id, kClient(3) + 6);
  doc.next_free_id(4);
  EXPECT_EQ(doc.next_id, kClient(4) + 1);
}

TEST(DocumentIds, TakeStopsAtTheEndOfTheRange) {
  Document doc;
  doc.id_client = 1;
  doc.next_id = kClient(1) + 0xFFFFFFFF;
  EXPECT_EQ(doc.take_node_id(), kClient(1) + 0xFFFFFFFF);
  EXPECT_EQ(doc.next_id, kClient(1) + 0xFFFFFFFF);
  doc.id_client = 0;
  doc.next_id = UINT64_MAX;
  EXPECT_EQ(doc.take_node_id(), UINT64_MAX);
  EXPECT_EQ(doc.next_id, UINT64_MAX);
}

TEST(DocumentIds, RaisingSkipsIdsOutsideTheRange) {
  Document doc;
  doc.raise_next_id_past(40);
  EXPECT_EQ(doc.next_id, 41u);
  doc.raise_next_id_past(UINT64_MAX);
  EXPECT_EQ(doc.next_id, UINT64_MAX);
  doc.next_free_id(2);
  const NodeId before = doc.next_id;
  doc.raise_next_id_past(kClient(5) + 9);
  EXPECT_EQ(doc.next_id, before);
}

// The counter's three rules at the edges of the id space and of a client's
// range: taking stops at the last id of the range, raising past an id and
// setting the client go on to the id after it, which past the top of a
// client's range is the first id of the next client's block (in no
// client's range), and ids outside the range never move the counter.
TEST(DocumentIds, CounterRulesAtTheEdges) {
  constexpr NodeId kTop1 = kClient(1) + 0xFFFFFFFF;
  enum class Op { Take, Raise, SetClient };
  struct Case {
    const char* what;
    std::uint32_t client;
    NodeId next;
    std::vector<NodeId> records;  // stored besides page 1, the counter untouched
    Op op;
    NodeId arg;             // the id raised past, or the client set
    NodeId want_next;
    NodeId want_taken = 0;  // for Take
  };
  const Case cases[] = {
      {"take inside a range moves on", 2, kClient(2) + 7, {}, Op::Take, 0, kClient(2) + 8, kClient(2) + 7},
      {"take at the range's last id stops", 1, kTop1, {}, Op::Take, 0, kTop1, kTop1},
      {"take at the largest id stops", 0, UINT64_MAX, {}, Op::Take, 0, UINT64_MAX, UINT64_MAX},
      {"take past the range's top stops there", 1, kClient(2), {}, Op::Take, 0, kClient(2), kClient(2)},
      {"raise past the range's last id", 1, kClient(1) + 1, {}, Op::Raise, kTop1, kClient(2)},
      {"raise past an id of the range", 1, kClient(1) + 1, {}, Op::Raise, kClient(1) + 40, kClient(1) + 41},
      {"raise past the counter's own id", 0, 9, {}, Op::Raise, 9, 10},
      {"raise below the counter", 0, 9, {}, Op::Raise, 5, 9},
      {"raise past the largest id", 0, 9, {}, Op::Raise, UINT64_MAX, UINT64_MAX},
      {"raise past another client's id", 1, kClient(1) + 1, {}, Op::Raise, kClient(2) + 9, kClient(1) + 1},
      {"raise past the block's first id, outside the range", 1, kClient(1) + 1, {}, Op::Raise, kClient(1),
       kClient(1) + 1},
      {"set a client whose range is full to its top", 0, 2, {kTop1}, Op::SetClient, 1, kClient(2)},
      {"set no client with a record at the largest id", 0, 2, {UINT64_MAX}, Op::SetClient, 0, UINT64_MAX},
      {"set a client: the block's first id is not the range's", 0, 2, {kClient(1)}, Op::SetClient, 1,
       kClient(1) + 1},
      {"set the same client again keeps its counter", 1, kClient(1) + 50, {kClient(1) + 3}, Op::SetClient, 1,
       kClient(1) + 50},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Document doc;
    doc.id_client = c.client;
    for (NodeId id : c.records) doc.put_node(NodeRef(Node::make(id, NodeKind::of_type(NodeType::Rectangle), "r", 1, 1)), true);
    doc.next_id = c.next;
    switch (c.op) {
      case Op::Take: EXPECT_EQ(doc.take_node_id(), c.want_taken); break;
      case Op::Raise: doc.raise_next_id_past(c.arg); break;
      case Op::SetClient: doc.next_free_id(static_cast<std::uint32_t>(c.arg)); break;
    }
    EXPECT_EQ(doc.next_id, c.want_next);
  }
}

// A counter that has run out (a record at the very top of the id space, or
// at the top of a client's range) hands its last id out again, and a new
// record under an id in use is refused with "already exists": the edits
// that make layers and pages fail, and every layer is kept. A client's
// counter first goes one past its range, to an id that no client's range
// holds, and a first new record takes that.
TEST(DocumentIds, ExhaustedCounterRefusesTheRepeatedId) {
  struct Case {
    std::uint32_t client;
    NodeId top;
    std::optional<NodeId> one_more;  // the one id left after the top
  };
  for (const Case& c : {Case{0, UINT64_MAX, std::nullopt}, Case{1, kClient(1) + 0xFFFFFFFF, kClient(2)}}) {
    SCOPED_TRACE(c.client);
    TestDoc t;
    t.doc.next_free_id(c.client);
    const NodeId first = t.add(NodeType::Frame, 1, 0, 0, 10, 10, "first");
    ASSERT_TRUE(insert_node(t.doc, Node::make(c.top, NodeKind::of_type(NodeType::Rectangle), "top", 1, 1), first));
    EXPECT_EQ(t.doc.next_id, c.one_more.value_or(c.top));
    if (c.one_more) {
      auto page = add_page(t.doc, "Page 2");
      ASSERT_TRUE(page);
      EXPECT_EQ(*page, *c.one_more);
    }
    const NodeId repeated = t.doc.next_id;
    const std::size_t before = t.doc.nodes().size();
    const std::string refusal = "node " + std::to_string(repeated) + " already exists";

    auto page = add_page(t.doc, "Page 3");
    ASSERT_FALSE(page);
    EXPECT_EQ(page.error().fmt(), refusal);
    auto fresh = insert_new_node(t.doc, 1, NodeKind::of_type(NodeType::Ellipse), "e", 0, 0, 1, 1);
    ASSERT_FALSE(fresh);
    EXPECT_EQ(fresh.error().fmt(), refusal);
    auto dup = duplicate_subtree(t.doc, first, 1, std::nullopt);
    ASSERT_FALSE(dup);
    EXPECT_EQ(dup.error().fmt(), refusal);
    auto store = library_components_page(t.doc);
    ASSERT_FALSE(store);
    EXPECT_EQ(store.error().fmt(), refusal);
    auto reserved = t.doc.new_node_id({repeated});
    ASSERT_FALSE(reserved);
    EXPECT_EQ(reserved.error().fmt(), refusal);

    EXPECT_EQ(t.doc.nodes().size(), before);
    EXPECT_EQ(t.doc.next_id, repeated);
    EXPECT_EQ(t.doc.node(c.top)->name, "top");
    EXPECT_EQ(t.doc.node(first)->name, "first");
    EXPECT_EQ(t.doc.node(first)->children, std::vector<NodeId>{c.top});
  }
}

// The counter's id is refused while a record or the reserved set holds it,
// and given out otherwise; no other id is looked for.
TEST(DocumentIds, NewNodeIdRefusesAnIdInUse) {
  Document doc;
  doc.put_node(NodeRef(Node::make(7, NodeKind::of_type(NodeType::Rectangle), "r", 1, 1)), true);
  doc.next_id = 7;
  auto held = doc.new_node_id();
  ASSERT_FALSE(held);
  EXPECT_EQ(held.error().fmt(), "node 7 already exists");
  EXPECT_EQ(doc.next_id, 8u);
  auto reserved = doc.new_node_id({8, 12});
  ASSERT_FALSE(reserved);
  EXPECT_EQ(reserved.error().fmt(), "node 8 already exists");
  EXPECT_EQ(doc.new_node_id({8, 12}), NodeId{9});
  EXPECT_EQ(doc.next_id, 10u);
}

// The count stays put exactly while no record is written, stored or
// removed, so that a pass may keep the records it found meanwhile.
TEST(Document, RecordWritesCountEveryWriteAndNothingElse) {
  TestDoc t;
  const NodeId r = t.add(NodeType::Rectangle, 1);
  Document& d = t.doc;
  struct Step {
    const char* what;
    std::function<void()> run;
    bool writes;
  };
  const std::vector<Step> steps{
      {"lookup", [&] { (void)d.node(r); }, false},
      {"absent layer taken", [&] { (void)d.get_node_mut(999); }, false},
      {"taken", [&] { (void)d.get_node_mut(r); }, true},
      {"taken through node_mut", [&] { (void)d.node_mut(r); }, true},
      {"taken when asked to", [&] { (void)d.get_node_mut_if(r, [](const Node&) { return true; }); }, true},
      {"not taken when not asked to", [&] { (void)d.get_node_mut_if(r, [](const Node&) { return false; }); }, false},
      {"stored", [&] { d.put_node(NodeRef(*d.node(r)), false); }, true},
      {"absent layer removed", [&] { (void)d.erase_node(999, true); }, false},
      {"maps replaced", [&] { d.replace_nodes(d.nodes()); }, true},
      {"assigned", [&] { d = Document(d); }, true},
      {"removed", [&] { (void)d.erase_node(r, true); }, true},
  };
  for (const Step& step : steps) {
    const std::uint64_t before = d.record_writes();
    step.run();
    EXPECT_EQ(d.record_writes() != before, step.writes) << step.what;
  }
}

// A document that removed a layer tells the record the document it was
// copied from holds under the id, the very same, without that document's
// map, as long as the two still share the map's tree: in versions that
// each remove a sibling, as an editor's removals one after another do,
// the parent written in each goes beside the tree from the third on, and
// the removals tell until their marks fill their room and go into the
// tree. A layer written before its removal, a layer still there and a
// document with a map of its own tell none. The layers are many, so that
// most of them lie in the layer map's tree rather than in its tail.
TEST(Document, ARemovalTellsTheRecordOfTheCopyBefore) {
  TestDoc t;
  std::vector<NodeId> layers;
  for (int i = 0; i < 2000; ++i) layers.push_back(t.add(NodeType::Rectangle, 1, i, 0));
  t.doc.take_changed();
  const Document unrelated(t.doc.name);
  std::shared_ptr<const Document> before = std::make_shared<const Document>(t.doc);
  int told_count = 0;
  for (int version = 0; version < 8; ++version) {
    SCOPED_TRACE(version);
    auto after = std::make_shared<Document>(*before);
    const NodeId gone = layers[700 + static_cast<std::size_t>(version)];
    // The last version writes its layer before removing it.
    const bool written_first = version == 7;
    if (written_first) (*after->node_mut(gone))->width += 1;
    ASSERT_TRUE(remove_node(*after, gone));
    if (const Node* told = after->removed_record_of(*before, gone)) {
      ++told_count;
      EXPECT_FALSE(written_first);
      EXPECT_EQ(told, before->node(gone));
    }
    EXPECT_EQ(after->removed_record_of(*before, layers[1500]), nullptr);
    EXPECT_EQ(after->removed_record_of(unrelated, gone), nullptr);
    after->take_changed();
    before = std::move(after);
  }
  EXPECT_GE(told_count, 3);
}

// `node` finds the records last written without the map; whatever writes,
// copies, moves, removals and replaced maps come between, it must give the
// very record the map holds under each id, never one a copy or an earlier
// write left behind.
TEST(Document, LookupsGiveTheMapsRecordThroughWritesCopiesAndRemovals) {
  std::mt19937_64 rng(7);
  std::vector<Document> docs(3);
  constexpr NodeId kIds = 12;
  auto pick = [&](std::uint64_t n) { return static_cast<std::size_t>(rng() % n); };
  auto check = [&](std::size_t step) {
    for (std::size_t k = 0; k < docs.size(); ++k) {
      const Document& d = docs[k];
      for (NodeId id = 1; id <= kIds + 1; ++id) {
        const NodeRef* held = d.nodes().find(id);
        ASSERT_EQ(d.node(id), held ? &held->get() : nullptr) << "step " << step << " doc " << k << " id " << id;
      }
    }
  };
  std::uint64_t stamp = 0;
  for (std::size_t step = 0; step < 4000; ++step) {
    Document& d = docs[pick(docs.size())];
    Document& other = docs[pick(docs.size())];
    const NodeId id = 1 + pick(kIds);
    const std::string name = std::to_string(++stamp);
    switch (pick(9)) {
      case 0:
        if (Node* n = d.get_node_mut(id)) n->name = name;
        break;
      case 1:
        if (auto n = d.node_mut(id)) (*n)->name = name;
        break;
      case 2:
        if (Node* n = d.get_node_mut_if(id, [&](const Node&) { return rng() % 2 == 0; })) n->name = name;
        break;
      case 3: {
        Node record = Node::make(id, NodeKind::of_type(NodeType::Rectangle), name, 1, 1);
        if (id == 1) record = Node::make(id, NodeKind{NodeKind::Page{}}, name, 0, 0);
        d.put_node(NodeRef(std::move(record)), rng() % 2 == 0);
        break;
      }
      case 4: (void)d.erase_node(id, true); break;
      case 5:
        if (&d != &other) d = other;
        break;
      case 6: d = Document(other); break;
      case 7: d.replace_nodes(other.nodes()); break;
      case 8: {
        Document moved(std::move(d));
        d = std::move(moved);
        break;
      }
    }
    // A name just written is what a lookup reads.
    if (const NodeRef* held = d.nodes().find(id); held && held->get().name == name) {
      ASSERT_EQ(d.node(id)->name, name) << "step " << step;
    }
    check(step);
  }
}

TEST(Document, HasMasksFollowsWrites) {
  TestDoc t;
  const NodeId r = t.add(NodeType::Rectangle, 1);
  EXPECT_FALSE(t.doc.has_masks());
  t.edit(r).is_mask = true;
  EXPECT_TRUE(t.doc.has_masks());
  const Document snapshot = t.doc;
  EXPECT_TRUE(snapshot.has_masks());
  ASSERT_TRUE(remove_node(t.doc, r));
  EXPECT_FALSE(t.doc.has_masks());
}

TEST(Document, ImageRefsOfLayersAndPaintStyles) {
  TestDoc t;
  const NodeId a = t.add(NodeType::Rectangle, 1);
  const NodeId b = t.add(NodeType::Rectangle, 1);
  t.edit(a).fills = {Paint{ImagePaint{"same"}}};
  t.edit(b).fills = {Paint{ImagePaint{"same"}}};
  Style style;
  style.kind.value = StyleKind::Paint{{Paint{ImagePaint{"from-style"}}}};
  t.doc.styles.mut().push_back(style);
  Style effect;
  effect.kind.value = StyleKind::Effect{};
  t.doc.styles.mut().push_back(effect);
  EXPECT_EQ(t.doc.image_refs(), (std::set<std::string, std::less<>>{"from-style", "same"}));
}

TEST(Document, UsesGamepadKeys) {
  struct Case {
    const char* key;
    bool want;
  };
  for (const Case& c : {Case{"Gamepad A", true}, Case{"  gamepad lb ", true}, Case{"Shift+Gamepad A", false},
                        Case{"A", false}}) {
    SCOPED_TRACE(c.key);
    TestDoc t;
    EXPECT_FALSE(t.doc.uses_gamepad_keys());
    const NodeId f = t.add(NodeType::Frame, 1);
    Interaction on_click;
    Interaction key;
    key.trigger.value = Trigger::KeyPress{c.key};
    t.edit(f).rare_mut().interactions = {on_click, key};
    EXPECT_EQ(t.doc.uses_gamepad_keys(), c.want);
  }
}

TEST(Document, LibraryLookups) {
  Document doc;
  EXPECT_EQ(annotation_categories_or_default(doc).size(), 4u);
  EXPECT_EQ(annotation_categories_or_default(doc)[1].id, "interaction");
  EXPECT_EQ(channel_byte(annotation_categories_or_default(doc)[0].color.b), 235);
  doc.annotation_categories = std::vector<AnnotationCategory>{};
  EXPECT_TRUE(annotation_categories_or_default(doc).empty());

  auto& libs = doc.libraries.make_mut();
  libs.enabled = {{"L1", "One", "p", 1}, {"L2", "Two", "q", 2}, {"L1", "Dup", "r", 3}};
  libs.styles = {{"L1", "S:1", "S:5", 1}, {"L1", "S:2", "S:5", 2}};
  ASSERT_NE(library_link_by_id(doc, "L1"), nullptr);
  EXPECT_EQ(library_link_by_id(doc, "L1")->name, "One");
  EXPECT_EQ(library_link_by_id(doc, "L3"), nullptr);
  ASSERT_NE(imported_record_by_local(doc.libraries->styles, "S:5"), nullptr);
  EXPECT_EQ(imported_record_by_local(doc.libraries->styles, "S:5")->key, "S:1");
  EXPECT_EQ(imported_record_by_local(doc.libraries->styles, "S:1"), nullptr);
}

TEST(Document, PublishedLibraryEquality) {
  auto shared = std::make_shared<const Document>();
  PublishedLibrary a;
  a.manifest.id = "id";
  a.manifest.version = 3;
  a.document = shared;
  PublishedLibrary b = a;
  b.manifest.name = "Other";
  EXPECT_TRUE(values_eq(a, b));
  b.document = std::make_shared<const Document>();
  EXPECT_FALSE(values_eq(a, b));
  b.manifest = a.manifest;
  EXPECT_TRUE(values_eq(a, b));
  b.manifest.components.push_back(LibraryAsset{1, "Button", false, 1, true});
  EXPECT_FALSE(values_eq(a, b));
}

}  // namespace
}  // namespace sketvane::doc
