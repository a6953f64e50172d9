/*
 * Each test builds a document whose instances already match their main components, keeps a copy as
 * the old state, edits layers and hands the changed ids to `sync_instances`, then checks which
 * layers, sources and override groups came out. The changed set is the thread through all of it:
 * setup empties it, the edits fill it, and taking it leaves it empty so that later entries come
 * from the pass itself. The old copy must be made before the edit, since the pass compares against
 * it. Later tests run the incremental pass against the full one, and try the relinking of
 * instances whose links are damaged.
 */
#include "engine/components/instance_sync.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <fstream>
#include <functional>
#include <sstream>

#include "doc/tree/document_json.hpp"
#include "doc/tree/node_json.hpp"
#include "doc/tree/normalize.hpp"
#include "base/json/writer.hpp"
#include "doc/tree/tree.hpp"
#include "engine/components/instance_test_support.hpp"
#include "engine/components/instance_tree.hpp"
#include "pathops/resize.hpp"
#include "text/layout_text.hpp"

namespace sketvane::engine {
namespace {

using doc::Document;
using doc::Node;
using doc::NodeKind;
using doc::NodeType;

Document load(std::string_view name) { return fixtures::load_instance_fixture(name); }

// Ids used below: card component 2 holds Header 3, icons 5 and 6 and badge instance 7, and badge
// component 10 holds 11 and 12. In instance 30, layer 102 copies 5, 103 copies 6, 104 copies 7 and
// 105 copies 8, which is itself a copy of 11.
Document built_card() { return fixtures::built_instance("nested.json", 30); }

// The id must exist, because the pointer is dereferenced unchecked. Going through `get_node_mut`
// is what puts the layer into the changed set that `sync` takes.
Node& edit(Document& d, NodeId id) { return *d.get_node_mut(id); }

// Runs the pass the way the commit does, over what changed since `old`.
void sync(Document& d, const Document& old) {
  // Taking the set empties it, so what the pass writes is recorded afresh. When a test syncs
  // twice, the second call also receives the layers written by the first, although they equal
  // their records in `old`.
  const std::set<NodeId> all = d.take_changed();
  std::vector<NodeId> live;
  // A deleted layer stays in `all` but not in `live`. After layer 6 is removed, for example, 6 is
  // passed only through `all`, which is how the pass can learn of the deletion.
  for (NodeId id : all)
    if (d.node(id)) live.push_back(id);
  sync_instances(d, old, live, all);
}

// The groups are joined by commas in the set's own order, so an empty string means that the layer
// overrides nothing. The layer must exist.
std::string overrides(const Document& d, NodeId id) {
  std::string out;
  for (const auto& g : d.node(id)->rare().overrides) out += (out.empty() ? "" : ",") + g;
  return out;
}

const doc::Paint kRed = doc::solid_paint({1, 0, 0, 1});

TEST(InstanceSync, AMainComponentEditReachesEveryInstanceInsideOut) {
  Document d = built_card();
  const Document old = d;
  edit(d, 11).fills = {kRed};
  sync(d, old);
  // The badge instance inside the card's main component, then the card
  // instance's nested copy of it.
  EXPECT_EQ(d.node(8)->fills.get(), std::vector{kRed});
  // The colour takes two hops, 11 to 8 and then 8 to 105. Layer 105 copies 8 and not 11, so if the
  // outer instance were brought up to date first it would copy the old fill.
  EXPECT_EQ(d.node(105)->fills.get(), std::vector{kRed});
  // A value that arrives from a main component must not be mistaken for a local edit. Recorded as
  // an override, it would block the next edit of 11.
  EXPECT_EQ(overrides(d, 8), "");
  EXPECT_EQ(overrides(d, 105), "");
  EXPECT_THAT(doc::validate_tree(d), ::testing::IsEmpty());
}

TEST(InstanceSync, DeletingAndAddingMainLayersReachesInstances) {
  Document d = built_card();
  Document old = d;
  // Layer 6 is the source of 103, so the deletion has to remove 103 and also take it out of the
  // child list of 100.
  ASSERT_TRUE(doc::remove_node(d, 6).has_value());
  sync(d, old);
  EXPECT_FALSE(d.node(103));
  EXPECT_EQ(d.node(100)->children, (std::vector<NodeId>{101, 102}));

  // The old state is taken again so that the second step compares against the document after the
  // deletion and not against the original one.
  old = d;
  Node r = Node::make(d.take_node_id(), NodeKind::of_type(NodeType::Rectangle), "New", 5, 5);
  const NodeId added = doc::insert_node(d, std::move(r), 3).value();
  sync(d, old);
  ASSERT_EQ(d.node(100)->children.size(), 3u);
  // The copy gets an id that the test can't know beforehand, so it is found as the last child of
  // 100 and recognised by its source.
  EXPECT_EQ(d.node(d.node(100)->children.back())->cold().source, added);
}

TEST(InstanceSync, EditsInsideAnInstanceBecomeOverrides) {
  // Each case makes one edit inside instance 30 and reads the groups recorded on `layer`. A second
  // edit that restores the main component's value must take the group away again.
  struct Case {
    std::string_view what;
    std::function<void(Document&)> first;
    std::function<void(Document&)> second;  // none: only one step
    NodeId layer;
    std::string after_first;
    std::string after_second;
  };
  const Case cases[] = {
      {"a fill, then the main layer's fill again", [](Document& d) { edit(d, 102).fills = {kRed}; },
       [](Document& d) { edit(d, 102).fills = d.node(5)->fills; }, 102, "fills", ""},
      {"moving the top-level instance records no position",
       [](Document& d) { edit(d, 30).transform.e += 40; }, nullptr, 30, "", ""},
      {"renaming the instance, then back to the component's name",
       [](Document& d) { edit(d, 30).name = "Other"; }, [](Document& d) { edit(d, 30).name = "Card"; }, 30, "name",
       ""},
      {"a layer resized because its ancestor was resized gets no size",
       [](Document& d) {
         // Both widths are written by hand, as a resize that passes down to the child would leave
         // them. Since the ancestor 30 changed size in the same step, the new width of 100 counts
         // as a consequence and not as its own override.
         edit(d, 30).width = 300;
         edit(d, 100).width = 300;
       },
       nullptr, 100, "", ""},
      {"a nested layer's opacity", [](Document& d) { edit(d, 105).opacity = 0.5f; }, nullptr, 105, "opacity", ""},
  };
  for (const auto& c : cases) {
    Document d = built_card();
    Document old = d;
    c.first(d);
    sync(d, old);
    EXPECT_EQ(overrides(d, c.layer), c.after_first) << c.what;
    // An empty `second` ends the case here, and its `after_second` is not looked at.
    if (!c.second) continue;
    old = d;
    c.second(d);
    sync(d, old);
    EXPECT_EQ(overrides(d, c.layer), c.after_second) << c.what;
  }
}

TEST(InstanceSync, AnOverrideSurvivesAMainEditAndAResetRebuilds) {
  Document d = built_card();
  Document old = d;
  edit(d, 102).fills = {kRed};
  sync(d, old);
  old = d;
  // Layer 102 overrides only its fills, so the opacity of its source 5 must still come through.
  // Overrides hold back one group, not the whole layer.
  edit(d, 5).opacity = 0.25f;
  sync(d, old);
  EXPECT_EQ(d.node(102)->fills.get(), std::vector{kRed});
  EXPECT_EQ(d.node(102)->opacity, 0.25f);

  old = d;
  // Only the group is cleared while the red fill stays in the record. The pass has to read this as
  // a reset and fetch the fill of 5, rather than see a difference and record "fills" again.
  edit(d, 102).rare_mut().overrides.clear();
  sync(d, old);
  EXPECT_EQ(d.node(102)->fills.get(), d.node(5)->fills.get());
}

TEST(InstanceSync, ALayerCopiedOutOfAnInstanceLosesItsLinks) {
  Document d = built_card();
  const Document old = d;
  Node copy = *d.node(102);
  copy.id = d.take_node_id();
  copy.parent = std::nullopt;
  // The copy still names its old source and now carries a group too, so both links have something
  // to lose once the layer lies directly on page 1, outside any instance.
  copy.rare_mut().overrides = {"fills"};
  const NodeId id = doc::insert_node(d, std::move(copy), 1).value();
  sync(d, old);
  EXPECT_EQ(d.node(id)->cold().source, std::nullopt);
  EXPECT_EQ(overrides(d, id), "");
}

TEST(InstanceSync, AnEditOutsideComponentsChangesNothingElse) {
  Document d = built_card();
  const Document old = d;
  Node r = Node::make(d.take_node_id(), NodeKind::of_type(NodeType::Rectangle), "Loose", 5, 5);
  (void)doc::insert_node(d, std::move(r), 1).value();
  // The set is emptied before the pass runs, so whatever the last check finds in it could only
  // have been written by the pass. Nothing was deleted, so every changed id is live.
  const std::set<NodeId> all = d.take_changed();
  std::vector<NodeId> live(all.begin(), all.end());
  sync_instances(d, old, live, all);
  EXPECT_TRUE(d.take_changed().empty());
}

TEST(InstanceSync, RefreshingAnUpToDateInstanceChangesNothing) {
  Document d = built_card();
  const Document before = d;
  refresh_instance(d, 30);
  EXPECT_TRUE(d.take_changed().empty());
  // `same_record` asks for more than equal contents: the document must still share the very record
  // of the copy. An instance rewritten with equal values would fail here.
  for (NodeId id : doc::subtree_ids(d, 30)) EXPECT_TRUE(d.node_ref(id)->same_record(*before.node_ref(id))) << id;
}

TEST(InstanceSync, CreateInstance) {
  Document d = load("nested.json");
  // The arguments are the component, the parent, the position 500, 20 and the index 0, which puts
  // the instance before the page's other children.
  const auto id = create_instance(d, 10, 1, 500, 20, 0);
  ASSERT_TRUE(id.has_value());
  const Node& n = *d.node(*id);
  EXPECT_EQ(n.name, "Badge");
  EXPECT_EQ(n.cold().source, 10u);
  EXPECT_EQ(n.transform, (geom::Transform{1, 0, 0, 1, 500, 20}));
  EXPECT_EQ(d.node(1)->children.front(), *id);
  EXPECT_EQ(n.children.size(), 2u);
  EXPECT_THAT(doc::validate_tree(d), ::testing::IsEmpty());

  // Layer 3 lies inside component 2, so placing an instance of 2 there, or in 2 itself, would make
  // the component contain itself. Each refusal is checked by its exact message.
  const struct {
    NodeId component;
    NodeId parent;
    std::string error;
  } refused[] = {
      {999, 1, "no such node 999"},
      {3, 1, "3 is not a component"},
      {2, 3, "an instance can't be placed inside its own main component"},
      {2, 2, "an instance can't be placed inside its own main component"},
  };
  for (const auto& r : refused) {
    const auto out = create_instance(d, r.component, r.parent, 0, 0);
    ASSERT_FALSE(out.has_value()) << r.error;
    EXPECT_EQ(out.error().fmt(), r.error);
  }
}

}  // namespace
}  // namespace sketvane::engine

namespace sketvane::engine {
namespace {

// The card fixture with a second card instance 40 and a top-level badge
// instance 50 beside instance 30, every instance built.
Document three_instances() {
  Document d = built_card();
  // Ids given out from here on start at 1000, apart from the fixture's ids and from the 40 and 50
  // picked by hand.
  d.next_id = 1000;
  // The badge instance inside the card's main component as its main
  // component makes it, and the card instance with it.
  refresh_instance(d, 7);
  // Instance 30 copies the tree of 7, so 7 has to be complete before this refresh.
  refresh_instance(d, 30);
  for (const auto& [component, id] : {std::pair{NodeId{2}, NodeId{40}}, std::pair{NodeId{10}, NodeId{50}}}) {
    // The empty name and the size 1 by 1 are placeholders. The refresh builds the root from the
    // main component's record, which supplies both.
    Node n = Node::make(id, NodeKind{NodeKind::Instance{component, {}}}, "", 1, 1);
    (void)doc::insert_node(d, std::move(n), 1).value();
    refresh_instance(d, id);
  }
  // The setup's own writes are dropped, so the set a test takes later holds only that test's
  // edits.
  d.take_changed();
  return d;
}

std::string node_text(const Node& n) {
  base::json::TextWriter w;
  doc::serialize_node(n, w);
  return w.buffer();
}

// Pairs the layers that exist in neither `base` of two documents by their
// places below layers both share, and compares every record with the ids
// of its pair.
void expect_same_records(const Document& a, const Document& b, const Document& base, std::string_view what) {
  // Maps ids of `a` to ids of `b`. Two runs may give different ids to the same new copy, so
  // records can't be compared id by id until they are paired.
  std::map<NodeId, NodeId> pair;
  std::vector<NodeId> walk;
  for (const auto& [id, ref] : a.nodes())
    if (base.node(id) && b.node(id)) {
      // A layer that was there before both runs and is in both results is its own partner, and the
      // walk down to new layers starts from it.
      pair[id] = id;
      walk.push_back(id);
    }
  while (!walk.empty()) {
    const NodeId id = walk.back();
    walk.pop_back();
    const Node* x = a.node(id);
    const Node* y = b.node(pair.at(id));
    // Lists of different length can't be paired by position. Their new children stay unpaired and
    // show up as failures in the comparison below.
    if (!x || !y || x->children.size() != y->children.size()) continue;
    // Children are paired by position: if shared layer 100 lists {102, 1000} in `a` and {102,
    // 1003} in `b`, 1000 is paired with 1003 and its own children are walked next. A layer that
    // already has a partner keeps it, which also ends the walk on a looped tree.
    for (std::size_t i = 0; i < x->children.size(); ++i)
      if (pair.emplace(x->children[i], y->children[i]).second) walk.push_back(x->children[i]);
  }
  // An id without a partner stands for itself, so a source or parent outside the pairs is compared
  // unchanged.
  auto map = [&](NodeId id) {
    auto it = pair.find(id);
    return it == pair.end() ? id : it->second;
  };
  // The loop below visits only the layers of `a`, so this count is what catches a layer that only
  // `b` has.
  EXPECT_EQ(a.nodes().size(), b.nodes().size()) << what;
  for (const auto& [id, ref] : a.nodes()) {
    // The ids are rewritten on a copy of the record: its own, its parent's, its children's and its
    // source's. Left as they are, they would make equal layers look different.
    Node renamed = *ref;
    renamed.id = map(renamed.id);
    if (renamed.parent) renamed.parent = map(*renamed.parent);
    std::vector<NodeId> children;
    for (NodeId c : renamed.children) children.push_back(map(c));
    renamed.children = children;
    if (renamed.cold().source) renamed.cold_mut().source = map(*renamed.cold().source);
    const Node* other = b.node(renamed.id);
    ASSERT_TRUE(other) << what << ": no pair for " << id;
    EXPECT_TRUE(renamed == *other) << what << ": layer " << id << " (" << renamed.id << ")\n"
                                   << node_text(renamed) << "\n" << node_text(*other);
  }
}

// Takes any layer, not just those of main components: cases below use it on 102 and 104, which lie
// inside instance 30.
Node& edit_main(Document& d, NodeId id) { return *d.get_node_mut(id); }

TEST(InstanceSync, PassingEditsOnGivesWhatARebuildGives) {
  struct Case {
    std::string_view what;
    std::function<void(Document&)> setup;  // run and synchronised first
    std::function<void(Document&)> change;
  };
  // Each change is applied once and then passed on by both ways of synchronising. The cases cover
  // values, added and deleted layers, names, measured text and swapped components, because each
  // could make the short way differ from the full rebuild.
  const Case cases[] = {
      {"the fills of a deep main layer", nullptr, [](Document& d) { edit_main(d, 5).fills = {kRed}; }},
      {"the fills of a main layer that an instance overrides",
       [](Document& d) { edit_main(d, 102).fills = {doc::solid_paint({0, 1, 0, 1})}; },
       [](Document& d) { edit_main(d, 5).fills = {kRed}; }},
      {"the opacity of the nested component's layer", nullptr,
       [](Document& d) { edit_main(d, 11).opacity = 0.5f; }},
      {"a new rectangle", nullptr,
       [](Document& d) {
         Node r = Node::make(d.take_node_id(), NodeKind::of_type(NodeType::Rectangle), "New", 7, 5);
         (void)doc::insert_node(d, std::move(r), 3).value();
       }},
      {"a new rectangle in the nested component", nullptr,
       [](Document& d) {
         Node r = Node::make(d.take_node_id(), NodeKind::of_type(NodeType::Rectangle), "New", 3, 3);
         (void)doc::insert_node(d, std::move(r), 10).value();
       }},
      {"a deletion", nullptr, [](Document& d) { ASSERT_TRUE(doc::remove_node(d, 6).has_value()); }},
      {"a deletion in the nested component", nullptr,
       [](Document& d) { ASSERT_TRUE(doc::remove_node(d, 11).has_value()); }},
      {"a rename of a main layer", nullptr, [](Document& d) { edit_main(d, 6).name = "Glyph"; }},
      {"a rename of a main component", nullptr, [](Document& d) { edit_main(d, 10).name = "Pill"; }},
      {"the text style of an automatically sized text", nullptr,
       [](Document& d) {
         // Editing font size alone would leave the box of 12 at its old size, so the case resizes
         // it as well before the pass copies it on.
         auto& t = *edit_main(d, 12).as<NodeKind::Text>();
         t.auto_resize = doc::TextAutoResize::WidthAndHeight;
         t.style.font_size = 30;
         // The commit sizes the edited text before the synchronisation.
         if (const auto size = text::text_auto_size(*d.node(12)))
           pathops::set_node_size(d, 12, size->width, size->height);
       }},
      {"a fill passed on before a rename of the main component gives up", nullptr,
       [](Document& d) {
         edit_main(d, 10).name = "Pill";
         edit_main(d, 12).fills = {kRed};
       }},
      {"a layer of the component a nested instance was swapped to",
       [](Document& d) {
         // Instance 104 is swapped to component 13 in the setup, so the later edit of 14 must
         // reach the copies under 104, although the component's own instance 7 still names 10.
         auto& inst = *edit_main(d, 104).as<NodeKind::Instance>();
         inst.component = 13;
       },
       [](Document& d) { edit_main(d, 14).fills = {kRed}; }},
      {"a swapped nested instance in the main component", nullptr,
       [](Document& d) { edit_main(d, 7).as<NodeKind::Instance>()->component = 13; }},
  };
  for (const Case& c : cases) {
    Document d = three_instances();
    if (c.setup) {
      // The setup gets its own old state and its own pass. Its override or swap is then already
      // settled in `base`, and the measured step contains nothing but `change`.
      const Document before = d;
      c.setup(d);
      sync(d, before);
      d.take_changed();
    }
    const Document base = d;
    c.change(d);
    // The set is taken once, before the document is copied, so both runs get the same ids and
    // start with nothing recorded as changed.
    const std::set<NodeId> all = d.take_changed();
    std::vector<NodeId> live;
    for (NodeId id : all)
      if (d.node(id)) live.push_back(id);
    Document fast = d;
    Document full = d;
    sync_instances(fast, base, live, all, {.incremental = true});
    sync_instances(full, base, live, all, {.incremental = false});
    expect_same_records(fast, full, base, c.what);
    // Checking `fast` is enough, since the comparison before it holds `full` to the same records
    // apart from new ids.
    EXPECT_THAT(doc::validate_tree(fast), ::testing::IsEmpty()) << c.what;
  }
}

TEST(InstanceSync, AFillEditIsPassedOnWithoutARebuild) {
  Document d = three_instances();
  const Document old = d;
  edit_main(d, 5).fills = {kRed};
  const std::set<NodeId> all = d.take_changed();
  std::vector<NodeId> rebuilt;
  // The callback collects the instances that are rebuilt in full. An empty list shows that the
  // fill was written straight to the copies, which comparing results alone could not tell.
  sync_instances(d, old, {all.begin(), all.end()}, all, {.on_rebuild = [&](NodeId id) { rebuilt.push_back(id); }});
  EXPECT_THAT(rebuilt, ::testing::IsEmpty());
  EXPECT_EQ(d.node(102)->fills.get(), std::vector{kRed});
  // Only the mirrors were written.
  const std::set<NodeId> written = d.take_changed();
  for (NodeId id : written) EXPECT_EQ(d.node(id)->cold().source, 5u) << id;
  // The two are 102 in instance 30 and its counterpart in instance 40. Instance 50 shows the
  // badge, which has no copy of 5.
  EXPECT_EQ(written.size(), 2u);
}

// Component A (id 10) nested in B (20), B nested in C (30); top-level
// instances of each (41, 42, 43).
Document nesting_chain() {
  Document d;
  const NodeId page = 1;
  d.next_id = 100;
  // Every layer gets the same size, 20 by 20, so no instance differs in size from its main
  // component.
  auto add = [&](NodeId id, NodeKind kind, NodeId parent) {
    Node n = Node::make(id, std::move(kind), "L" + std::to_string(id), 20, 20);
    (void)doc::insert_node(d, std::move(n), parent).value();
  };
  add(10, NodeKind{NodeKind::Component{}}, page);
  add(11, NodeKind::of_type(NodeType::Rectangle), 10);
  add(20, NodeKind{NodeKind::Component{}}, page);
  add(21, NodeKind{NodeKind::Instance{10, {}}}, 20);
  add(30, NodeKind{NodeKind::Component{}}, page);
  add(31, NodeKind{NodeKind::Instance{20, {}}}, 30);
  add(41, NodeKind{NodeKind::Instance{10, {}}}, page);
  add(42, NodeKind{NodeKind::Instance{20, {}}}, page);
  add(43, NodeKind{NodeKind::Instance{30, {}}}, page);
  // The order matters: 21 is filled before 31 copies component 20 with it, and 31 before 43 copies
  // component 30. In another order an outer instance would copy a nested one that is still empty.
  for (NodeId id : {21, 31, 41, 42, 43}) refresh_instance(d, id);
  d.take_changed();
  return d;
}

TEST(InstanceSync, NestedComponentsAreRebuiltInsideOut) {
  Document d = nesting_chain();
  const Document old = d;
  // A layer's move to another parent is rebuilt in full.
  Node r = Node::make(d.take_node_id(), NodeKind::of_type(NodeType::Frame), "Box", 5, 5);
  const NodeId box = doc::insert_node(d, std::move(r), 10).value();
  // Rectangle 11 now lies in the new box under component 10, so every copy of it has to change its
  // parent as well as its place.
  ASSERT_TRUE(doc::move_node(d, 11, box).has_value());
  const std::set<NodeId> all = d.take_changed();
  std::vector<NodeId> rebuilt;
  sync_instances(d, old, {all.begin(), all.end()}, all, {.on_rebuild = [&](NodeId id) { rebuilt.push_back(id); }});
  // A's instance inside B, then B's inside C, then the top-level ones.
  EXPECT_EQ(rebuilt, (std::vector<NodeId>{21, 31, 41, 42, 43}));
  // Every top-level instance holds a copy of the box with the moved layer.
  for (NodeId top : {41, 42, 43}) {
    // Only a box that holds exactly one child is counted. A copy of the box without the moved
    // rectangle gives 0, and a box copied twice gives 2.
    std::size_t boxes = 0;
    for (NodeId id : doc::subtree_ids(d, top))
      boxes += d.node(id)->name == "Box" && d.node(id)->children.size() == 1;
    EXPECT_EQ(boxes, 1u) << top;
  }
  EXPECT_THAT(doc::validate_tree(d), ::testing::IsEmpty());
}

// A file that lists no overrides, read back: the copy of A's rectangle in
// C's nested instance is C's at half opacity, and the copy in C's instance
// 43 shows A's full opacity again. The relink takes that as 43's own, where
// the nested instances it lies in would see nothing to keep, so the refresh
// that follows the read keeps it; C's copy keeps its own as well.
TEST(InstanceSync, RelinkingAfterAReadKeepsWhatTheOutermostInstanceChanges) {
  Document d = nesting_chain();
  // Returns the first rectangle in the instance's tree, or 0 when there is none, which the two
  // assertions below rule out before the ids are used.
  const auto rectangle_in = [&](NodeId top) {
    for (NodeId id : doc::subtree_ids(d, top))
      if (d.node(id)->is(NodeType::Rectangle)) return id;
    return NodeId{0};
  };
  const NodeId in_c = rectangle_in(31);
  const NodeId in_top = rectangle_in(43);
  ASSERT_NE(in_c, 0u);
  ASSERT_NE(in_top, 0u);
  // Only the copy inside component 30 is dimmed and no pass runs, so the copy in 43 still has
  // opacity 1. That leaves the difference the relink has to read.
  d.get_node_mut(in_c)->opacity = 0.5f;
  // The ids are gathered first because the next loop writes records, which must not happen while
  // the node table is being walked.
  std::vector<NodeId> all;
  for (const auto& [id, ref] : d.nodes()) all.push_back(id);
  for (NodeId id : all) d.get_node_mut(id)->rare_mut().overrides = {};
  relink_all_instances(d);
  EXPECT_EQ(overrides(d, in_c), "opacity");
  EXPECT_EQ(overrides(d, in_top), "opacity");
  refresh_all_instances(d);
  EXPECT_EQ(d.node(in_c)->opacity, 0.5f);
  EXPECT_EQ(d.node(in_top)->opacity, 1.0f);
}

TEST(InstanceSync, LoopsAndDeepNestingEnd) {
  {
    // Two instance layers that name each other as source.
    Document d = three_instances();
    // Following sources from 102 leads to 103 and back without end. These steps check no values:
    // it is enough that both passes return, once for an edit of main layer 5 and once for an edit
    // within the loop.
    edit_main(d, 102).cold_mut().source = 103;
    edit_main(d, 103).cold_mut().source = 102;
    d.take_changed();
    Document old = d;
    edit_main(d, 5).fills = {kRed};
    sync(d, old);
    old = d;
    edit_main(d, 102).fills = {kRed};
    sync(d, old);
  }
  {
    // A main component moved inside its own instance.
    Document d = three_instances();
    const Document old = d;
    // Instance 50 shows component 10, which now lies inside it. `buildable_main` gives no main
    // component for such a pair, so building can't copy the instance into itself.
    ASSERT_TRUE(doc::move_node(d, 10, 50).has_value());
    edit_main(d, 11).fills = {kRed};
    sync(d, old);
  }
  {
    // 70 main components, each nested in the next.
    Document d;
    const NodeId page = 1;
    d.next_id = 10'000;
    // Component 100 + i holds instance 200 + i of the component before it: instance 201 in
    // component 101 shows 100, and instance 269 in component 169 shows 168. The first component
    // has no instance, since nothing comes before it.
    for (NodeId i = 0; i < 70; ++i) {
      Node c = Node::make(100 + i, NodeKind{NodeKind::Component{}}, "C", 10, 10);
      (void)doc::insert_node(d, std::move(c), page).value();
      if (i == 0) continue;
      Node n = Node::make(200 + i, NodeKind{NodeKind::Instance{100 + i - 1, {}}}, "", 10, 10);
      (void)doc::insert_node(d, std::move(n), 100 + i).value();
    }
    // Ascending order, so each instance copies a component whose nested instance is already
    // filled.
    for (NodeId i = 1; i < 70; ++i) refresh_instance(d, 200 + i);
    d.take_changed();
    const Document old = d;
    Node r = Node::make(d.take_node_id(), NodeKind::of_type(NodeType::Ellipse), "E", 1, 1);
    (void)doc::insert_node(d, std::move(r), 100).value();
    edit_main(d, 100).opacity = 0.5f;
    std::size_t rebuilds = 0;
    const std::set<NodeId> all = d.take_changed();
    sync_instances(d, old, {all.begin(), all.end()}, all, {.on_rebuild = [&](NodeId) { ++rebuilds; }});
    // The number of rebuilds is left open. What counts is that the pass does some work, comes to
    // an end at this depth and leaves a valid tree.
    EXPECT_GT(rebuilds, 0u);
    EXPECT_THAT(doc::validate_tree(d), ::testing::IsEmpty());
  }
}

TEST(InstanceSync, NewInstancesAreRelinkedUnlessTheyMirrorTheirMain) {
  Document d = three_instances();
  // A duplicate of instance 40 keeps its records.
  Document old = d;
  // The copies in the duplicate still name their main layers as sources, so the pass has nothing
  // to relink and must leave even the shared records in place.
  const NodeId dup = doc::duplicate_subtree(d, 40, 1, std::nullopt).value();
  const Document duplicated = d;
  sync(d, old);
  for (NodeId id : doc::subtree_ids(d, dup))
    EXPECT_TRUE(d.node_ref(id)->same_record(*duplicated.node_ref(id))) << id;

  // A pasted instance whose root has no source, and one with a layer that
  // mirrors nothing, are relinked.
  old = d;
  const NodeId bare = doc::duplicate_subtree(d, 40, 1, std::nullopt).value();
  edit_main(d, bare).cold_mut().source = std::nullopt;
  const NodeId shorter = doc::duplicate_subtree(d, 40, 1, std::nullopt).value();
  const NodeId header = d.node(shorter)->children.front();
  // The last layer under the header loses its source, so the duplicate no longer mirrors its main
  // component throughout. The red fill set next shows that relinking turns a difference into an
  // override.
  edit_main(d, d.node(header)->children.back()).cold_mut().source = std::nullopt;
  edit_main(d, header).fills = {kRed};
  sync(d, old);
  EXPECT_EQ(d.node(bare)->cold().source, 2u);
  EXPECT_EQ(d.node(header)->cold().source, 3u);
  EXPECT_EQ(overrides(d, header), "fills");
}

TEST(InstanceSync, ChangingASlotsLayersCutsItsContentLoose) {
  Document d = fixtures::built_instance("slots.json", 20);
  Document old = d;
  Node r = Node::make(d.take_node_id(), NodeKind::of_type(NodeType::Rectangle), "Mine", 5, 5);
  // Layer 100 is the slot's frame. Adding a child changes its content, so the pass records "slot"
  // there and takes the source from the placeholder 101, while the new layer stays.
  const NodeId mine = doc::insert_node(d, std::move(r), 100).value();
  sync(d, old);
  EXPECT_EQ(overrides(d, 100), "slot");
  EXPECT_EQ(d.node(101)->cold().source, std::nullopt);
  EXPECT_TRUE(d.node(mine));
  // A second change of the content does not cut it again; the main
  // component's edits no longer reach it.
  old = d;
  edit_main(d, 101).fills = {kRed};
  // Main layer 4 is the placeholder's former source. With the link cut, its half opacity must not
  // reach 101, which keeps its own 1.
  edit_main(d, 4).opacity = 0.5f;
  sync(d, old);
  EXPECT_EQ(overrides(d, 100), "slot");
  EXPECT_EQ(d.node(101)->fills.get(), std::vector{kRed});
  EXPECT_EQ(d.node(101)->opacity, 1.0f);
}

TEST(InstanceSync, Relinking) {
  struct Case {
    std::string_view what;
    std::function<void(Document&)> damage;
    NodeId layer;
    std::optional<NodeId> source;
    std::string overrides;
  };
  // Each case damages instance 30 directly and relinks it without a pass, then looks at one layer:
  // its source is found again by path, name or order, and its overrides are worked out anew from
  // what differs.
  const Case cases[] = {
      {"a renamed layer still matches by its source's name",
       [](Document& d) { edit_main(d, 101).name = "Heading"; }, 101, 4, "name"},
      {"the second of two namesakes matches by order",
       [](Document& d) { edit_main(d, 103).cold_mut().source = 99; }, 103, 6, ""},
      {"a chain into another component without a path is unlinked",
       [](Document& d) {
         // Layer 14 belongs to component 13, which instance 30 does not show at this place, and
         // the new name matches nothing either. With no way back to a main layer, the stale
         // "fills" goes along with the source.
         edit_main(d, 102).cold_mut().source = 14;
         edit_main(d, 102).name = "Other";
         edit_main(d, 102).rare_mut().overrides = {"fills"};
       },
       102, std::nullopt, ""},
      {"a swapped nested instance carries component",
       [](Document& d) { edit_main(d, 104).as<NodeKind::Instance>()->component = 13; }, 104, 7, "component"},
      {"differences become overrides", [](Document& d) { edit_main(d, 105).opacity = 0.5f; }, 105, 8,
       "opacity"},
      {"a property-bound field is no override", [](Document& d) { edit_main(d, 102).visible = false; }, 102,
       5, ""},
      {"the root takes its main component and drops its own groups",
       [](Document& d) {
         edit_main(d, 30).cold_mut().source = std::nullopt;
         edit_main(d, 30).rare_mut().overrides = {"position", "props", "component"};
       },
       30, 2, ""},
  };
  for (const Case& c : cases) {
    Document d = built_card();
    c.damage(d);
    relink_instance(d, 30);
    EXPECT_EQ(d.node(c.layer)->cold().source, c.source) << c.what;
    EXPECT_EQ(overrides(d, c.layer), c.overrides) << c.what;
  }

  // With the main component gone every layer is unlinked.
  Document d = built_card();
  d.get_node_mut(30)->rare_mut().overrides = {"position", "fills"};
  // The root keeps naming 2 as its source even though 2 is gone, and keeps "fills", but loses
  // "position", which a top-level instance does not record.
  ASSERT_TRUE(doc::remove_node(d, 2).has_value());
  relink_instance(d, 30);
  for (NodeId id : doc::subtree_ids(d, 30)) {
    if (id == 30) continue;
    EXPECT_EQ(d.node(id)->cold().source, std::nullopt) << id;
    EXPECT_EQ(overrides(d, id), "") << id;
  }
  EXPECT_EQ(d.node(30)->cold().source, 2u);
  EXPECT_EQ(overrides(d, 30), "fills");

  // The nested copy, relinked as an instance of its own after the instance
  // around it, as a reopened file is, keeps the main layer it copies and
  // its swap, and takes what differs from its own main component.
  for (const bool swapped : {false, true}) {
    Document n = built_card();
    if (swapped) edit_main(n, 104).as<NodeKind::Instance>()->component = 13;
    edit_main(n, 104).opacity = 0.5f;
    relink_instance(n, 30);
    // The nested instance is relinked after the one around it. It must not fall back to component
    // 10 or 13 as its source, but keep 7, the layer it copies in the card.
    relink_instance(n, 104);
    EXPECT_EQ(n.node(104)->cold().source, 7u) << swapped;
    const auto& groups = n.node(104)->rare().overrides;
    // The group has to be there exactly when the component was swapped, so the unswapped round
    // also guards against a false "component".
    EXPECT_EQ(groups.contains("component"), swapped);
    EXPECT_TRUE(groups.contains("opacity")) << overrides(n, 104);
  }

  // Replaced slot content is neither matched nor changed; a layer that is
  // not an instance leaves the document alone.
  Document s = fixtures::built_instance("slots.json", 20);
  s.get_node_mut(100)->rare_mut().overrides = {"slot"};
  // No layer has the id 999, so a relink that looked into the slot's content would have to change
  // this source. That it is still there proves the content was skipped.
  s.get_node_mut(101)->cold_mut().source = 999;
  s.take_changed();
  const Document before = s;
  relink_instance(s, 20);
  // Layer 101 is not an instance, so this call must return without writing anything.
  relink_instance(s, 101);
  EXPECT_EQ(s.node(101)->cold().source, 999u);
  EXPECT_TRUE(s.take_changed().empty());
  EXPECT_TRUE(s.node_ref(101)->same_record(*before.node_ref(101)));
}

}  // namespace
}  // namespace sketvane::engine
