/*
 * Builds small documents, breaks them by writing records straight into the node map, and compares
 * the exact texts of validate_tree with what normalize then leaves behind. Further tests cover
 * text style links, the listing of changed ids between two node maps, equality without dev marks,
 * and storing derived records. The last test damages generated documents at random and holds the
 * one-pass soundness check to the rule-by-rule one. Expected texts depend on order: records come
 * in ascending id order, and the lines on unreachable layers follow after all the others.
 */
#include "doc/tree/normalize.hpp"

#include <gtest/gtest.h>
#include <fmt/format.h>

#include <random>

#include "doc/tree/document_generator.hpp"
#include "doc/tree/document_test_fixture.hpp"
#include "doc/variables/style.hpp"

namespace sketvane::doc {
namespace {

using testing::TestDoc;
using Ids = std::vector<NodeId>;
using Texts = std::vector<std::string>;

// Writes a record past the tree edits, as a damaged file would hold it.
void put_raw(Document& doc, Node n) { doc.put_node(NodeRef(std::move(n)), false); }

// The frame forgets its child while the child still names the frame as parent. The grandchild is
// still listed by its own parent, so it is reported only as unreachable, not as unlisted.
TEST(Normalize, DetachedLayerGoesWithItsSubtree) {
  TestDoc t;
  const NodeId frame = t.add(NodeType::Frame, 1);
  const NodeId child = t.add(NodeType::Frame, frame);
  const NodeId grandchild = t.add(NodeType::Rectangle, child);
  Node f = t.get(frame);
  f.children.clear();
  put_raw(t.doc, f);
  EXPECT_EQ(validate_tree(t.doc),
            (Texts{fmt::format("{} not listed in parent {}", child, frame),
                   fmt::format("{} is not under a page (cycle or detached)", child),
                   fmt::format("{} is not under a page (cycle or detached)", grandchild)}));
  // Building the tree marks ids as changed, so the set is emptied here; otherwise the check for an
  // empty set after normalize would say nothing about the repair.
  t.doc.take_changed();
  t.doc.normalize();
  EXPECT_EQ(t.doc.node(child), nullptr);
  EXPECT_EQ(t.doc.node(grandchild), nullptr);
  EXPECT_NE(t.doc.node(frame), nullptr);
  // normalize passes false to put_node and erase_node, so its repairs do not count as edits.
  EXPECT_TRUE(t.doc.changed.empty());
  EXPECT_TRUE(validate_tree(t.doc).empty());
}

TEST(Normalize, RepairsChildListsIdsAndPages) {
  TestDoc t;
  const NodeId frame = t.add(NodeType::Frame, 1);
  const NodeId seven = t.add(NodeType::Rectangle, frame);
  Node f = t.get(frame);
  // One good child, one id without a record and one repeat: the list {seven, 404, seven} must
  // shrink to {seven}.
  f.children = {seven, 404, seven};
  put_raw(t.doc, f);
  Node wrong_id = t.get(seven);
  wrong_id.id = 77;
  put_raw(t.doc, wrong_id);  // stored under 77
  t.doc.erase_node(77, false);
  Node renamed = t.get(seven);
  renamed.id = 55;
  // put_node files a record under the record's own id, so a key that disagrees with its id can
  // only be made by replacing the map entry itself.
  t.doc.replace_nodes(t.doc.nodes().with(seven, NodeRef(renamed)));
  Node loose_page = Node::make(30, NodeKind::of_type(NodeType::Page), "Loose", 0, 0);
  // A page with a parent is no starting point for the reachability walk. normalize clears the
  // parent before that walk; in the other order page 30 would be erased instead of kept and added
  // to the page list.
  loose_page.parent = frame;
  put_raw(t.doc, loose_page);
  t.doc.pages.push_back(frame);

  // For one record the child lines come first, in list order, then the id, the missing listing,
  // the page list and a page's parent. That is why 404 is reported before the second seven.
  EXPECT_EQ(validate_tree(t.doc),
            (Texts{fmt::format("child {} of {} missing", 404, frame),
                   fmt::format("child {} listed twice in {}", seven, frame),
                   fmt::format("page list mismatch for {}", frame), fmt::format("node key {} has id 55", seven),
                   fmt::format("30 not listed in parent {}", frame), "page list mismatch for 30",
                   "page 30 has a parent", "30 is not under a page (cycle or detached)"}));
  t.doc.normalize();
  EXPECT_EQ(t.get(frame).children, Ids{seven});
  EXPECT_EQ(t.get(seven).id, seven);
  EXPECT_EQ(t.doc.pages, (Ids{1, 30}));
  EXPECT_FALSE(t.get(30).parent);
  EXPECT_TRUE(validate_tree(t.doc).empty());
  const Document once = t.doc;
  t.doc.normalize();
  // A second run finds nothing to repair and writes no record, so both maps still share their
  // root.
  EXPECT_TRUE(t.doc.nodes().shares_root_with(once.nodes()));
  EXPECT_EQ(t.doc.pages, once.pages);
}

// A layer whose parent and child links disagree is not moved to the parent it names: the list of f
// drops it, g never gains it, and the reachability step then erases it.
TEST(Normalize, ParentThatIsMissingOrListsSomeoneElse) {
  TestDoc t;
  const NodeId f = t.add(NodeType::Frame, 1);
  const NodeId g = t.add(NodeType::Frame, 1);
  const NodeId a = t.add(NodeType::Rectangle, f);
  const NodeId orphan = t.add(NodeType::Rectangle, f);
  Node moved = t.get(a);
  moved.parent = g;  // f still lists it, g does not
  put_raw(t.doc, moved);
  Node lost = t.get(orphan);
  lost.parent = 999;  // no such record
  put_raw(t.doc, lost);
  Node fr = t.get(f);
  // Taking orphan out of this list leaves it with just the unlisted and unreachable lines; if f
  // still listed it, a line about another parent would come too.
  fr.children = {a};
  put_raw(t.doc, fr);
  EXPECT_EQ(validate_tree(t.doc),
            (Texts{fmt::format("child {} of {} has another parent", a, f),
                   fmt::format("{} not listed in parent {}", a, g),
                   fmt::format("{} not listed in parent 999", orphan),
                   fmt::format("{} is not under a page (cycle or detached)", a),
                   fmt::format("{} is not under a page (cycle or detached)", orphan)}));
  t.doc.normalize();
  EXPECT_EQ(t.doc.node(a), nullptr);
  EXPECT_EQ(t.doc.node(orphan), nullptr);
  EXPECT_TRUE(t.get(f).children.empty());
  EXPECT_TRUE(validate_tree(t.doc).empty());
}

TEST(Normalize, PagesCurrentPageCounterAndStore) {
  Document empty;
  empty.erase_node(1, false);
  empty.pages.clear();
  // No record 9 exists, so the store is reset before the page list is rebuilt.
  empty.libraries.make_mut().store = 9;
  empty.normalize();
  ASSERT_EQ(empty.pages.size(), 1u);
  EXPECT_EQ(empty.node(empty.pages[0])->name, "Page 1");
  EXPECT_EQ(empty.current_page, empty.pages[0]);
  EXPECT_FALSE(empty.libraries->store);

  TestDoc t;
  const NodeId second = *add_page(t.doc, "Two");
  t.doc.current_page = 999;
  const NodeId store = *library_components_page(t.doc);
  // The store page must not stand in the page list, so normalize takes it out again, while the
  // unlisted page 5000 is appended behind the listed ones.
  t.doc.pages.push_back(store);
  put_raw(t.doc, Node::make(5000, NodeKind::of_type(NodeType::Page), "Far", 0, 0));
  // The counter lies below ids in use; normalize must lift it past the highest, 5000, to 5001, or
  // a new layer could take an existing id.
  t.doc.next_id = 3;
  t.doc.normalize();
  EXPECT_EQ(t.doc.pages, (Ids{1, second, 5000}));
  EXPECT_EQ(t.doc.current_page, NodeId{1});
  EXPECT_EQ(t.doc.libraries->store, store);
  EXPECT_EQ(t.doc.next_id, 5001u);
}

TEST(Normalize, DevSnapshotsOfChangedReadyLayersOnly) {
  TestDoc t;
  const NodeId ready = t.add(NodeType::Frame, 1);
  const NodeId unchanged = t.add(NodeType::Frame, 1);
  t.edit(ready).rare_mut().dev_status = DevStatus::ReadyForDev;
  t.edit(ready).rare_mut().dev_changed = true;
  t.edit(unchanged).rare_mut().dev_status = DevStatus::ReadyForDev;
  auto snap = [&](NodeId first) {
    auto s = std::make_shared<DevSnapshot>();
    s->nodes.push_back(std::make_shared<const Node>(t.get(first)));
    return s;
  };
  // Only the first entry survives: the second layer is ready but not marked changed, and 404 has
  // no record.
  t.doc.dev_snapshots = {{ready, snap(ready)}, {unchanged, snap(unchanged)}, {404, snap(ready)}};
  t.doc.normalize();
  ASSERT_EQ(t.doc.dev_snapshots.size(), 1u);
  EXPECT_EQ(t.doc.dev_snapshots.begin()->first, ready);
  // The layer itself qualifies, but the first node of the snapshot carries another id, which is
  // enough to drop the entry.
  t.doc.dev_snapshots = {{ready, snap(unchanged)}};
  t.doc.normalize();
  EXPECT_TRUE(t.doc.dev_snapshots.empty());
}

// Three texts link to a style through the node but carry no style id in their spans. The one whose
// font size matches gets the id in its text style and keeps the link; the one with an unknown
// style and the one that looks different lose it.
TEST(NormalizeTexts, RestoresOrClearsStyleLinks) {
  TestDoc t;
  Style heading;
  heading.id = "S:1";
  TextStyle big;
  big.font_size = 32;
  heading.kind.value = StyleKind::Text{big};
  t.doc.styles.mut().push_back(heading);

  const NodeId bound = t.add(NodeType::Text, 1);
  auto& data = *t.edit(bound).as<NodeKind::Text>();
  data.characters = "Hello";
  data.style.font_size = 32;
  t.edit(bound).rare_mut().styles.text = "S:1";
  const NodeId dangling = t.add(NodeType::Text, 1);
  t.edit(dangling).as<NodeKind::Text>()->characters = "x";
  t.edit(dangling).rare_mut().styles.text = "S:404";
  const NodeId differs = t.add(NodeType::Text, 1);
  t.edit(differs).as<NodeKind::Text>()->characters = "y";
  t.edit(differs).rare_mut().styles.text = "S:1";

  t.doc.normalize_texts();
  EXPECT_EQ(t.get(bound).rare().styles.text, "S:1");
  EXPECT_EQ(t.get(bound).as<NodeKind::Text>()->style.style_id, "S:1");
  EXPECT_EQ(t.get(dangling).rare().styles.text, std::nullopt);
  EXPECT_EQ(t.get(differs).rare().styles.text, std::nullopt);
}

TEST(ChangeDetection, ChangedIdsFollowTheEdit) {
  TestDoc t;
  std::vector<NodeId> ids;
  for (int i = 0; i < 5000; ++i) ids.push_back(t.add(NodeType::Rectangle, 1));
  const Document before = t.doc;
  // An empty list means no difference, while nullopt means more ids than the limit, so the two
  // must not be confused.
  EXPECT_EQ(changed_node_ids(before.nodes(), t.doc.nodes(), 4096), Ids{});
  t.edit(ids[10]).name = "renamed";
  EXPECT_EQ(changed_node_ids(before.nodes(), t.doc.nodes(), 4096), Ids{ids[10]});
  // Written but equal: not a change.
  (void)t.doc.node_mut(ids[20]);
  EXPECT_EQ(changed_node_ids(before.nodes(), t.doc.nodes(), 4096), Ids{ids[10]});
  ASSERT_TRUE(remove_node(t.doc, ids[30]));
  const NodeId added = t.add(NodeType::Ellipse, 1);
  // Removing and adding a layer also rewrites the child list of page 1, so the page is among the
  // four ids.
  EXPECT_EQ(changed_node_ids(before.nodes(), t.doc.nodes(), 4096), (Ids{1, ids[10], ids[30], added}));
  // The fourth differing id arrives when three are already held, which exceeds the limit; exactly
  // three would still be returned.
  EXPECT_EQ(changed_node_ids(before.nodes(), t.doc.nodes(), 3), std::nullopt);
  for (NodeId id : ids) {
    if (id != ids[30]) t.edit(id).locked = true;
  }
  EXPECT_EQ(changed_node_ids(before.nodes(), t.doc.nodes(), 4096), std::nullopt);
  // 4999 edited layers, the removed one, the page and the new layer make 5002.
  EXPECT_EQ(changed_node_ids(before.nodes(), t.doc.nodes())->size(), 5000u + 2);  // page and new layer too
}

TEST(ChangeDetection, ContentEqualityIgnoresDevBookkeeping) {
  const Node a = Node::make(1, NodeKind::of_type(NodeType::Section), "s", 1, 1);
  Node b = a;
  b.rare_mut().dev_note = "why";
  b.rare_mut().dev_status = DevStatus::Completed;
  b.rare_mut().dev_changed = true;
  b.as<NodeKind::Section>()->contents_hidden = true;
  EXPECT_TRUE(node_content_eq(a, b));
  b.name = "other";
  EXPECT_FALSE(node_content_eq(a, b));
}

TEST(ChangeDetection, StoreIfChanged) {
  TestDoc t;
  const NodeId r = t.add(NodeType::Rectangle, 1);
  t.doc.take_changed();
  t.doc.changed.insert(r);
  // A new record with equal fields is no difference. The function returns before it touches the
  // changed set, so r stays marked even though keep_changed is false.
  EXPECT_FALSE(store_node_if_changed(t.doc, NodeRef(t.get(r)), false));
  EXPECT_EQ(t.doc.changed, std::set<NodeId>{r});
  Node renamed = t.get(r);
  renamed.name = "derived";
  EXPECT_TRUE(store_node_if_changed(t.doc, NodeRef(renamed), true));
  EXPECT_EQ(t.doc.changed, std::set<NodeId>{r});
  renamed.name = "again";
  // Without keep_changed the id is erased from the set, even though it was marked before this
  // call.
  EXPECT_TRUE(store_node_if_changed(t.doc, NodeRef(renamed), false));
  EXPECT_TRUE(t.doc.changed.empty());
  EXPECT_EQ(t.get(r).name, "again");
  renamed.id = 999;
  // Only an existing record is replaced; an id without one is refused and not inserted.
  EXPECT_FALSE(store_node_if_changed(t.doc, NodeRef(renamed), false));
  EXPECT_EQ(t.doc.node(999), nullptr);
}

// The one-pass check against the rule-by-rule reference over sound
// generated trees and the same trees damaged in each way a file can be:
// both must agree on every document, sound or not.
TEST(Normalize, SoundnessCheckAgreesWithTheRules) {
  std::mt19937_64 rng(11);
  const auto pick = [&](const std::vector<NodeId>& ids) { return ids[rng() % ids.size()]; };
  int sound = 0;
  int damaged = 0;
  for (int round = 0; round < 600; ++round) {
    // 40 seeds and 3 page counts pair up into 120 documents, so each comes five times in 600
    // rounds, with different harms as the generator runs on.
    Document doc = generate_document({.seed = static_cast<std::uint64_t>(round % 40) + 1, .layers = 12,
                                      .pages = 1 + static_cast<std::size_t>(round % 3), .max_depth = 3,
                                      .richness = 0.1});
    std::vector<NodeId> ids;
    std::vector<NodeId> layers;  // no pages
    for (const auto& [id, rec] : doc.nodes()) {
      ids.push_back(id);
      if (!rec->is(NodeType::Page)) layers.push_back(id);
    }
    // Zero, one or two harms; the rounds with none keep sound trees in the mix.
    const int harms = static_cast<int>(rng() % 3);
    for (int h = 0; h < harms; ++h) {
      const NodeId key = pick(ids);
      Node n = *doc.node(key);
      switch (rng() % 12) {
        case 0: n.parent = pick(ids); break;
        case 1: n.parent.reset(); break;
        case 2: n.parent = 9'000'000; break;
        case 3: if (!n.children.empty()) n.children.erase(n.children.begin() + static_cast<long>(rng() % n.children.size())); break;
        case 4: if (!n.children.empty()) n.children.push_back(n.children.front()); break;
        case 5: n.children.push_back(rng() % 2 ? pick(ids) : 777'777); break;
        case 6: n.id = n.id + 1; break;
        // A page listed twice still passes both checks, so not every harm makes the tree unsound;
        // the reference decides which it is.
        case 7: doc.pages.push_back(pick(ids)); break;
        case 8: if (!doc.pages.empty()) doc.pages.pop_back(); break;
        case 9: doc.libraries.make_mut().store = pick(ids); break;
        case 10: {
          // Two layers taken from their parents to name each other: a
          // cycle that no page reaches, though every link in it agrees.
          const NodeId ia = pick(layers);
          const NodeId ib = pick(layers);
          if (ia == ib) break;
          for (NodeId x : {ia, ib}) {
            const std::optional<NodeId> up = doc.node(x)->parent;
            if (!up || !doc.node(*up)) continue;
            Node p = *doc.node(*up);
            p.children.erase_at(p.children.index_of(x));
            doc.put_node(NodeRef(std::move(p)), false);
          }
          // Copied only after the unlinking above: if one layer was the parent of the other, its
          // child list has just been rewritten, and an earlier copy would bring the old link back.
          Node a = *doc.node(ia);
          Node b = *doc.node(ib);
          a.parent = ib;
          a.children.push_back(ib);
          b.parent = ia;
          b.children.push_back(ia);
          doc.put_node(NodeRef(std::move(a)), false);
          doc.put_node(NodeRef(std::move(b)), false);
          // Skips the write after the switch, which would store n, copied before these edits, and
          // could undo them when key is one of the touched records.
          continue;
        }
        default: {
          // A layer with a far id under a page, properly listed: sound, but
          // the ids are no longer dense.
          const NodeId page = doc.pages.empty() ? 1 : doc.pages.front();
          // The id table is used only while the id span is below four times the record count, for
          // 20 records below 80. This far id forces the binary search instead.
          Node far = Node::make(50'000'000'000 + rng() % 1000, NodeKind::of_type(NodeType::Rectangle), "Far", 1, 1);
          if (!doc.node(page) || doc.node(far.id)) break;
          far.parent = page;
          Node p = *doc.node(page);
          p.children.push_back(far.id);
          doc.put_node(NodeRef(std::move(p)), false);
          doc.put_node(NodeRef(std::move(far)), false);
          continue;
        }
      }
      // Stored by key rather than through put_node, so that the changed id of case 6 stays in
      // disagreement with its key.
      doc.replace_nodes(doc.nodes().with(key, NodeRef(std::move(n))));
    }
    // Asks the reference directly, since validate_tree returns early on tree_is_sound and would
    // compare the quick check with itself.
    const bool reference = detail::validate_tree_reference(doc).empty();
    (reference ? sound : damaged) += 1;
    ASSERT_EQ(tree_is_sound(doc), reference) << "round " << round;
  }
  // Both kinds came up often enough to mean something.
  EXPECT_GT(sound, 150);
  EXPECT_GT(damaged, 150);
}

}  // namespace
}  // namespace sketvane::doc
