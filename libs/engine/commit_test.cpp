/*
 * Exercises commit_document by editing a copy of a document and committing it against the unedited
 * one. Layers usually go into CommitDoc::old first; edit() then hands out a copy with an empty
 * change list, and writes through get_node_mut or the tree functions record the touched layers in
 * it. Steps owned by other layers are replaced by lambdas that log their calls or return fixed
 * sizes, or are left empty. Groups, auto layout and dev-mode marks need no installed step, so
 * their tests pass an empty CommitSteps.
 */
#include "engine/commit.hpp"

#include <gtest/gtest.h>

#include "doc/tree/geometry.hpp"
#include "doc/tree/tree.hpp"

namespace sketvane::engine {
namespace {

using doc::Document;
using doc::NodeKind;
using doc::NodeType;
using doc::NodeId;

// Layers that should count as existing must be in `old` before edit() is called; one added only to
// the copy would be new to the commit.
struct CommitDoc {
  Document old{"C"};

  NodeId add(Document& d, NodeType type, NodeId parent, double w = 10, double h = 10) {
    return doc::insert_new_node(d, parent, NodeKind::of_type(type), "n", 0, 0, w, h).value();
  }
  // A copy to edit, as a command gets it.
  Document edit() {
    // Adding layers to `old` fills its change list. Without the clearing, the copy would carry
    // those ids and the commit would take them for part of the edit.
    old.changed.clear();
    return old;
  }
};

// Records the scopes that variable resolution is asked for.
struct ScopeSpy {
  std::vector<ResolveScope> scopes;
  // The lambda holds a pointer to this spy, so the spy must outlive the returned steps and stay in
  // place while they are used.
  CommitSteps steps() {
    CommitSteps s;
    s.resolve_variables = [this](Document&, const ResolveScope& scope) { scopes.push_back(scope); };
    return s;
  }
};

TEST(Commit, NothingChangedRunsNothingEvenWhenStylesDiffer) {
  CommitDoc c;
  Document d = c.edit();
  // Writing to `styles` directly records no changed layer, so the commit never reaches variable
  // resolution here.
  d.styles.push_back(doc::Style{});
  ScopeSpy spy;
  commit_document(d, c.old, spy.steps());
  EXPECT_TRUE(spy.scopes.empty());
}

TEST(Commit, ScopeCoversSubtreesOnlyWhereInheritanceCanChange) {
  CommitDoc c;
  NodeId f1 = c.add(c.old, NodeType::Frame, 1);
  NodeId f2 = c.add(c.old, NodeType::Frame, 1);
  NodeId inner = c.add(c.old, NodeType::Frame, f1);
  NodeId leaf = c.add(c.old, NodeType::Rectangle, inner);

  {  // renaming resolves the layer alone
    Document d = c.edit();
    d.get_node_mut(inner)->name = "renamed";
    ScopeSpy spy;
    commit_document(d, c.old, spy.steps());
    ASSERT_FALSE(spy.scopes.empty());
    // `leaf` is absent because a new name changes nothing that a child could inherit.
    EXPECT_EQ(spy.scopes.front(), (std::set<NodeId>{inner}));
    EXPECT_TRUE(d.changed.empty());
  }
  {  // moving to another parent resolves the whole subtree
    Document d = c.edit();
    // `leaf` itself is not edited, but its ancestors now run through f2 instead of f1, so what it
    // inherits can differ and it must be resolved too.
    ASSERT_TRUE(doc::move_node(d, inner, f2).has_value());
    ScopeSpy spy;
    commit_document(d, c.old, spy.steps());
    ASSERT_FALSE(spy.scopes.empty());
    EXPECT_TRUE(spy.scopes.front()->contains(inner));
    EXPECT_TRUE(spy.scopes.front()->contains(leaf));
  }
  {  // changed variables resolve everything
    Document d = c.edit();
    // No layer is recorded as changed here, yet unlike a new style a new collection does start
    // resolution. The scope then has no value, which means all layers.
    d.variables.collections.push_back(doc::Collection{});
    ScopeSpy spy;
    commit_document(d, c.old, spy.steps());
    ASSERT_FALSE(spy.scopes.empty());
    EXPECT_FALSE(spy.scopes.front().has_value());
  }
}

TEST(Commit, StepsRunInOrderAndInstanceChangesAreResolvedAgain) {
  CommitDoc c;
  NodeId rect = c.add(c.old, NodeType::Rectangle, 1);
  NodeId other = c.add(c.old, NodeType::Rectangle, 1);
  doc::Style style;
  style.id = "s1";
  Document d = c.edit();
  d.get_node_mut(rect)->name = "x";
  // `old` lacks this style, which makes the commit call resolve_styles with "s1".
  d.styles.push_back(style);
  std::vector<std::string> calls;
  CommitSteps s;
  s.resolve_style_variables = [&](Document&) { calls.push_back("styleVariables"); };
  s.resolve_variables = [&](Document&, const ResolveScope& scope) {
    // The first round's scope lacks `other` and logs "variables". Once sync_instances has renamed
    // `other`, the second round's scope contains it and logs "variables(D)".
    calls.push_back(scope && scope->contains(other) ? "variables(D)" : "variables");
  };
  s.apply_node_styles = [&](Document&, const Document&, const ResolveScope&) { calls.push_back("nodeStyles"); };
  s.resolve_styles = [&](Document&, const std::string& id) { calls.push_back("styles " + id); };
  s.detach_edited_styles = [&](Document&, const Document&, const std::vector<NodeId>&) { calls.push_back("detach"); };
  s.apply_text_styles = [&](Document&, const std::vector<NodeId>&) { calls.push_back("textStyles"); };
  s.text_auto_size = [&](const Document&, NodeId) -> std::optional<pathops::TextSize> {
    calls.push_back("textSize");
    return std::nullopt;
  };
  s.sync_instances = [&](Document& doc, const Document&, const std::vector<NodeId>& live, const std::set<NodeId>& changed) {
    EXPECT_EQ(live, std::vector<NodeId>{rect});
    EXPECT_TRUE(changed.contains(rect));
    // Writing through get_node_mut records `other` as changed; the second round of variables and
    // node styles exists to pick up such writes.
    doc.get_node_mut(other)->name = "synced";
    calls.push_back("instances");
  };
  s.reanchor_comments = [&](Document&, const Document&) { calls.push_back("comments"); };
  commit_document(d, c.old, s);
  // Only variables and node styles repeat after the instances; the style and text steps run once,
  // before them. Comments come last, so pins are fitted to the finished tree.
  EXPECT_EQ(calls, (std::vector<std::string>{"styleVariables", "variables", "nodeStyles", "styles s1", "detach",
                                             "textStyles", "textSize", "instances", "variables(D)", "nodeStyles",
                                             "comments"}));
}

TEST(Commit, EmptyGroupsDisappearInnermostFirst) {
  CommitDoc c;
  NodeId outer = c.add(c.old, NodeType::Group, 1);
  NodeId inner = c.add(c.old, NodeType::Group, outer);
  NodeId rect = c.add(c.old, NodeType::Rectangle, inner);
  NodeId keep = c.add(c.old, NodeType::Rectangle, 1);
  Document d = c.edit();
  // This empties `inner` only, as `outer` still has a child. Both go only if the commit works from
  // the inside out: removing `inner` is what leaves `outer` empty.
  ASSERT_TRUE(doc::remove_node(d, rect).has_value());
  commit_document(d, c.old, CommitSteps{});
  EXPECT_EQ(d.node(inner), nullptr);
  EXPECT_EQ(d.node(outer), nullptr);
  EXPECT_NE(d.node(keep), nullptr);
}

TEST(Commit, GroupsAroundAnEditedLayerRefitToItsNewExtent) {
  CommitDoc c;
  NodeId outer = c.add(c.old, NodeType::Group, 1);
  NodeId inner = c.add(c.old, NodeType::Group, outer);
  NodeId rect = c.add(c.old, NodeType::Rectangle, inner, 10, 10);
  // Inner before outer, since the outer group takes its extent from the inner one. Both start
  // settled at a width of 10, so a later 50 can only come from the commit.
  ASSERT_TRUE(doc::fit_to_children(c.old, inner).has_value());
  ASSERT_TRUE(doc::fit_to_children(c.old, outer).has_value());
  ASSERT_EQ(c.old.node(outer)->width, 10);

  Document d = c.edit();
  d.get_node_mut(rect)->width = 50;  // only the leaf is recorded as changed
  commit_document(d, c.old, CommitSteps{});
  // The commit has to climb from `rect` to its ancestors: `inner` grows from 10 to 50, and `outer`
  // then fits the grown `inner`.
  EXPECT_EQ(d.node(inner)->width, 50);
  EXPECT_EQ(d.node(outer)->width, 50);
}

TEST(Commit, TextSizesChangeOnlyBeyondTheTolerance) {
  // 1e-7 and 1e-6 must leave the width at exactly 40, so the limit itself still counts as
  // unchanged; 0.5 gives 40.5.
  for (double delta : {1e-7, 1e-6, 0.5}) {
    CommitDoc c;
    NodeId text = c.add(c.old, NodeType::Text, 1, 40, 20);
    Document d = c.edit();
    d.get_node_mut(text)->name = "t";
    CommitSteps s;
    s.text_auto_size = [&](const Document&, NodeId id) -> std::optional<pathops::TextSize> {
      if (id != text) return std::nullopt;
      return pathops::TextSize{40 + delta, 20};
    };
    commit_document(d, c.old, s);
    EXPECT_EQ(d.node(text)->width, delta > 1e-6 ? 40 + delta : 40) << delta;
  }
}

TEST(Commit, NestedAutoLayoutRunsInnermostFirst) {
  CommitDoc c;
  // With no gap or padding and hugging on both axes, such a frame ends up exactly as large as its
  // single child.
  auto hug_frame = [&](NodeId parent) {
    NodeId f = c.add(c.old, NodeType::Frame, parent, 10, 10);
    doc::AutoLayout l;
    l.gap = 0;
    l.padding = {0, 0, 0, 0};
    doc::Node& n = *c.old.get_node_mut(f);
    n.layout = l;
    n.child_layout.sizing_h = doc::Sizing::Hug;
    n.child_layout.sizing_v = doc::Sizing::Hug;
    return f;
  };
  NodeId outer = hug_frame(1);
  NodeId inner = hug_frame(outer);
  NodeId rect = c.add(c.old, NodeType::Rectangle, inner, 10, 10);
  Document d = c.edit();
  // `inner` has to be laid out first: it grows to 50 and `outer` then hugs that. In the reverse
  // order `outer` would still measure the old 10.
  d.get_node_mut(rect)->width = 50;
  commit_document(d, c.old, CommitSteps{});
  EXPECT_EQ(d.node(inner)->width, 50);
  EXPECT_EQ(d.node(outer)->width, 50);
}

TEST(Commit, UnchangedLayoutChildrenKeepTheirSharedRecords) {
  CommitDoc c;
  NodeId frame = c.add(c.old, NodeType::Frame, 1, 100, 100);
  doc::AutoLayout l;
  l.gap = 0;
  l.padding = {0, 0, 0, 0};
  c.old.get_node_mut(frame)->layout = l;
  NodeId r1 = c.add(c.old, NodeType::Rectangle, frame, 10, 10);
  NodeId r2 = c.add(c.old, NodeType::Rectangle, frame, 10, 10);
  Document settled = c.old;  // every layer counts as new
  // Settles the layout first: r1 is 10 wide and the gap is 0, so r2 lands at x = 10. Otherwise the
  // commit under test would move r2 itself and give it a new record.
  commit_document(settled, Document("C"), CommitSteps{});
  ASSERT_EQ(settled.node(r2)->transform.e, 10);
  c.old = settled;

  Document d = c.edit();
  d.get_node_mut(frame)->name = "renamed";  // layout runs, nothing moves
  d.get_node_mut(r1)->height = 20;  // r1 really changes
  commit_document(d, c.old, CommitSteps{});
  // This checks identity, not equal values: r2 still shares its record with `old` only if layout
  // skips writing a position that stays the same. The new height of r1 does not shift r2 along x.
  EXPECT_TRUE(d.node_ref(r2)->same_record(*c.old.node_ref(r2)));
  EXPECT_EQ(d.node(r2)->transform.e, 10);
}

TEST(Commit, DevModeMarksAndSnapshots) {
  CommitDoc c;
  NodeId frame = c.add(c.old, NodeType::Frame, 1, 100, 100);
  NodeId child = c.add(c.old, NodeType::Rectangle, frame);
  c.old.get_node_mut(frame)->dev_status = doc::DevStatus::ReadyForDev;

  Document d = c.edit();
  // Only the child is edited; the mark and the snapshot belong to the frame above it that has the
  // status.
  d.get_node_mut(child)->name = "edited";
  commit_document(d, c.old, CommitSteps{});
  EXPECT_TRUE(d.node(frame)->dev_changed);
  ASSERT_EQ(d.dev_snapshots.count(frame), 1u);
  const auto first = d.dev_snapshots.at(frame);
  // The two nodes are the frame and its child. The child still has the name "n", so the snapshot
  // shows the state before the edit.
  ASSERT_EQ(first->nodes.size(), 2u);
  EXPECT_EQ(first->nodes[1]->name, "n");

  // The next commit is compared with the result of the first one, so the mark and the snapshot
  // already exist on both sides.
  Document old2 = d;
  d.changed.clear();
  Document d2 = d;
  d2.get_node_mut(child)->name = "again";
  commit_document(d2, old2, CommitSteps{});
  EXPECT_EQ(d2.dev_snapshots.at(frame), first);  // the first snapshot stays

  Document old3 = d2;
  d2.changed.clear();
  Document d3 = d2;
  // Moving the status on to Completed drops the frame's snapshot.
  d3.get_node_mut(frame)->dev_status = doc::DevStatus::Completed;
  commit_document(d3, old3, CommitSteps{});
  EXPECT_EQ(d3.dev_snapshots.count(frame), 0u);
  EXPECT_TRUE(d3.changed.empty());
}

}  // namespace
}  // namespace sketvane::engine
