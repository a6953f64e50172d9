/*
 * Drives commit_document with pairs of documents and checks what it leaves in the edited one.
 * Typically layers are built in CommitDoc::old, edit() hands out a copy with an empty change
 * record, the copy is altered, and the commit compares it with old and finishes it in place.
 * Callbacks set in CommitSteps log or replace the outside work, while a default CommitSteps leaves
 * just the built-in work on groups, layout, sizing and dev snapshots. Tests that need an old
 * document already laid out first commit it against an empty one and take the result as old.
 * ScopeIds and layout_inputs_changed are tested directly, without a commit.
 */
#include "pathops/commit.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <span>
#include <vector>

#include "doc/tree/geometry.hpp"
#include "doc/tree/tree.hpp"

namespace sketvane::pathops {
namespace {

using doc::Document;
using doc::NodeKind;
using doc::NodeType;
using doc::NodeId;

// Holds the document before the edit. Set up layers in old first and call edit() afterwards, since
// later additions to old would not be in the copy and would look like differences.
struct CommitDoc {
  Document old{"C"};

  // Works on whichever document is passed, so a test can also add to the edited copy. The new
  // layer sits at 0, 0, and value() takes the insert to have succeeded, so parent must be able to
  // hold children.
  NodeId add(Document& d, NodeType type, NodeId parent, double w = 10, double h = 10) {
    return doc::insert_new_node(d, parent, NodeKind::of_type(type), "n", 0, 0, w, h).value();
  }
  // A copy to edit, as a command gets it.
  Document edit() {
    // Building the layers leaves its own entries in changed. Clearing them before the copy makes
    // both documents start with none, so what the commit finds in the copy's record comes from the
    // test's edit.
    old.changed.clear();
    return old;
  }
};

// Records the scopes that variable resolution is asked for.
struct ScopeSpy {
  // One entry for each call, in call order. An entry without a value means the whole document, not
  // an empty scope.
  std::vector<ResolveScope> scopes;
  CommitSteps steps() {
    CommitSteps s;
    // The callback holds a pointer to this spy, so the spy must outlive the steps and stay where
    // it is while a commit runs.
    s.resolve_variables = [this](Document&, const ResolveScope& scope) { scopes.push_back(scope); };
    return s;
  }
};

TEST(Commit, NothingChangedRunsNothingEvenWhenStylesDiffer) {
  CommitDoc c;
  Document d = c.edit();
  // A new style touches no layer, so the change record stays empty and resolution is not asked
  // for. A new variable collection, tested below, does ask for it without any layer edit.
  d.styles.mut().push_back(doc::Style{});
  ScopeSpy spy;
  (void)commit_document(d, c.old, spy.steps());
  EXPECT_TRUE(spy.scopes.empty());
}

// The tree is f1 > inner > leaf, with f2 beside f1. Moving inner changes what leaf can inherit
// although leaf itself is not edited; renaming inner does not.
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
    (void)commit_document(d, c.old, spy.steps());
    // Must stop the test here, because front() on an empty vector is undefined.
    ASSERT_FALSE(spy.scopes.empty());
    // Equality, not contains: leaf in the scope would be needless work and fails the test.
    EXPECT_EQ(spy.scopes.front(), (std::set<NodeId>{inner}));
    // The commit uses up the change record, so the committed document can serve as the next
    // starting point.
    EXPECT_TRUE(d.changed.empty());
  }
  {  // moving to another parent resolves the whole subtree
    Document d = c.edit();
    ASSERT_TRUE(doc::move_node(d, inner, f2).has_value());
    ScopeSpy spy;
    (void)commit_document(d, c.old, spy.steps());
    ASSERT_FALSE(spy.scopes.empty());
    // Checks membership alone, which leaves the commit free to put further layers, such as the two
    // parents, in the scope.
    EXPECT_TRUE(spy.scopes.front()->contains(inner));
    EXPECT_TRUE(spy.scopes.front()->contains(leaf));
  }
  {  // changed variables resolve everything
    Document d = c.edit();
    d.variables.collections.mut().push_back(doc::Collection{});
    ScopeSpy spy;
    (void)commit_document(d, c.old, spy.steps());
    ASSERT_FALSE(spy.scopes.empty());
    // No value stands for everything, since any layer may use the variable that changed.
    EXPECT_FALSE(spy.scopes.front().has_value());
  }
}

// A scope holds each id once, ascending, whatever order and repeats it was
// given, and answers `contains` as the set of the same ids does.
TEST(ScopeIds, HoldEachIdOnceInOrderAsASetWould) {
  struct Case {
    std::vector<NodeId> first;
    std::vector<NodeId> added;
  };
  // For example, {5, 3, 9, 3, 1} becomes 1, 3, 5, 9 with size 4, and {2, 4, 6, 8} plus {8, 5, 1,
  // 9, 4} becomes 1, 2, 4, 5, 6, 8, 9 with size 7.
  const Case cases[] = {
      {{}, {}},
      {{5, 3, 9, 3, 1}, {}},
      {{1, 2, 3}, {7, 4, 4, 5}},        // all above: appended
      {{2, 4, 6, 8}, {8, 5, 1, 9, 4}},  // interleaved, with repeats
      {{}, {3, 3, 2}},
      {{10, 20}, {20, 10}},
  };
  for (const Case& c : cases) {
    ScopeIds scope(c.first);
    std::set<NodeId> want(c.first.begin(), c.first.end());
    EXPECT_EQ(scope, want);
    scope.add(c.added);
    want.insert(c.added.begin(), c.added.end());
    EXPECT_EQ(scope, want);
    EXPECT_EQ(scope.size(), want.size());
    // The ids used run from 1 to 20, so 0 to 21 also asks for one below the smallest and one above
    // the largest, where a search could step out of range.
    for (NodeId id = 0; id <= 21; ++id) EXPECT_EQ(scope.contains(id), want.contains(id)) << id;
  }
}

// Each callback appends its name to calls, so one vector comparison pins the order, the number of
// runs and which steps are repeated. The edit is one renamed layer plus one new style.
TEST(Commit, StepsRunInOrderAndInstanceChangesAreResolvedAgain) {
  CommitDoc c;
  NodeId rect = c.add(c.old, NodeType::Rectangle, 1);
  NodeId other = c.add(c.old, NodeType::Rectangle, 1);
  doc::Style style;
  style.id = "s1";
  Document d = c.edit();
  d.get_node_mut(rect)->name = "x";
  d.styles.mut().push_back(style);
  std::vector<std::string> calls;
  CommitSteps s;
  s.resolve_style_variables = [&](Document&) { calls.push_back("styleVariables"); };
  s.resolve_variables = [&](Document&, const ResolveScope& scope) {
    // The "(D)" marks a scope that holds other. The first pass knows just the renamed rect, so the
    // mark can appear only after the instance step has written to other.
    calls.push_back(scope && scope->contains(other) ? "variables(D)" : "variables");
  };
  s.apply_node_styles = [&](Document&, const Document*, const ResolveScope&) { calls.push_back("nodeStyles"); };
  s.resolve_styles = [&](Document&, const std::string& id) { calls.push_back("styles " + id); };
  s.detach_edited_styles = [&](Document&, const Document&, const std::vector<NodeId>&) { calls.push_back("detach"); };
  s.apply_text_styles = [&](Document&, const std::vector<NodeId>&) { calls.push_back("textStyles"); };
  s.measure.auto_size = [&](const Document&, NodeId) -> std::optional<TextSize> {
    calls.push_back("textSize");
    // No value means no measured size. The callback is here to log its place in the order, and it
    // is asked about a rectangle because text_layers_only is left at its default.
    return std::nullopt;
  };
  s.sync_instances = [&](Document& doc, const Document&, const std::vector<NodeId>& live,
                         std::span<const NodeId> changed) {
    EXPECT_EQ(live, std::vector<NodeId>{rect});
    // binary_search on the next line needs a sorted range, and so would a callback that searches
    // the span the same way.
    EXPECT_TRUE(std::is_sorted(changed.begin(), changed.end()));
    EXPECT_TRUE(std::binary_search(changed.begin(), changed.end(), rect));
    // Edits a layer that the user's edit did not touch. The commit has to notice this write and
    // resolve the layer's variables and node styles again, or it would keep stale values.
    doc.get_node_mut(other)->name = "synced";
    calls.push_back("instances");
  };
  s.reanchor_comments = [&](Document&, const Document&) { calls.push_back("comments"); };
  commit_document(d, c.old, s);
  // After "instances" only variables and node styles run a second time; style variables,
  // detaching, text styles and measuring do not. Comments come last, once layers have reached
  // their final state.
  EXPECT_EQ(calls, (std::vector<std::string>{"styleVariables", "variables", "nodeStyles", "styles s1", "detach",
                                             "textStyles", "textSize", "instances", "variables(D)", "nodeStyles",
                                             "comments"}));
}

// Removing rect empties inner, and only the removal of inner empties outer. Looking at outer first
// would find it still holding inner and leave an empty group behind. keep shows that a layer
// outside the groups survives.
TEST(Commit, EmptyGroupsDisappearInnermostFirst) {
  CommitDoc c;
  NodeId outer = c.add(c.old, NodeType::Group, 1);
  NodeId inner = c.add(c.old, NodeType::Group, outer);
  NodeId rect = c.add(c.old, NodeType::Rectangle, inner);
  NodeId keep = c.add(c.old, NodeType::Rectangle, 1);
  Document d = c.edit();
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
  // inner is fitted before outer, because outer takes its extent from inner. The assertion below
  // confirms the starting width of 10, so that 50 later can come only from the commit.
  ASSERT_TRUE(doc::fit_to_children(c.old, inner).has_value());
  ASSERT_TRUE(doc::fit_to_children(c.old, outer).has_value());
  ASSERT_EQ(c.old.node(outer)->width, 10);

  Document d = c.edit();
  d.get_node_mut(rect)->width = 50;  // only the leaf is recorded as changed
  commit_document(d, c.old, CommitSteps{});
  EXPECT_EQ(d.node(inner)->width, 50);
  EXPECT_EQ(d.node(outer)->width, 50);
}

// From a width of 40, deltas of 1e-7 and 1e-6 leave exactly 40, while 0.5 gives 40.5. The limit
// itself still counts as no change, which keeps rounding noise from rewriting a layer.
TEST(Commit, TextSizesChangeOnlyBeyondTheTolerance) {
  for (double delta : {1e-7, 1e-6, 0.5}) {
    CommitDoc c;
    NodeId text = c.add(c.old, NodeType::Text, 1, 40, 20);
    Document d = c.edit();
    d.get_node_mut(text)->name = "t";
    CommitSteps s;
    s.measure.auto_size = [&](const Document&, NodeId id) -> std::optional<TextSize> {
      if (id != text) return std::nullopt;
      return TextSize{40 + delta, 20};
    };
    commit_document(d, c.old, s);
    EXPECT_EQ(d.node(text)->width, delta > 1e-6 ? 40 + delta : 40) << delta;
  }
}

// A measurer that says it sizes texts only is asked of the changed texts
// alone, and they are sized as by one asked of every changed layer; one
// that does not say so is asked of every changed layer, and what it says of
// a layer that is not text is that layer's size.
TEST(Commit, AMeasurerOfTextsOnlyIsAskedOfTextsAlone) {
  for (const bool texts_only : {false, true}) {
    CommitDoc c;
    const NodeId text = c.add(c.old, NodeType::Text, 1, 40, 20);
    const NodeId rect = c.add(c.old, NodeType::Rectangle, 1, 40, 20);
    const NodeId frame = c.add(c.old, NodeType::Frame, 1, 40, 20);
    Document d = c.edit();
    for (NodeId id : {text, rect, frame}) d.get_node_mut(id)->name = "edited";
    std::vector<NodeId> asked;
    CommitSteps s;
    s.measure.text_layers_only = texts_only;
    s.measure.auto_size = [&](const Document&, NodeId id) -> std::optional<TextSize> {
      asked.push_back(id);
      return TextSize{50, 30};
    };
    commit_document(d, c.old, s);
    // Comparing vectors also pins that a layer is asked about once and in this order, not merely
    // that the right ones are asked.
    EXPECT_EQ(asked, texts_only ? std::vector<NodeId>{text} : (std::vector<NodeId>{text, rect, frame})) << texts_only;
    EXPECT_EQ(d.node(text)->width, 50) << texts_only;
    // The measurer answers 50 for whatever it is asked, so a rectangle still at 40 proves that it
    // was not consulted.
    EXPECT_EQ(d.node(rect)->width, texts_only ? 40 : 50) << texts_only;
  }
}

TEST(Commit, NestedAutoLayoutRunsInnermostFirst) {
  CommitDoc c;
  // Builds a frame that takes its size from its content. Gap and padding are zero so that its
  // width equals its child's width, with nothing to add in the expected numbers.
  auto hug_frame = [&](NodeId parent) {
    NodeId f = c.add(c.old, NodeType::Frame, parent, 10, 10);
    doc::AutoLayout l;
    l.gap = 0;
    l.padding = {0, 0, 0, 0};
    doc::Node& n = *c.old.get_node_mut(f);
    n.layout = l;
    n.child_layout.mut().sizing_h = doc::Sizing::Hug;
    n.child_layout.mut().sizing_v = doc::Sizing::Hug;
    return f;
  };
  NodeId outer = hug_frame(1);
  NodeId inner = hug_frame(outer);
  NodeId rect = c.add(c.old, NodeType::Rectangle, inner, 10, 10);
  Document d = c.edit();
  // Only the leaf is edited. inner has to grow to 50 before outer is laid out, otherwise outer
  // would hug inner's former width of 10.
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
  // Committing against an empty document lays out the frame once, which puts r2 at x = 10, right
  // after r1's width of 10. Without this, the commit under test would itself move r2 and have a
  // real reason to write it.
  Document settled = c.old;  // every layer counts as new
  commit_document(settled, Document("C"), CommitSteps{});
  ASSERT_EQ(settled.node(r2)->transform.e, 10);
  c.old = settled;

  Document d = c.edit();
  d.get_node_mut(frame)->name = "renamed";  // layout runs, nothing moves
  // Height does not affect positions along the row, so r2 stays at 10 even though the layout runs
  // again.
  d.get_node_mut(r1)->height = 20;  // r1 really changes
  commit_document(d, c.old, CommitSteps{});
  // Equal values are not enough here: writing back the same position would still give r2 a record
  // of its own and lose the sharing with old.
  EXPECT_TRUE(d.node_ref(r2)->same_record(*c.old.node_ref(r2)));
  EXPECT_EQ(d.node(r2)->transform.e, 10);
}

// A child's sizing mode follows what its parent is: the commit brings the
// children in line when the parent's kind, auto layout or own sizing
// changed, and leaves them alone when the parent only gained a child.
TEST(Commit, ChildrenSizingFollowsAChangedParentOnly) {
  struct Case {
    const char* name;
    void (*edit)(Document&, NodeId frame);
    // Sizing expected of the children that filled before the edit. The fixed ones are expected to
    // stay fixed in all cases.
    doc::Sizing want;
  };
  // Filling needs an auto layout parent with a size of its own. Without the layout, or with a
  // parent that hugs its children, there is nothing to fill and the mode falls back to Fixed; a
  // rename changes neither, so Fill stays.
  const Case cases[] = {
      {"auto layout removed", [](Document& d, NodeId f) { d.get_node_mut(f)->layout.reset(); }, doc::Sizing::Fixed},
      {"parent hugs", [](Document& d, NodeId f) { d.get_node_mut(f)->child_layout.mut().sizing_h = doc::Sizing::Hug; },
       doc::Sizing::Fixed},
      {"parent renamed", [](Document& d, NodeId f) { d.get_node_mut(f)->name = "other"; }, doc::Sizing::Fill},
  };
  // The children in the order of their ids, and in the reverse order, which
  // the walk over them takes one by one.
  for (const Case& k : cases) {
    for (const bool reversed : {false, true}) {
      SCOPED_TRACE(k.name);
      SCOPED_TRACE(reversed ? "reversed" : "in id order");
      CommitDoc c;
      const NodeId frame = c.add(c.old, NodeType::Frame, 1, 100, 100);
      c.old.get_node_mut(frame)->layout = doc::AutoLayout{};
      // Runs of filling children that the commit writes between fixed ones
      // that it leaves, longer than the walk asks for records ahead.
      std::vector<std::pair<NodeId, bool>> children;
      for (int i = 0; i < 40; ++i) {
        // Fixed children are i = 0, 1, 13, 14, 26, 27 and 39, which leaves three runs of 11
        // filling ones: 2 to 12, 15 to 25 and 28 to 38.
        const bool fills = i % 13 != 0 && i % 13 != 1;
        const NodeId child = c.add(c.old, NodeType::Rectangle, frame);
        if (fills) c.old.get_node_mut(child)->child_layout.mut().sizing_h = doc::Sizing::Fill;
        children.emplace_back(child, fills);
      }
      if (reversed) {
        // Moving each child to the front in turn leaves the last one moved first, which reverses
        // the list while the ids stay the same.
        for (const auto& [child, fills] : children) ASSERT_TRUE(doc::reorder_node(c.old, child, 0));
      }
      Document settled = c.old;
      (void)commit_document(settled, Document("C"), CommitSteps{});
      // Makes sure that the settling commit kept the modes as set, so a change seen later comes
      // from the edit to the parent.
      for (const auto& [child, fills] : children)
        ASSERT_EQ(settled.node(child)->child_layout->sizing_h, fills ? doc::Sizing::Fill : doc::Sizing::Fixed);
      c.old = settled;
      Document d = c.edit();
      k.edit(d, frame);
      (void)commit_document(d, c.old, CommitSteps{});
      for (const auto& [child, fills] : children)
        EXPECT_EQ(d.node(child)->child_layout->sizing_h, fills ? k.want : doc::Sizing::Fixed) << child;
    }
  }
}

// Adding a layer to a parent writes none of its siblings.
TEST(Commit, AddingALayerLeavesItsSiblingsShared) {
  for (const bool layout : {false, true}) {
    CommitDoc c;
    const NodeId frame = c.add(c.old, NodeType::Frame, 1, 100, 100);
    if (layout) c.old.get_node_mut(frame)->layout = doc::AutoLayout{};
    std::vector<NodeId> kids;
    for (int i = 0; i < 40; ++i) kids.push_back(c.add(c.old, NodeType::Rectangle, frame));
    // Settling first gets any placing of the 40 rectangles done, so the commit under test has no
    // reason of its own to write them.
    Document settled = c.old;
    (void)commit_document(settled, Document("C"), CommitSteps{});
    c.old = settled;
    Document d = c.edit();
    (void)c.add(d, NodeType::Ellipse, frame);
    CommitSteps steps;
    steps.layout_memos = make_layout_memos();
    (void)commit_document(d, c.old, steps);
    for (NodeId k : kids) EXPECT_TRUE(d.node_ref(k)->same_record(*c.old.node_ref(k))) << k;
  }
}

// Three commits in a row, each starting from the result of the one before: an edit inside a marked
// frame, a second edit, then a change of status.
TEST(Commit, DevModeMarksAndSnapshots) {
  CommitDoc c;
  NodeId frame = c.add(c.old, NodeType::Frame, 1, 100, 100);
  NodeId child = c.add(c.old, NodeType::Rectangle, frame);
  c.old.get_node_mut(frame)->rare_mut().dev_status = doc::DevStatus::ReadyForDev;

  Document d = c.edit();
  d.get_node_mut(child)->name = "edited";
  commit_document(d, c.old, CommitSteps{});
  // The edit was to the child, but the mark goes on the frame above it that carries the status.
  EXPECT_TRUE(d.node(frame)->rare().dev_changed);
  ASSERT_EQ(d.dev_snapshots.count(frame), 1u);
  const auto first = d.dev_snapshots.at(frame);
  // The snapshot holds the frame and its child. The child's name is still "n", not "edited", so it
  // was taken from the old document.
  ASSERT_EQ(first->nodes.size(), 2u);
  EXPECT_EQ(first->nodes[1]->name, "n");

  Document old2 = d;
  d.changed.clear();
  Document d2 = d;
  d2.get_node_mut(child)->name = "again";
  commit_document(d2, old2, CommitSteps{});
  // Still the state from before the first edit. Replacing it here would store "edited" and lose
  // what the frame looked like when it was marked.
  EXPECT_EQ(d2.dev_snapshots.at(frame), first);  // the first snapshot stays

  Document old3 = d2;
  d2.changed.clear();
  Document d3 = d2;
  d3.get_node_mut(frame)->rare_mut().dev_status = doc::DevStatus::Completed;
  commit_document(d3, old3, CommitSteps{});
  // Leaving the ready status drops the snapshot, so a later marking can start with a new one.
  EXPECT_EQ(d3.dev_snapshots.count(frame), 0u);
  EXPECT_TRUE(d3.changed.empty());
}

TEST(Commit, AutoLayoutThatCannotFinishIsReportedNotDropped) {
  CommitDoc c;
  auto layout_frame = [&](NodeId parent) {
    NodeId f = c.add(c.old, NodeType::Frame, parent, 50, 50);
    doc::AutoLayout l;
    c.old.get_node_mut(f)->layout = l;
    return f;
  };
  NodeId top = layout_frame(1);
  NodeId outer = layout_frame(top);
  NodeId inner = layout_frame(outer);
  // Children that fill their parent are laid out along with it, so the
  // loop below is followed.
  c.old.get_node_mut(outer)->child_layout.mut().sizing_h = doc::Sizing::Fill;
  c.old.get_node_mut(inner)->child_layout.mut().sizing_h = doc::Sizing::Fill;
  Document d = c.edit();
  // Writes the child list directly, bypassing move_node, to form the loop outer > inner > outer.
  // The commit has to return in spite of it.
  d.get_node_mut(inner)->children.push_back(outer);  // outer is now inside itself
  CommitReport report = commit_document(d, c.old, CommitSteps{});
  ASSERT_FALSE(report.problems.empty());
  // The message may be any of the reported problems, so the test does not depend on their order.
  bool named = false;
  for (const auto& p : report.problems) named |= p.find("is inside itself") != std::string::npos;
  EXPECT_TRUE(named) << report.problems.front();
  // The change record is emptied even when a layout could not be finished, as after any other
  // commit here.
  EXPECT_TRUE(d.changed.empty());
}

// The counterpart of the test above: an ordinary edit that makes a group refit must not be
// reported as a problem.
TEST(Commit, AQuietCommitReportsNothing) {
  CommitDoc c;
  NodeId outer = c.add(c.old, NodeType::Group, 1);
  NodeId rect = c.add(c.old, NodeType::Rectangle, outer);
  Document d = c.edit();
  d.get_node_mut(rect)->width = 30;
  EXPECT_TRUE(commit_document(d, c.old, CommitSteps{}).problems.empty());
}

// Each field of a layer, changed alone, and whether auto layout must see it.
TEST(LayoutInputs, ExactlyTheGeometryAndStructureFieldsCount) {
  const doc::Node base = doc::Node::make(5, NodeKind::of_type(NodeType::Frame), "f", 10, 10);
  struct Case {
    const char* field;
    void (*edit)(doc::Node&);
    // True if a change to the field can alter a layout result and so must make the layout run
    // again.
    bool input;
  };
  const Case cases[] = {
      {"width", [](doc::Node& n) { n.width = 11; }, true},
      {"height", [](doc::Node& n) { n.height = 11; }, true},
      {"transform", [](doc::Node& n) { n.transform.f = 3; }, true},
      {"visible", [](doc::Node& n) { n.visible = false; }, true},
      {"parent", [](doc::Node& n) { n.parent = 9; }, true},
      {"children", [](doc::Node& n) { n.children.push_back(7); }, true},
      {"layout", [](doc::Node& n) { n.layout = doc::AutoLayout{}; }, true},
      {"child layout", [](doc::Node& n) { n.child_layout.mut().sizing_h = doc::Sizing::Fill; }, true},
      {"stroke", [](doc::Node& n) { n.stroke.mut().weight += 1; }, true},
      {"stroke count", [](doc::Node& n) { n.strokes.mut().push_back(doc::Paint{}); }, true},
      {"kind", [](doc::Node& n) { n.kind = NodeKind::of_type(NodeType::Rectangle); }, true},
      {"name", [](doc::Node& n) { n.name = "other"; }, false},
      {"opacity", [](doc::Node& n) { n.opacity = 0.5f; }, false},
      {"fills", [](doc::Node& n) { n.fills.mut().push_back(doc::Paint{}); }, false},
      {"locked", [](doc::Node& n) { n.locked = true; }, false},
      {"dev note", [](doc::Node& n) { n.rare_mut().dev_note = "x"; }, false},
  };
  for (const auto& c : cases) {
    // A fresh copy for each case, so that one edit cannot hide behind an earlier one. The
    // comparison needs just the two nodes, so ids such as parent 9 or child 7 need not exist.
    doc::Node n = base;
    c.edit(n);
    EXPECT_EQ(layout_inputs_changed(&base, &n), c.input) << c.field;
  }
  // A stroke paint that changes without changing the count is not an input.
  doc::Node one = base;
  one.strokes.mut().push_back(doc::Paint{});
  doc::Node other = one;
  // Both nodes have one stroke paint and differ in its opacity, which changes the look but takes
  // up no space.
  other.strokes.mut()[0].opacity = 0.25f;
  EXPECT_FALSE(layout_inputs_changed(&one, &other));
  // Without an earlier node the layer is new, and that counts as changed inputs.
  EXPECT_TRUE(layout_inputs_changed(nullptr, &base));
}

}  // namespace
}  // namespace sketvane::pathops
