/*
 * Exercises the tree queries and edits on documents built in memory that start with one page, id
 * 1. Layers come either from the fixture's add or, where an edit would refuse them, from
 * link_record and link_chain, which write the parent and child links by hand. Tests of refused
 * edits copy the node map first and then require the document's map to share its root with that
 * copy, so a refusal must store nothing. Tests of the change set call take_changed after the
 * set-up, so that just the edit under test shows in it.
 */
#include "doc/tree/tree.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fmt/format.h>
#include <set>
#include <vector>

#include "doc/prototype/prototype.hpp"
#include "doc/tree/document_test_fixture.hpp"
#include "doc/tree/geometry.hpp"
#include "doc/tree/hit_testing.hpp"
#include "doc/tree/normalize.hpp"

namespace sketvane::doc {
namespace {

using testing::TestDoc;
using Ids = std::vector<NodeId>;

// Links a new record under `parent` directly, as a file reader does, where
// the edits would refuse it (too deep, or a section in a frame).
NodeId link_record(Document& doc, NodeId parent, NodeType type) {
  Node n = Node::make(doc.take_node_id(), NodeKind::of_type(type), "n", 10, 10);
  // Read now because the record is moved into the document below, after which n must not be used
  // for its id.
  const NodeId id = n.id;
  // Both directions of the link are written by hand: the layer names its parent here, and the
  // parent lists the layer on the next line. Setting one without the other would leave a record
  // that walks up and walks down disagree about.
  n.parent = parent;
  (*doc.node_mut(parent))->children.push_back(id);
  doc.put_node(NodeRef(std::move(n)), true);
  return id;
}

// A chain of `depth` groups under `parent`; the ids, top first.
Ids link_chain(Document& doc, NodeId parent, std::size_t depth) {
  Ids ids;
  // Reassigning parent makes each new group the container of the next one. A depth of 3 under page
  // 1 gives groups with 1, 2 and 3 ancestors. A depth of 0 gives an empty list, so callers that
  // take back() or front() need a depth of at least 1.
  for (std::size_t i = 0; i < depth; ++i) ids.push_back(parent = link_record(doc, parent, NodeType::Group));
  return ids;
}

TEST(TreeQueries, SubtreeAncestorsAndPages) {
  TestDoc t;
  const NodeId frame = t.add(NodeType::Frame, 1);
  const NodeId a = t.add(NodeType::Group, frame);
  const NodeId a1 = t.add(NodeType::Rectangle, a);
  const NodeId a2 = t.add(NodeType::Rectangle, a);
  const NodeId b = t.add(NodeType::Rectangle, frame);
  // Depth first means that a's children come before a's sibling b.
  EXPECT_EQ(subtree_ids(t.doc, frame), (Ids{frame, a, a1, a2, b}));
  // An id without a record gives an empty list, not an error, so a caller can't tell it from the
  // result size alone unless it expects at least the node itself.
  EXPECT_EQ(subtree_ids(t.doc, 999), Ids{});
  EXPECT_EQ(ancestor_ids(t.doc, 1), Ids{});
  EXPECT_EQ(ancestor_ids(t.doc, frame), Ids{1});
  // The node itself is left out and the nearest ancestor comes first. The size of this list is
  // therefore the number of levels below the page, 3 for a1, which the depth tests further down
  // rely on.
  EXPECT_EQ(ancestor_ids(t.doc, a1), (Ids{a, frame, 1}));
  EXPECT_EQ(page_of(t.doc, a2), NodeId{1});
  EXPECT_EQ(page_of(t.doc, 1), NodeId{1});
  EXPECT_EQ(page_of(t.doc, 999), std::nullopt);
  // The index counts direct children: a1 and a2 sit in the list of a, so b is the second entry of
  // the frame's list.
  EXPECT_EQ(child_index(t.doc, b), std::size_t{1});
  // A page has no parent and so no place in a child list; its order is kept in the document's page
  // list instead.
  EXPECT_EQ(child_index(t.doc, 1), std::nullopt);
  EXPECT_TRUE(is_ancestor_or_self(t.doc, frame, a2));
  EXPECT_TRUE(is_ancestor_or_self(t.doc, a2, a2));
  EXPECT_FALSE(is_ancestor_or_self(t.doc, a2, frame));
  // The group a is the direct parent but is passed over, since groups don't count as containing
  // frames.
  EXPECT_EQ(containing_frame(t.doc, a1), frame);
  // The search starts above the node, so a frame doesn't contain itself, and a page doesn't count
  // as a containing frame either.
  EXPECT_EQ(containing_frame(t.doc, frame), std::nullopt);
}

TEST(TreeQueries, TopLevelFrame) {
  TestDoc t;
  const NodeId frame = t.add(NodeType::Frame, 1);
  const NodeId group = t.add(NodeType::Group, frame);
  const NodeId rect = t.add(NodeType::Rectangle, group);
  const NodeId loose = t.add(NodeType::Rectangle, 1);
  const NodeId section = t.add(NodeType::Section, 1);
  const NodeId inner = t.add(NodeType::Frame, section);
  const NodeId only_sections = t.add(NodeType::Section, section);
  struct Case {
    NodeId id;
    std::optional<NodeId> want;
  };
  // A frame on the page answers with itself, and inner does too because the section around it is
  // passed over. A rectangle loose on the page, a section inside a section, the page and an
  // unknown id have no such frame and give none.
  for (const Case& c : {Case{rect, frame}, Case{frame, frame}, Case{loose, {}}, Case{inner, inner},
                        Case{1, {}}, Case{only_sections, {}}, Case{12345, {}}}) {
    EXPECT_EQ(top_level_frame(t.doc, c.id), c.want) << c.id;
  }
}

TEST(TreeQueries, PagesSectionsAndModes) {
  TestDoc t;
  const NodeId section = t.add(NodeType::Section, 1);
  const NodeId nested = t.add(NodeType::Section, section);
  const NodeId frame = t.add(NodeType::Frame, section);
  link_record(t.doc, frame, NodeType::Section);  // from a file: the edits refuse it
  EXPECT_TRUE(accepts_section(t.doc, 1));
  EXPECT_TRUE(accepts_section(t.doc, section));
  EXPECT_FALSE(accepts_section(t.doc, frame));
  Ids found;
  // The start node is not part of the result, and the walk doesn't enter the frame, so the section
  // linked inside that frame is missing from the expected list.
  sections_in(t.doc, 1, 0, found);
  EXPECT_EQ(found, (Ids{section, nested}));
  found.clear();
  // The depth argument is the level the walk believes it has reached. Starting at 64 yields
  // nothing although the page has sections, which shows that the nesting of the walk is bounded.
  sections_in(t.doc, 1, 64, found);
  EXPECT_TRUE(found.empty());

  // The dashes in the name are what sets this page apart from page 1; it is made by the same call
  // as an ordinary page.
  auto divider = add_page(t.doc, "---");
  ASSERT_TRUE(divider);
  EXPECT_TRUE(is_divider_page(t.doc, *divider));
  EXPECT_FALSE(is_divider_page(t.doc, 1));

  const NodeId grand = t.add(NodeType::Frame, 1);
  const NodeId parent = t.add(NodeType::Frame, grand);
  const NodeId child = t.add(NodeType::Rectangle, parent);
  // C1 is picked at two levels and C2 just at the outer one, so the result must be merged per
  // collection: C1 from the nearer frame, C2 from the farther one. Taking the nearest node's whole
  // selection would lose C2.
  t.edit(grand).rare_mut().var_modes = {{"C1", "grand"}, {"C2", "grand"}};
  t.edit(parent).rare_mut().var_modes = {{"C1", "parent"}};
  EXPECT_EQ(effective_modes(t.doc, child), (ModeSelection{{"C1", "parent"}, {"C2", "grand"}}));
  // The node's own pick takes part as well and wins over its ancestors, while C1 still comes from
  // the parent.
  t.edit(child).rare_mut().var_modes = {{"C2", "own"}};
  EXPECT_EQ(effective_modes(t.doc, child), (ModeSelection{{"C1", "parent"}, {"C2", "own"}}));
}

TEST(TreeEdits, InsertRules) {
  TestDoc t;
  const NodeId frame = t.add(NodeType::Frame, 1);
  const NodeId x = t.add(NodeType::Rectangle, frame);
  const NodeId y = t.add(NodeType::Rectangle, frame);
  // Adding the layers above also marked ids as changed. Taking them here empties the set, so the
  // comparison below sees just the insert.
  t.doc.take_changed();
  // The frame has two children, so position 99 lies past the end and the ellipse is appended.
  auto id = insert_node(t.doc, Node::make(50, NodeKind::of_type(NodeType::Ellipse), "e", 1, 1), frame, 99);
  ASSERT_TRUE(id);
  EXPECT_EQ(t.get(frame).children, (Ids{x, y, 50}));
  EXPECT_EQ(t.get(50).parent, frame);
  // The record brought its own id, 50, so the counter has to move past it to 51. Otherwise a later
  // take_node_id could hand out an id that is in use.
  EXPECT_EQ(t.doc.next_id, 51u);
  // The parent counts as changed too, because its child list gained an entry.
  EXPECT_EQ(t.doc.changed, (std::set<NodeId>{frame, 50}));
  ASSERT_TRUE(insert_node(t.doc, Node::make(51, NodeKind::of_type(NodeType::Ellipse), "e", 1, 1), frame, 0));
  EXPECT_EQ(t.get(frame).children.front(), 51u);

  struct Case {
    NodeId id;
    NodeId parent;
    std::string want;
  };
  // Three separate reasons to refuse: a parent that can't hold children, a parent without a
  // record, and an id that is taken. The last case uses a valid parent so that the id is the sole
  // obstacle.
  const Case cases[] = {
      {60, x, fmt::format("{} can't contain children", x)},
      {61, 777, "no such node 777"},
      {x, frame, fmt::format("node {} already exists", x)},
  };
  for (const Case& c : cases) {
    const auto before = t.doc.nodes();
    auto r = insert_node(t.doc, Node::make(c.id, NodeKind::of_type(NodeType::Ellipse), "e", 1, 1), c.parent);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().fmt(), c.want);
    EXPECT_TRUE(t.doc.nodes().shares_root_with(before));
  }

  // The position ends up in the last two entries of an otherwise plain transform, and the negative
  // height of -3 is raised to 0.
  auto placed = insert_new_node(t.doc, frame, NodeKind::of_type(NodeType::Text), "T", 5, 6, 70, -3);
  ASSERT_TRUE(placed);
  EXPECT_EQ(t.get(*placed).transform, (geom::Transform{1, 0, 0, 1, 5, 6}));
  EXPECT_EQ(t.get(*placed).height, 0);
}

// Inserting follows the rules moving does: pages never go under a layer, and
// sections only on a page or in a section.
TEST(TreeEdits, InsertKeepsPagesAndSectionsInTheirPlaces) {
  TestDoc t;
  const NodeId frame = t.add(NodeType::Frame, 1);
  const NodeId group = t.add(NodeType::Group, frame);
  const NodeId section = t.add(NodeType::Section, 1);
  const std::string pages = "pages can't be moved into nodes";
  const std::string sections = "sections go on the page or in other sections, not in frames or groups";
  struct Case {
    NodeType type;
    NodeId parent;
    std::string want;  // empty: accepted
  };
  const Case cases[] = {
      {NodeType::Page, frame, pages},         {NodeType::Page, section, pages},
      {NodeType::Page, 1, pages},             {NodeType::Section, frame, sections},
      {NodeType::Section, group, sections},   {NodeType::Section, 1, ""},
      {NodeType::Section, section, ""},       {NodeType::Frame, section, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(fmt::format("type {} under {}", static_cast<int>(c.type), c.parent));
    // A new record, a fresh layer, and a record put under a parent whose
    // depth the caller gives: the same rules hold for each.
    for (int how : {0, 1, 2}) {
      const auto before = t.doc.nodes();
      // Takes a fresh id per attempt, so that an id in use can't be the reason for a refusal. This
      // advances the counter even when the insert fails, which is why the check below compares the
      // node map and not the counter.
      auto record = [&] { return Node::make(t.doc.take_node_id(), NodeKind::of_type(c.type), "n", 1, 1); };
      // The third way must state the parent's depth itself; the number of ancestors is that depth,
      // 0 for the page and 2 for the group inside the frame.
      auto r = how == 1   ? insert_new_node(t.doc, c.parent, NodeKind::of_type(c.type), "n", 0, 0, 1, 1)
               : how == 0 ? insert_node(t.doc, record(), c.parent)
                          : insert_node_below(t.doc, record(), c.parent, ancestor_ids(t.doc, c.parent).size());
      if (c.want.empty()) {
        EXPECT_TRUE(r) << (r ? "" : r.error().fmt());
        // Accepted layers stay in the document, so later cases run on a growing tree and the
        // validation after the loop covers them together.
        continue;
      }
      ASSERT_FALSE(r);
      EXPECT_EQ(r.error().fmt(), c.want);
      EXPECT_TRUE(t.doc.nodes().shares_root_with(before));
    }
  }
  EXPECT_TRUE(validate_tree(t.doc).empty());
}

// The edits put layers at most kMaxLayerDepth levels below their page, so
// that every bounded walk up from a layer still reaches the page.
TEST(TreeEdits, InsertStopsAtTheDepthLimit) {
  TestDoc t;
  // The last group of this chain lies one level above the limit, which leaves room for exactly one
  // more level. The chain is linked directly to keep the set-up apart from the insert under test.
  const NodeId above = link_chain(t.doc, 1, kMaxLayerDepth - 1).back();
  auto last = insert_node(t.doc, Node::make(t.doc.take_node_id(), NodeKind::of_type(NodeType::Group), "g", 1, 1),
                          above);
  ASSERT_TRUE(last) << last.error().fmt();
  const NodeId parent = *last;
  EXPECT_EQ(ancestor_ids(t.doc, parent).size(), kMaxLayerDepth);
  EXPECT_EQ(page_of(t.doc, parent), NodeId{1});
  const std::string want = fmt::format("layers can't be nested more than {} levels deep", kMaxLayerDepth);
  // This copy is compared after both refusals below, so neither the walking insert nor the one
  // that is told the depth may store anything.
  const auto before = t.doc.nodes();
  auto r = insert_new_node(t.doc, parent, NodeKind::of_type(NodeType::Rectangle), "r", 0, 0, 1, 1);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().fmt(), want);
  // Told the parent's depth, the insert refuses the same layer with the same
  // error, and takes one a level up.
  auto rect = [&] { return Node::make(t.doc.take_node_id(), NodeKind::of_type(NodeType::Rectangle), "r", 1, 1); };
  auto told = insert_node_below(t.doc, rect(), parent, kMaxLayerDepth);
  ASSERT_FALSE(told);
  EXPECT_EQ(told.error().fmt(), want);
  EXPECT_TRUE(t.doc.nodes().shares_root_with(before));
  // With a stated parent depth of kMaxLayerDepth - 1 the new layer lands on the limit itself,
  // which is still allowed. The ancestor count afterwards confirms that the stated depth was the
  // real one.
  auto fits = insert_node_below(t.doc, rect(), above, kMaxLayerDepth - 1);
  ASSERT_TRUE(fits) << fits.error().fmt();
  EXPECT_EQ(ancestor_ids(t.doc, *fits).size(), kMaxLayerDepth);
  EXPECT_TRUE(remove_node(t.doc, *fits));
  const NodeId loose = t.add(NodeType::Rectangle, 1);
  // Moving, linking and duplicating add a level below their target just as inserting does. The
  // loose rectangle would end at kMaxLayerDepth + 1 in all three.
  EXPECT_EQ(move_node(t.doc, loose, parent).error().fmt(), want);
  EXPECT_EQ(reparent_node(t.doc, loose, parent, 0).error().fmt(), want);
  EXPECT_EQ(duplicate_subtree(t.doc, loose, parent, std::nullopt).error().fmt(), want);
  // One level up, the same rectangle ends at the limit and is taken, so the refusals above came
  // from the depth and not from the rectangle.
  EXPECT_TRUE(move_node(t.doc, loose, *t.get(parent).parent));
}

// A layer placed under another brings its subtree along: moving, linking,
// duplicating or copying it is refused when its deepest layer would end
// past the limit, even though the layer itself would fit.
TEST(TreeEdits, ThePlacedSubtreeMustFitUnderTheLimit) {
  TestDoc t;
  // This leaf sits at kMaxLayerDepth - 2, so a placed subtree may be two levels tall. The
  // three-level chain below would end at kMaxLayerDepth + 1.
  const NodeId bottom = link_chain(t.doc, 1, kMaxLayerDepth - 2).back();
  // Three levels on the page: one more than fits under `bottom`.
  const Ids three = link_chain(t.doc, 1, 3);
  const std::string want = fmt::format("layers can't be nested more than {} levels deep", kMaxLayerDepth);
  const auto before = t.doc.nodes();
  EXPECT_EQ(move_node(t.doc, three[0], bottom).error().fmt(), want);
  EXPECT_EQ(reparent_node(t.doc, three[0], bottom, 0).error().fmt(), want);
  EXPECT_EQ(duplicate_subtree(t.doc, three[0], bottom, std::nullopt).error().fmt(), want);
  std::vector<Node> records;
  std::map<NodeId, NodeId> id_map;
  for (NodeId id : three) {
    records.push_back(t.get(id));
    // The offset keeps the new ids away from those of the chains, so that the depth is what the
    // copy is refused for and not an id in use.
    id_map.emplace(id, id + 1000000);
  }
  EXPECT_EQ(copy_subtree_into(t.doc, records, id_map, three[0], bottom, std::nullopt).error().fmt(), want);
  EXPECT_TRUE(t.doc.nodes().shares_root_with(before));
  // Its lower two levels fit there, and the moved layer's bottom ends at the
  // limit; moved back up to the page, they fit again.
  ASSERT_TRUE(move_node(t.doc, three[1], bottom));
  EXPECT_EQ(ancestor_ids(t.doc, three[2]).size(), kMaxLayerDepth);
  ASSERT_TRUE(move_node(t.doc, three[1], 1));
  ASSERT_TRUE(reparent_node(t.doc, three[1], bottom, 0));
  EXPECT_EQ(ancestor_ids(t.doc, three[2]).size(), kMaxLayerDepth);
  // Puts the two layers back under the first, restoring the three-level chain on the page.
  EXPECT_TRUE(move_node(t.doc, three[1], three[0]));
}

// Moving the top of a chain deeper than the cycle walk reaches under its own
// bottom layer must be refused: accepted, it cut the chain off the page and
// the next clean-up deleted every layer of it.
TEST(TreeEdits, MoveIntoTheBottomOfAnOverlongChainIsRefused) {
  TestDoc t;
  // Three levels more than kMaxAncestors, so a bounded walk up from the bottom ends before it
  // meets the top of the chain. It can't see the cycle, and the refusal has to come from the depth
  // limit instead.
  const Ids chain = link_chain(t.doc, 1, kMaxAncestors + 3);
  const NodeId bottom = chain.back();
  const std::size_t count = t.doc.nodes().size();
  const auto before = t.doc.nodes();
  const auto moved = move_node(t.doc, chain.front(), bottom);
  ASSERT_FALSE(moved);
  EXPECT_EQ(moved.error().fmt(), fmt::format("layers can't be nested more than {} levels deep", kMaxLayerDepth));
  const auto linked = reparent_node(t.doc, chain.front(), bottom, 0);
  ASSERT_FALSE(linked);
  EXPECT_EQ(linked.error(), moved.error());
  EXPECT_TRUE(t.doc.nodes().shares_root_with(before));
  // The clean-up deletes layers that no page reaches. An unchanged count after it proves that the
  // chain still hangs on the page.
  t.doc.normalize();
  EXPECT_EQ(t.doc.nodes().size(), count);
  // Within the limit the same move is a cycle, as before.
  EXPECT_EQ(move_node(t.doc, chain.front(), chain[10]).error(), DocError::would_create_cycle(chain.front(), chain[10]));
}

TEST(TreeEdits, PagesAndLibraryStore) {
  TestDoc t;
  auto notpage = insert_page(t.doc, Node::make(40, NodeKind::of_type(NodeType::Frame), "f", 1, 1));
  ASSERT_FALSE(notpage);
  EXPECT_EQ(notpage.error().fmt(), "40 is not a page");
  Node page = Node::make(40, NodeKind::of_type(NodeType::Page), "P", 0, 0);
  // The record arrives with a parent and with a child that has no record. Both are expected to be
  // dropped on insert, since a page has no parent and its children have to be put back by their
  // own inserts.
  page.parent = 1;
  page.children = {3};
  ASSERT_TRUE(insert_page(t.doc, page));
  EXPECT_EQ(t.doc.pages, (Ids{1, 40}));
  EXPECT_FALSE(t.get(40).parent);
  EXPECT_TRUE(t.get(40).children.empty());
  EXPECT_EQ(insert_page(t.doc, page).error().fmt(), "node 40 already exists");

  auto store = library_components_page(t.doc);
  ASSERT_TRUE(store);
  // A second call finds the hidden page and returns its id, so asking repeatedly doesn't pile up
  // pages.
  EXPECT_EQ(library_components_page(t.doc), store);
  // The store has a record but no entry in the page list; that absence is what makes it hidden.
  EXPECT_EQ(t.doc.pages, (Ids{1, 40}));
  EXPECT_EQ(t.get(*store).name, "Library components");
  const NodeId comp = t.add(NodeType::Component, *store);
  EXPECT_TRUE(in_library_components_page(t.doc, comp));
  EXPECT_FALSE(in_library_components_page(t.doc, 1));
  // Once listed, the page no longer counts as the hidden store, so the next call has to make
  // another one under a new id.
  t.doc.pages.push_back(*store);
  auto replaced = library_components_page(t.doc);
  ASSERT_TRUE(replaced);
  EXPECT_NE(*replaced, *store);
}

TEST(TreeEdits, RemoveNode) {
  TestDoc t;
  auto only = remove_node(t.doc, 1);
  ASSERT_FALSE(only);
  EXPECT_EQ(only.error().fmt(), "a file needs at least one page");
  EXPECT_EQ(remove_node(t.doc, 99).error(), DocError::no_such_node(99));

  auto second = add_page(t.doc, "Page 2");
  const NodeId frame = t.add(NodeType::Frame, 1);
  const NodeId inner = t.add(NodeType::Rectangle, frame);
  t.doc.take_changed();
  // Removing a page takes its layers along and must leave current_page naming a page that is still
  // listed.
  ASSERT_TRUE(remove_node(t.doc, 1));
  EXPECT_EQ(t.doc.pages, Ids{*second});
  EXPECT_EQ(t.doc.current_page, *second);
  EXPECT_EQ(t.doc.node(frame), nullptr);
  EXPECT_EQ(t.doc.node(inner), nullptr);
  // The removed ids are reported as changed although their records are gone. No parent is added,
  // because a page has none, and Page 2 itself was not altered.
  EXPECT_EQ(t.doc.changed, (std::set<NodeId>{1, frame, inner}));

  const NodeId f2 = t.add(NodeType::Frame, *second);
  const NodeId r2 = t.add(NodeType::Rectangle, f2);
  ASSERT_TRUE(remove_node(t.doc, r2));
  EXPECT_TRUE(t.get(f2).children.empty());

  // A page without children is still a page: the last one stays, another
  // goes from the list of pages.
  auto empty = add_page(t.doc, "Empty");
  // Makes the page about to go the current one, so the test can see current_page fall back to the
  // remaining page.
  t.doc.current_page = *empty;
  t.doc.take_changed();
  ASSERT_TRUE(remove_node(t.doc, *empty));
  EXPECT_EQ(t.doc.pages, Ids{*second});
  EXPECT_EQ(t.doc.current_page, *second);
  EXPECT_EQ(t.doc.node(*empty), nullptr);
  EXPECT_EQ(t.doc.changed, (std::set<NodeId>{*empty}));
  // Empties the last page first: the refusal must depend on the number of pages, not on whether
  // the page still has children.
  ASSERT_TRUE(remove_node(t.doc, f2));
  auto last = remove_node(t.doc, *second);
  ASSERT_FALSE(last);
  EXPECT_EQ(last.error().fmt(), "a file needs at least one page");
  EXPECT_NE(t.doc.node(*second), nullptr);
}

// Removing a layer takes its whole subtree, as the plain walk over it
// finds it before the removal, and every copy of its id from its parent's
// list, whether or not it has children: a layer without children goes
// without that walk. Lookups of the ids afterwards agree with the map.
TEST(TreeEdits, RemovalTakesWhatThePlainWalkFinds) {
  struct Case {
    const char* name;
    // Builds the layers and gives the one to remove.
    NodeId (*build)(TestDoc& t);
  };
  const Case cases[] = {
      {"a layer without children", [](TestDoc& t) {
         t.add(NodeType::Rectangle, 1);
         const NodeId r = t.add(NodeType::Rectangle, 1);
         t.add(NodeType::Ellipse, 1);
         return r;
       }},
      {"a frame with a nested subtree", [](TestDoc& t) {
         const NodeId f = t.add(NodeType::Frame, 1);
         t.add(NodeType::Rectangle, f);
         const NodeId g = link_record(t.doc, f, NodeType::Group);
         link_record(t.doc, g, NodeType::Rectangle);
         t.add(NodeType::Rectangle, 1);
         return f;
       }},
      {"a layer without children listed twice", [](TestDoc& t) {
         const NodeId f = t.add(NodeType::Frame, 1);
         const NodeId r = link_record(t.doc, f, NodeType::Rectangle);
         t.add(NodeType::Rectangle, f);
         // Adds a second entry for r after another child, so the copies aren't neighbours. Removal
         // has to drop both, or the frame would list a layer without a record.
         t.edit(f).children.push_back(r);
         return r;
       }},
      {"a frame listed twice", [](TestDoc& t) {
         const NodeId f = t.add(NodeType::Frame, 1);
         t.add(NodeType::Rectangle, f);
         t.edit(1).children.push_back(f);
         return f;
       }},
      {"a layer without children that names itself its parent", [](TestDoc& t) {
         const NodeId r = t.add(NodeType::Rectangle, 1);
         t.edit(1).children.erase_value(r);
         // With the page's entry erased, the layer is its own parent and in no other list. Removal
         // must not go on to edit the parent's child list as if that record were still there.
         t.edit(r).parent = r;
         return r;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestDoc t;
    const NodeId gone = c.build(t);
    const NodeId parent = t.get(gone).parent.value_or(0);
    // Has to be taken before the removal, as the walk leaves out ids without a record.
    const Ids subtree = subtree_ids(t.doc, gone);
    std::vector<NodeId> listed;
    if (const Node* p = t.doc.node(parent)) listed = p->children.to_vector();
    // Erases every copy of the id, not just the first, which is what the cases with a layer listed
    // twice need.
    std::erase(listed, gone);
    Ids all;
    for (const auto& [id, record] : t.doc.nodes()) all.push_back(id);
    // A copy of the whole document, checked at the end to still hold every record: removal must
    // not reach into documents copied earlier.
    const Document before = t.doc;
    t.doc.take_changed();
    ASSERT_TRUE(remove_node(t.doc, gone));
    std::set<NodeId> changed(subtree.begin(), subtree.end());
    // When the layer is its own parent, its id is already in the set as part of the subtree and
    // there is no other parent to report.
    if (parent != gone) changed.insert(parent);
    EXPECT_EQ(t.doc.changed, changed);
    if (parent != gone) { EXPECT_EQ(t.get(parent).children, listed); }
    for (NodeId id : all) {
      const bool taken = std::find(subtree.begin(), subtree.end(), id) != subtree.end();
      const NodeRef* held = t.doc.nodes().find(id);
      EXPECT_EQ(held == nullptr, taken) << id;
      // Looking an id up through the document must give the very record that the map holds,
      // compared by address, and null once it is gone. A lookup that still remembered a removed
      // layer would fail here.
      EXPECT_EQ(t.doc.node(id), held ? &held->get() : nullptr) << id;
      // The document before keeps every record.
      EXPECT_NE(before.node(id), nullptr) << id;
    }
  }
}

TEST(TreeEdits, MoveRefusals) {
  TestDoc t;
  const NodeId frame = t.add(NodeType::Frame, 1);
  const NodeId child = t.add(NodeType::Frame, frame);
  const NodeId rect = t.add(NodeType::Rectangle, 1);
  const NodeId section = t.add(NodeType::Section, 1);
  const NodeId other_section = t.add(NodeType::Section, 1);
  const NodeId page2 = *add_page(t.doc, "Page 2");
  struct Case {
    NodeId id, parent;
    std::string want;
  };
  // A move into the node itself counts as a cycle like a move into a descendant. The last two
  // cases use a frame that can hold children, so the refusal is down to the kind of the moved
  // node.
  const Case cases[] = {
      {frame, child, fmt::format("moving {} into {} would create a cycle", frame, child)},
      {frame, frame, fmt::format("moving {} into {} would create a cycle", frame, frame)},
      {frame, rect, fmt::format("{} can't contain children", rect)},
      {frame, 999, "no such node 999"},
      {999, frame, "no such node 999"},
      {section, frame, "sections go on the page or in other sections, not in frames or groups"},
      {page2, frame, "pages can't be moved into nodes"},
  };
  // Linking without moving (as a peer's record operation does) refuses the
  // same trees: a section in a frame would make a file no reader opens.
  for (const Case& c : cases) {
    const auto before = t.doc.nodes();
    auto r = move_node(t.doc, c.id, c.parent);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().fmt(), c.want);
    auto linked = reparent_node(t.doc, c.id, c.parent, 0);
    ASSERT_FALSE(linked);
    EXPECT_EQ(linked.error().fmt(), c.want);
    EXPECT_TRUE(t.doc.nodes().shares_root_with(before));
  }
  // The moves that remain allowed for a section: into another section and back to the page, by
  // linking and by moving.
  EXPECT_TRUE(reparent_node(t.doc, section, other_section, 0));
  EXPECT_TRUE(move_node(t.doc, section, 1));
  EXPECT_TRUE(move_node(t.doc, section, other_section));
  EXPECT_TRUE(move_node(t.doc, section, 1));
}

TEST(TreeEdits, MoveKeepsPagePlacement) {
  TestDoc t;
  const NodeId frame = t.add(NodeType::Frame, 1, 100, 50, 300, 300);
  const NodeId rect = t.add(NodeType::Rectangle, frame, 10, 20, 5, 5);
  t.doc.take_changed();
  ASSERT_TRUE(move_node(t.doc, rect, 1));
  // The frame stands at (100, 50) and the rectangle at (10, 20) inside it, so on the page it has
  // to stand at (110, 70) to look unmoved.
  EXPECT_EQ(t.get(rect).transform, (geom::Transform{1, 0, 0, 1, 110, 70}));
  EXPECT_EQ(t.get(rect).parent, NodeId{1});
  // Both the old and the new parent are reported, since both child lists changed, along with the
  // layer and its new transform.
  EXPECT_EQ(t.doc.changed, (std::set<NodeId>{1, frame, rect}));

  const NodeId turned = t.add(NodeType::Frame, 1, 0, 0, 100, 100);
  // A quarter turn with an offset: subtracting positions is no longer enough, and the parent's
  // transform has to be inverted. The results go through that arithmetic, hence the small
  // tolerance below.
  t.edit(turned).transform = {0, 1, -1, 0, 40, 10};
  const auto before = world_bounds(t.doc, rect);
  ASSERT_TRUE(move_node(t.doc, rect, turned));
  const auto after = world_bounds(t.doc, rect);
  ASSERT_TRUE(before && after);
  EXPECT_NEAR(after->x0, before->x0, 1e-9);
  EXPECT_NEAR(after->y0, before->y0, 1e-9);
  EXPECT_NEAR(after->x1, before->x1, 1e-9);
  EXPECT_NEAR(after->y1, before->y1, 1e-9);
}

TEST(TreeEdits, MoveIntoATinyParentKeepsNumbersFinite) {
  TestDoc t;
  const NodeId tiny = t.add(NodeType::Frame, 1, 0, 0, 10, 10);
  // Undoing this scale multiplies by 1e150. For the far layer at 1e200 that would give 1e350, more
  // than a double can hold, so its transform is kept as it was and it just changes parent.
  t.edit(tiny).transform = {1e-150, 0, 0, 1e-150, 0, 0};
  const NodeId far = t.add(NodeType::Rectangle, 1, 1e200, 0, 10, 10);
  const NodeId near = t.add(NodeType::Rectangle, 1, 2e-150, 0, 10, 10);
  ASSERT_TRUE(move_node(t.doc, far, tiny, std::nullopt));
  EXPECT_EQ(t.get(far).parent, tiny);
  EXPECT_EQ(t.get(far).transform, (geom::Transform{1, 0, 0, 1, 1e200, 0}));
  ASSERT_TRUE(move_node(t.doc, near, tiny, std::nullopt));
  // The near layer does fit: 2e-150 times 1e150 is 2, and its own scale becomes 1e150. Large but
  // finite results are therefore kept, and the fallback is for overflow.
  EXPECT_DOUBLE_EQ(t.get(near).transform.e, 2);
  EXPECT_DOUBLE_EQ(t.get(near).transform.a, 1e150);
}

TEST(TreeEdits, MoveReparentReorderIndices) {
  TestDoc t;
  const NodeId frame = t.add(NodeType::Frame, 1);
  const NodeId a = t.add(NodeType::Rectangle, frame);
  const NodeId b = t.add(NodeType::Rectangle, frame);
  const NodeId c = t.add(NodeType::Rectangle, frame);
  // For move_node the position counts in the list before the layer is taken out. In a, b, c
  // position 2 means in front of c, which gives b, a, c and not b, c, a.
  ASSERT_TRUE(move_node(t.doc, a, frame, 2));
  EXPECT_EQ(t.get(frame).children, (Ids{b, a, c}));
  ASSERT_TRUE(reparent_node(t.doc, a, frame, 1));
  ASSERT_TRUE(reorder_node(t.doc, b, 0));
  EXPECT_EQ(t.get(frame).children, (Ids{b, a, c}));
  // For reparent_node the index counts after the layer is taken out: b, a, c without b is a, c,
  // and index 2 is then the end. The same number given to move_node would have put b in front of
  // c.
  ASSERT_TRUE(reparent_node(t.doc, b, frame, 2));
  EXPECT_EQ(t.get(frame).children, (Ids{a, c, b}));
  // An index past the end is cut to the end instead of being refused.
  ASSERT_TRUE(reorder_node(t.doc, c, 99));
  EXPECT_EQ(t.get(frame).children, (Ids{a, b, c}));
  t.doc.take_changed();
  ASSERT_TRUE(reorder_node(t.doc, c, 0));
  // Reordering changes the parent's child list and nothing in the layer, so the parent alone is
  // reported.
  EXPECT_EQ(t.doc.changed, std::set<NodeId>{frame});
  EXPECT_EQ(reorder_node(t.doc, 1, 0).error().fmt(), "page");
  EXPECT_EQ(reparent_node(t.doc, 1, frame, 0).error().fmt(), "pages can't be moved into nodes");
  EXPECT_EQ(reparent_node(t.doc, frame, a, 0).error().fmt(), fmt::format("{} can't contain children", a));
}

TEST(TreeEdits, DuplicateRewritesLinksInsideTheCopy) {
  TestDoc t;
  const NodeId outside = t.add(NodeType::Component, 1);
  const NodeId comp = t.add(NodeType::Component, 1);
  const NodeId inner = t.add(NodeType::Instance, comp);
  const NodeId other = t.add(NodeType::Instance, comp);
  const NodeId target = t.add(NodeType::Frame, comp);
  // One instance points at the component being copied and the other at one outside it. The first
  // link must follow the copy and the second must stay as it is.
  t.edit(inner).kind = NodeKind{NodeKind::Instance{comp, {}}};
  t.edit(other).kind = NodeKind{NodeKind::Instance{outside, {}}};
  Paint pattern{PatternPaint{target}};
  t.edit(inner).fills = {pattern};
  Interaction go;
  Action::Conditional cond;
  ConditionalBlock block;
  block.actions = {Action{Action::Navigate{target, false}}, Action{Action::Navigate{outside, false}}};
  // Puts links inside a conditional block, so the rewrite has to go down into nested actions and
  // not stop at the top list.
  cond.blocks.push_back(block);
  go.actions = {Action{Action::ScrollTo{target, std::nullopt}}, Action{cond}};
  t.edit(other).rare_mut().interactions = {go};

  auto copy = duplicate_subtree(t.doc, comp, 1, 0);
  ASSERT_TRUE(copy);
  EXPECT_EQ(t.doc.pages.size(), 1u);
  EXPECT_EQ(t.get(1).children.front(), *copy);
  const Node& root = t.get(*copy);
  EXPECT_EQ(root.parent, NodeId{1});
  ASSERT_EQ(root.children.size(), 3u);
  const NodeId new_inner = root.children[0], new_other = root.children[1], new_target = root.children[2];
  for (NodeId id : root.children) EXPECT_EQ(t.get(id).parent, *copy);
  // The copied root is itself a link target, so it has to be in the map along with its
  // descendants.
  EXPECT_EQ(t.get(new_inner).as<NodeKind::Instance>()->component, *copy);
  EXPECT_EQ(t.get(new_other).as<NodeKind::Instance>()->component, outside);
  EXPECT_EQ(std::get<PatternPaint>(t.get(new_inner).fills[0].kind).source, new_target);
  const auto& actions = t.get(new_other).rare().interactions[0].actions;
  EXPECT_EQ(std::get<Action::ScrollTo>(actions[0].value).dest, new_target);
  const auto& nested = std::get<Action::Conditional>(actions[1].value).blocks[0].actions;
  EXPECT_EQ(std::get<Action::Navigate>(nested[0].value).dest, new_target);
  EXPECT_EQ(std::get<Action::Navigate>(nested[1].value).dest, outside);
  // The source keeps its children under their old ids: rewriting must work on the copies.
  EXPECT_EQ(t.get(comp).children, (Ids{inner, other, target}));
}

TEST(TreeEdits, CopyIntoRefusesIdsInUse) {
  TestDoc t;
  const NodeId frame = t.add(NodeType::Frame, 1);
  const NodeId rect = t.add(NodeType::Rectangle, frame, 0, 0, 1, 1, "keep me");
  // These are copies of the records as they are now, with rect as the frame's one child. The layer
  // added further down is not in them.
  std::vector<Node> records{t.get(frame), t.get(rect)};
  const auto before = t.doc.nodes();
  // Maps rect to its own id, which is in use. Accepting it would replace the layer that the copy
  // is taken from.
  auto clash = copy_subtree_into(t.doc, records, {{frame, 100}, {rect, rect}}, frame, 1, std::nullopt);
  ASSERT_FALSE(clash);
  EXPECT_EQ(clash.error().fmt(), fmt::format("node {} already exists", rect));
  EXPECT_TRUE(t.doc.nodes().shares_root_with(before));
  EXPECT_EQ(copy_subtree_into(t.doc, records, {{rect, 101}}, frame, 1, std::nullopt).error(),
            DocError::no_such_node(frame));
  // Two copied layers given one new id: the second would overwrite the first
  // and the copied frame would list it twice.
  const NodeId rect2 = t.add(NodeType::Rectangle, frame);
  const std::vector<Node> three{t.get(frame), t.get(rect), t.get(rect2)};
  const auto before_twice = t.doc.nodes();
  auto twice = copy_subtree_into(t.doc, three, {{frame, 100}, {rect, 101}, {rect2, 101}}, frame, 1, std::nullopt);
  ASSERT_FALSE(twice);
  EXPECT_EQ(twice.error().fmt(), "the copy gives id 101 to two layers");
  EXPECT_TRUE(t.doc.nodes().shares_root_with(before_twice));
  // The record of rect is given but its id is not mapped, so it is left out, and the copied
  // frame's list must drop it too instead of naming the original.
  auto ok = copy_subtree_into(t.doc, records, {{frame, 100}}, frame, 1, std::nullopt);
  ASSERT_TRUE(ok);
  EXPECT_TRUE(t.get(100).children.empty());
  EXPECT_EQ(t.doc.next_id, 101u);
}

TEST(TreeEdits, PagesAreNeverCopiedUnderALayer) {
  TestDoc t;
  const NodeId frame = t.add(NodeType::Frame, 1);
  const NodeId page2 = *add_page(t.doc, "Page 2");
  const NodeId on_page2 = t.add(NodeType::Rectangle, page2);
  const std::string want = "pages can't be copied into nodes";
  const auto before = t.doc.nodes();
  // The counter is watched as well here: a refused duplicate must not use up ids.
  const NodeId next = t.doc.next_id;
  EXPECT_EQ(duplicate_subtree(t.doc, page2, frame, std::nullopt).error().fmt(), want);
  // Copying a page under another page is refused too, so the kind of the target makes no
  // difference.
  EXPECT_EQ(duplicate_subtree(t.doc, page2, 1, std::nullopt).error().fmt(), want);
  const std::vector<Node> records{t.get(page2), t.get(on_page2)};
  EXPECT_EQ(copy_subtree_into(t.doc, records, {{page2, 500}, {on_page2, 501}}, page2, frame, std::nullopt)
                .error()
                .fmt(),
            want);
  EXPECT_TRUE(t.doc.nodes().shares_root_with(before));
  EXPECT_EQ(t.doc.next_id, next);
  // A page record hidden below the root of the set is refused as well.
  Node page_inside = t.get(page2);
  page_inside.parent = frame;
  const std::vector<Node> sneaky{t.get(frame), page_inside};
  EXPECT_EQ(copy_subtree_into(t.doc, sneaky, {{frame, 600}, {page2, 601}}, frame, 1, std::nullopt).error().fmt(),
            want);
  EXPECT_TRUE(t.doc.nodes().shares_root_with(before));
}

// The records a copy takes must hang together under the root; anything else
// would be stored as layers on no page, which the next clean-up deletes.
TEST(TreeEdits, CopyIntoRefusesRecordsOutsideTheCopiedTree) {
  TestDoc t;
  const NodeId frame = t.add(NodeType::Frame, 1);
  const NodeId group = t.add(NodeType::Group, frame);
  const NodeId rect = t.add(NodeType::Rectangle, group);
  const NodeId other = t.add(NodeType::Rectangle, 1);
  Node unlisted = t.get(other);
  unlisted.parent = frame;  // names the frame, which does not list it
  // These two groups name and list each other, so a check of direct links alone would accept both.
  // They fail because neither can be reached from the root.
  Node loop_a = Node::make(900, NodeKind::of_type(NodeType::Group), "a", 1, 1);
  Node loop_b = Node::make(901, NodeKind::of_type(NodeType::Group), "b", 1, 1);
  loop_a.parent = loop_b.id;
  loop_a.children = {loop_b.id};
  loop_b.parent = loop_a.id;
  loop_b.children = {loop_a.id};
  struct Case {
    const char* what;
    std::vector<Node> records;
    std::map<NodeId, NodeId> id_map;
    std::string want;
  };
  const Case cases[] = {
      {"parent left out of the map",
       {t.get(frame), t.get(group), t.get(rect)},
       {{frame, 100}, {rect, 102}},
       fmt::format("node {} is not in the copied tree under {}", rect, frame)},
      {"parent's record missing",
       {t.get(frame), t.get(rect)},
       {{frame, 100}, {group, 101}, {rect, 102}},
       fmt::format("node {} is not in the copied tree under {}", rect, frame)},
      {"not listed by its parent",
       {t.get(frame), unlisted},
       {{frame, 100}, {other, 103}},
       fmt::format("node {} is not in the copied tree under {}", other, frame)},
      {"a loop beside the tree",
       {t.get(frame), loop_a, loop_b},
       {{frame, 100}, {900, 104}, {901, 105}},
       fmt::format("node {} is not in the copied tree under {}", 900, frame)},
      {"a record given twice",
       {t.get(frame), t.get(group), t.get(group)},
       {{frame, 100}, {group, 101}},
       fmt::format("node {} is given twice in the copy", group)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto before = t.doc.nodes();
    auto r = copy_subtree_into(t.doc, c.records, c.id_map, frame, 1, std::nullopt);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().fmt(), c.want);
    EXPECT_TRUE(t.doc.nodes().shares_root_with(before));
  }
  // The whole chain copies, and so does a set cut at a child: both stay trees.
  ASSERT_TRUE(copy_subtree_into(t.doc, std::vector<Node>{t.get(frame), t.get(group), t.get(rect)},
                                {{frame, 100}, {group, 101}, {rect, 102}}, frame, 1, std::nullopt));
  ASSERT_TRUE(copy_subtree_into(t.doc, std::vector<Node>{t.get(frame), t.get(group), t.get(rect)},
                                {{frame, 110}, {group, 111}}, frame, 1, std::nullopt));
  // The group's record listed rect, which the map leaves out. The copy must lose that entry, or it
  // would list a layer that is not its own.
  EXPECT_EQ(t.get(111).children, Ids{});
  EXPECT_TRUE(validate_tree(t.doc).empty());
}

TEST(TreeEdits, CopyIntoNeedsTheRootRecord) {
  TestDoc t;
  const NodeId frame = t.add(NodeType::Frame, 1);
  const NodeId rect = t.add(NodeType::Rectangle, frame);
  // The root is mapped but its record is not among those given: the page
  // must not end up listing a child that has no record.
  const std::vector<Node> records{t.get(rect)};
  const auto before = t.doc.nodes();
  // Copied out before the call so that the page's list can be compared by content afterwards.
  const Ids pages_children = t.get(1).children.to_vector();
  auto r = copy_subtree_into(t.doc, records, {{frame, 100}, {rect, 101}}, frame, 1, std::nullopt);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), DocError::no_such_node(frame));
  EXPECT_TRUE(t.doc.nodes().shares_root_with(before));
  EXPECT_EQ(t.get(1).children, pages_children);
  EXPECT_TRUE(validate_tree(t.doc).empty());
}

// A hostile file can nest layers far deeper than any person would; copying,
// measuring and removing such a chain must finish without exhausting the stack.
TEST(TreeEdits, DeepChainIsCopiedMeasuredAndRemoved) {
  constexpr std::size_t kDepth = 100'000;
  TestDoc t;
  const NodeId top = t.add(NodeType::Group, 1, 1, 1, 10, 10);
  // The top layer makes up the missing one, for kDepth layers in total. Direct linking is needed
  // because an insert would stop at the nesting limit.
  const Ids chain = link_chain(t.doc, top, kDepth - 1);
  const NodeId parent = chain.back();
  EXPECT_EQ(subtree_ids(t.doc, top).size(), kDepth);
  const auto bounds = render_bounds(t.doc, top);
  ASSERT_TRUE(bounds);
  // The top group stands at (1, 1), so a left edge of 1 shows that its offset was applied on the
  // way through the chain.
  EXPECT_EQ(bounds->x0, 1);
  EXPECT_TRUE(render_bounds(t.doc, 1));
  EXPECT_TRUE(world_bounds(t.doc, parent));
  EXPECT_TRUE(render_bounds(t.doc, parent));
  // A chain past the nesting limit is still a valid tree: the limit binds the edits, not documents
  // that already hold such layers.
  EXPECT_TRUE(validate_tree(t.doc).empty());
  EXPECT_EQ(hit_pick(t.doc, 1, {5, 5}, 0), std::nullopt);  // groups are never hit themselves

  // A copy of the whole chain would be as far past the nesting limit as the
  // chain; its lowest layers, as many as the limit, copy onto the page.
  auto whole = duplicate_subtree(t.doc, top, 1, std::nullopt);
  ASSERT_FALSE(whole);
  EXPECT_EQ(whole.error().fmt(), fmt::format("layers can't be nested more than {} levels deep", kMaxLayerDepth));
  // The chain has kDepth - 1 entries, and entry i heads kDepth - 1 - i layers. This index leaves
  // exactly kMaxLayerDepth, whose deepest layer lands on the limit when the copy hangs on the
  // page.
  auto copy = duplicate_subtree(t.doc, chain[kDepth - 1 - kMaxLayerDepth], 1, std::nullopt);
  ASSERT_TRUE(copy);
  // The page, the original layers and the copied ones; the count also shows that the refused copy
  // left nothing behind.
  EXPECT_EQ(t.doc.nodes().size(), 1 + kDepth + kMaxLayerDepth);
  ASSERT_TRUE(remove_node(t.doc, top));
  // Removing the original must leave the copy whole, since the two share no ids.
  EXPECT_EQ(t.doc.nodes().size(), 1 + kMaxLayerDepth);
  ASSERT_TRUE(remove_node(t.doc, *copy));
  EXPECT_EQ(t.doc.nodes().size(), 1u);
}

}  // namespace
}  // namespace sketvane::doc
