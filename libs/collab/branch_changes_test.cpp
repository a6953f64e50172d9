/*
 * Checks branch_changes and its helpers by editing two copies of one small base document and
 * comparing the conflicts and operations that come out. Most expectations are written as text:
 * conflicts_text gives the record key with the operation indices of each side, and ops_text shows
 * the operations themselves. The large table covers which pairs of edits clash, and the later
 * tests look at the operation lists, merged values, key order and errors. The indices in the
 * expected strings depend on the order in which the diff emits operations, so a change of that
 * order shows up here too.
 */
#include "collab/branch_changes.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "base/json/reader.hpp"
#include "collab/branch_test_support_p.hpp"
#include "collab/document_diff.hpp"
#include "collab/field_value.hpp"
#include "doc/tree/tree.hpp"

namespace sketvane::collab {
namespace {

namespace j = base::json;
using namespace testing;

// Reports bad text with EXPECT and returns a null value, since an ASSERT can only be used in a
// function that returns void.
j::Value json(std::string_view text) {
  auto v = j::parse(text);
  EXPECT_TRUE(v) << text;
  return v.value_or(j::Value());
}

void rename(doc::Document& d, NodeId id, std::string name) { edit(d, id).name = std::move(name); }
void set_fills(doc::Document& d, NodeId id, std::vector<doc::Paint> fills) {
  edit(d, id).fills = std::move(fills);
}
// A failed ASSERT leaves only this helper; the calling edit carries on, with the failure recorded.
void remove(doc::Document& d, NodeId id) { ASSERT_TRUE(doc::remove_node(d, id)); }

doc::Style style(std::string id, std::string name) {
  doc::Style s;
  s.id = std::move(id);
  s.name = std::move(name);
  return s;
}

// One pair of edits made to separate copies of the same base. A null edit stands for a side that
// changes nothing.
struct ConflictCase {
  const char* name;
  Edit branch;
  Edit main;
  // Expected conflicts in order. In "42/parent b=[0, 1] m=[0]", b lists indices into branch_ops
  // and m into main_ops; a deletion conflict also names the side that deleted. An empty list means
  // the edits get along.
  std::vector<std::string> conflicts;
};

TEST(BranchChanges, Conflicts) {
  const ConflictCase cases[] = {
      {"nothing changed", nullptr, nullptr, {}},
      {"the same rename on both sides",
       [](auto& d) { rename(d, kInner, "X"); },
       [](auto& d) { rename(d, kInner, "X"); },
       {}},
      {"different renames",
       [](auto& d) { rename(d, kInner, "X"); },
       [](auto& d) { rename(d, kInner, "Y"); },
       {"41/name b=[0] m=[0]"}},
      {"one side alone",
       [](auto& d) { rename(d, kInner, "X"); },
       [](auto& d) { rename(d, kSecond, "Y"); },
       {}},
      // A move is Parent then Position; a reorder is Position alone: one key.
      {"a move against a reorder",
       [](auto& d) { ASSERT_TRUE(doc::reparent_node(d, kShape, kFrame, 0)); },
       [](auto& d) { ASSERT_TRUE(doc::reorder_node(d, kShape, 0)); },
       {"42/parent b=[0, 1] m=[0]"}},
      {"fills: one appends, the other changes the first",
       [](auto& d) {
         // The base has the single fill kRed. Only main changed element 0 and only the branch
         // added a tail, so the lists merge to kDarkRed, kBlue.
         set_fills(d, kShape, {kRed, kBlue});
       },
       [](auto& d) { set_fills(d, kShape, {kDarkRed}); },
       {}},
      {"fills: both append the same",
       [](auto& d) {
         // Equal operations are skipped before a merge is tried.
         set_fills(d, kShape, {kRed, kBlue});
       },
       [](auto& d) {
         set_fills(d, kShape, {kRed, kBlue});
       },
       {}},
      {"fills: both append differently",
       [](auto& d) {
         // Element 0 is unchanged on both sides, but the tails kBlue and kGreen differ, so the
         // merge gives up and the field is in dispute.
         set_fills(d, kShape, {kRed, kBlue});
       },
       [](auto& d) {
         set_fills(d, kShape, {kRed, kGreen});
       },
       {"42/fills b=[0] m=[0]"}},
      {"fills: one removes",
       [](auto& d) { set_fills(d, kShape, {}); },
       [](auto& d) {
         // The branch's empty list is shorter than the one-element base, which rules out a merge
         // even though main only appended.
         set_fills(d, kShape, {kRed, kGreen});
       },
       {"42/fills b=[0] m=[0]"}},
      {"fills: both change the same element",
       [](auto& d) { set_fills(d, kShape, {kDarkRed}); },
       [](auto& d) { set_fills(d, kShape, {kGreen}); },
       {"42/fills b=[0] m=[0]"}},
      {"fills of a layer the base lacks",
       [](auto& d) {
         // Both sides give their new layer the same id with different fills. Were a Create given a
         // key, this would be a conflict.
         d.next_id = 100;
         set_fills(d, add(d, kPage), {kBlue});
       },
       [](auto& d) {
         d.next_id = 100;
         set_fills(d, add(d, kPage), {kGreen});
       },
       {}},  // creations are never compared
      {"both delete the frame", [](auto& d) { remove(d, kFrame); }, [](auto& d) { remove(d, kFrame); }, {}},
      {"the branch deletes a frame the main file edits inside",
       [](auto& d) { remove(d, kFrame); },
       [](auto& d) { set_fills(d, kInner, {kGreen}); },
       {"40/layer b=[0] m=[0] deleted by branch"}},
      {"the main file deletes a frame the branch edits inside",
       [](auto& d) { set_fills(d, kSecond, {kGreen}); },
       [](auto& d) { remove(d, kFrame); },
       {"40/layer b=[0] m=[0] deleted by main"}},
      {"creations nested under a deleted frame",
       [](auto& d) { remove(d, kFrame); },
       [](auto& d) {
         // The group becomes layer 100 under the deleted frame. The second layer names only the
         // group as its parent, so index 1 is found because the group's id was added to the set of
         // deleted layers.
         d.next_id = 100;
         const NodeId group = add(d, kFrame, doc::NodeType::Frame);
         add(d, group);
       },
       {"40/layer b=[0] m=[0, 1] deleted by branch"}},
      // The Parent set names the deleted frame; the Position set of the
      // moved layer does not depend on it.
      {"a move into a deleted frame",
       [](auto& d) { remove(d, kFrame); },
       [](auto& d) { ASSERT_TRUE(doc::reparent_node(d, kShape, kFrame, 0)); },
       {"40/layer b=[0] m=[0] deleted by branch"}},
      {"a layer moved out before the deletion",
       [](auto& d) {
         // The move has to come first, or removing the frame would take the inner layer along.
         // Layer 41 is in the frame's subtree in the base but still exists in the branch, so
         // main's rename of it depends on nothing deleted.
         ASSERT_TRUE(doc::reparent_node(d, kInner, kPage, 0));
         remove(d, kFrame);
       },
       [](auto& d) { rename(d, kInner, "Kept"); },
       {}},
      {"different document colours",
       [](auto& d) {
         // Both sides set a document field, which is compared as a whole; the element-wise merge
         // applies to layer fields only.
         d.document_colors = {doc::Color{1, 0, 0, 1}};
       },
       [](auto& d) {
         d.document_colors = {doc::Color{0, 1, 0, 1}};
       },
       {"doc/documentColors b=[0] m=[0]"}},
      {"a style changed differently",
       [](auto& d) { d.styles.mut()[0].name = "b"; },
       [](auto& d) { d.styles.mut()[0].name = "m"; },
       {"style/S:1 b=[0] m=[0]"}},
      {"session fields",
       [](auto& d) {
         // The names differ on the two sides, yet both are dropped before the operations are
         // compared.
         d.name = "Branch";
         d.current_page = kOtherPage;
       },
       [](auto& d) { d.name = "Main"; },
       {}},
      {"images are never in dispute",
       [](auto& d) {
         // Covers both kinds of image operation: "new" is added on each side with different
         // content, while "old" is removed here and replaced in main.
         d.images.insert_or_assign("new", doc::ImageValue{1, 1, image_bytes(1)});
         d.images.erase("old");
       },
       [](auto& d) {
         d.images.insert_or_assign("new", doc::ImageValue{2, 2, image_bytes(2)});
         d.images.insert_or_assign("old", doc::ImageValue{9, 9, image_bytes(9)});
       },
       {}},
      // Field conflicts in key order, then the branch's deletions, then the
      // main file's.
      {"order of conflicts",
       [](auto& d) {
         // Each side both edits and deletes. These fills are touched by main's deletion of the
         // shape, giving the 42/layer conflict.
         set_fills(d, kShape, {kGreen});
         remove(d, kFrame);
         d.document_colors = {doc::Color{1, 0, 0, 1}};
         rename(d, kOtherPage, "b");
       },
       [](auto& d) {
         // This rename is inside the frame the branch deletes, giving the 40/layer conflict.
         // Main's removal of the shape is not counted as an edit there. The renames of layer 44
         // and the document colours clash directly and come first.
         rename(d, kInner, "m");
         remove(d, kShape);
         d.document_colors = {doc::Color{0, 1, 0, 1}};
         rename(d, kOtherPage, "m");
       },
       {"44/name b=[1] m=[1]", "doc/documentColors b=[3] m=[3]", "40/layer b=[2] m=[0] deleted by branch",
        "42/layer b=[0] m=[2] deleted by main"}},
  };
  // The style and the image are added for the cases that change "S:1" and "old"; being in the
  // base, they show up in a diff only when a side touches them.
  doc::Document base = branch_base();
  base.styles.mut().push_back(style("S:1", "s"));
  base.images.insert_or_assign("old", doc::ImageValue{1, 1, image_bytes(0)});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Both sides start from the untouched base for each case, so no edit carries over to the next.
    const doc::Document branch = edited(base, c.branch);
    const doc::Document main = edited(base, c.main);
    auto changes = branch_changes(base, branch, main);
    ASSERT_TRUE(changes) << changes.error().to_string();
    // On failure the operations of both sides are printed, which shows what the indices in the
    // conflict text refer to.
    EXPECT_EQ(conflicts_text(*changes), c.conflicts)
        << ::testing::PrintToString(ops_text(changes->branch_ops)) << "\n"
        << ::testing::PrintToString(ops_text(changes->main_ops));
    // The inputs are not changed.
    EXPECT_TRUE(base.changed.empty());
    EXPECT_EQ(base.node(kShape)->fills.size(), 1u);
  }
}

// Looks at the other parts of the result: the operation lists and the position keys of the base
// and of each side.
TEST(BranchChanges, OperationListsAndPositions) {
  const doc::Document base = branch_base();
  // Identical sides give equal lists.
  const Edit edit_both = [](doc::Document& d) {
    rename(d, kInner, "X");
    // A fixed next id gives the added layer the known id 100 on both sides, so its position key
    // can be looked up below.
    d.next_id = 100;
    add(d, kFrame);
  };
  auto same = branch_changes(base, edited(base, edit_both), edited(base, edit_both));
  ASSERT_TRUE(same);
  EXPECT_EQ(ops_text(same->branch_ops), ops_text(same->main_ops));
  // One Set for the rename and one Create for the new layer.
  EXPECT_EQ(same->branch_ops.size(), 2u);
  EXPECT_TRUE(same->conflicts.empty());
  EXPECT_TRUE(same->branch_positions == same->main_positions);
  // The new layer is keyed by the side's diff; the base returned with it must stay without that
  // key, as the next check confirms.
  EXPECT_NE(same->branch_positions.find(100), nullptr);
  EXPECT_EQ(same->base.position_keys.find(100), nullptr);
  // The base is keyed: every page and child has a key.
  for (NodeId id : {kPage, kFrame, kInner, kShape, kSecond, kOtherPage})
    EXPECT_NE(same->base.position_keys.find(id), nullptr) << id;

  // The document's name and current page are never branch changes; the
  // other document-level operations keep their order.
  auto session = branch_changes(base,
                                edited(base,
                                       [](doc::Document& d) {
                                         // Three document fields change but only the colours may
                                         // remain, so exactly one operation is expected.
                                         d.name = "Branch";
                                         d.current_page = kOtherPage;
                                         d.document_colors = {doc::Color{1, 0, 0, 1}};
                                       }),
                                base);
  ASSERT_TRUE(session);
  EXPECT_EQ(ops_text(session->branch_ops),
            std::vector<std::string>{R"(setDoc documentColors [{"a":1.0,"b":0.0,"g":0.0,"r":1.0}])"});
  // Main is the base itself, so its diff is empty.
  EXPECT_TRUE(session->main_ops.empty());
}

// Checks the merged value itself, where the conflict table only shows that no conflict was raised.
TEST(BranchChanges, MergedListsReplaceBothSides) {
  struct Case {
    const char* name;
    std::vector<doc::Paint> branch, main, merged;
  };
  // The first two cases swap the sides of one merge and must give the same list. In the third the
  // sides agree, so the lists stay as the diff produced them.
  const Case cases[] = {
      {"append and change", {kRed, kBlue}, {kDarkRed}, {kDarkRed, kBlue}},
      {"change and append", {kDarkRed}, {kRed, kBlue}, {kDarkRed, kBlue}},
      {"the same append", {kRed, kBlue}, {kRed, kBlue}, {kRed, kBlue}},
  };
  const doc::Document base = branch_base();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto changes = branch_changes(base, edited(base, [&](auto& d) { set_fills(d, kShape, c.branch); }),
                                  edited(base, [&](auto& d) { set_fills(d, kShape, c.main); }));
    ASSERT_TRUE(changes);
    EXPECT_TRUE(changes->conflicts.empty());
    // The expected operation is built from a copy of the base layer holding the merged fills,
    // encoded by the same function the merge reads the base value with.
    doc::Node want = *base.node(kShape);
    want.fills = c.merged;
    auto value = node_field_value(want, NodeField::Fills);
    ASSERT_TRUE(value);
    const RecordOp set{RecordOp::Set{kShape, NodeField::Fills, *value}};
    // Both sides must hold exactly this one operation: a side left with its own list would give a
    // different result depending on the direction of the merge.
    EXPECT_EQ(changes->branch_ops, std::vector<RecordOp>{set}) << ops_text(changes->branch_ops)[0];
    EXPECT_EQ(changes->main_ops, std::vector<RecordOp>{set}) << ops_text(changes->main_ops)[0];
  }
}

// Strokes follow the same path as fills: base kRed, branch kRed, kBlue and main kGreen merge to
// kGreen, kBlue, and both sides end up with that one operation.
TEST(BranchChanges, EffectsAndStrokesMergeToo) {
  doc::Document base = branch_base();
  edit(base, kShape).strokes = {kRed};
  // Whatever the setup edit left in this record belongs to the base, not to a change made by
  // either side.
  base.changed.clear();
  auto changes = branch_changes(base,
                                edited(base,
                                       [](auto& d) {
                                         edit(d, kShape).strokes = {kRed, kBlue};
                                       }),
                                edited(base, [](auto& d) { edit(d, kShape).strokes = {kGreen}; }));
  ASSERT_TRUE(changes);
  EXPECT_TRUE(changes->conflicts.empty());
  ASSERT_EQ(changes->branch_ops.size(), 1u);
  EXPECT_EQ(changes->branch_ops, changes->main_ops);
  // Names are no lists: the same shape of change there is a conflict.
  auto names = branch_changes(base, edited(base, [](auto& d) { rename(d, kShape, "Shape B"); }),
                              edited(base, [](auto& d) { rename(d, kShape, "M Shape"); }));
  ASSERT_TRUE(names);
  // Each side has a single Set of the same field, so only the kind of field keeps this pair from
  // being merged.
  EXPECT_EQ(conflicts_text(*names), std::vector<std::string>{"42/name b=[0] m=[0]"});
}

// Calls the merge directly on small JSON lists. The cases cover unchanged, one-sided, equal and
// clashing elements, then the same for tails, and lists shorter than the base. In the last case
// the branch differs from the base only in member order, so its element counts as unchanged and
// main's is taken.
TEST(BranchChanges, MergeValueLists) {
  struct Case {
    const char* base;
    const char* branch;
    const char* main;
    const char* merged;  // null: no merge
  };
  const Case cases[] = {
      {"[]", "[]", "[]", "[]"},
      {"[1]", "[1,2]", "[3]", "[3,2]"},
      {"[1]", "[3]", "[1,2]", "[3,2]"},
      {"[1,2]", "[5,2]", "[1,6]", "[5,6]"},
      {"[1]", "[2]", "[2]", "[2]"},
      {"[1]", "[2]", "[3]", nullptr},
      {"[1]", "[1,2]", "[1,2]", "[1,2]"},
      {"[1]", "[1,2]", "[1,3]", nullptr},
      {"[1]", "[1,2]", "[1,2,3]", nullptr},
      {"[1]", "[1]", "[1,2,3]", "[1,2,3]"},
      {"[1,2]", "[1]", "[1,2,3]", nullptr},
      {"[1,2]", "[1,2,3]", "[2]", nullptr},
      {"[]", "[1]", "[]", "[1]"},
      // Values compare as values, number kinds included.
      {"[{\"a\":1,\"b\":2}]", "[{\"b\":2,\"a\":1}]", "[{\"a\":1.0,\"b\":2}]", "[{\"a\":1.0,\"b\":2}]"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(fmt::format("{} {} {}", c.base, c.branch, c.main));
    // The parsed values are temporaries that live until the end of this statement; the result
    // holds its own copies and can be used afterwards.
    auto merged =
        merge_value_lists(json(c.base).as_array(), json(c.branch).as_array(), json(c.main).as_array());
    if (!c.merged) {
      EXPECT_FALSE(merged);
      continue;
    }
    ASSERT_TRUE(merged);
    EXPECT_EQ(text(j::Value(*merged)), text(json(c.merged)));
  }
}

// The operations are listed out of key order on purpose. Eleven operations give nine keys: the
// Create at index 2 has none, and the Position at 1 and the Parent at 6 share 7/parent.
TEST(BranchChanges, IndexByKey) {
  const EntryKey image{EntryKey::Image{"a"}};
  const std::vector<RecordOp> ops = {
      RecordOp{RecordOp::Put{EntryKey{EntryKey::Style{"S:10"}}, j::Value(1)}},
      RecordOp{RecordOp::Set{7, NodeField::Position, j::Value("a1")}},
      RecordOp{RecordOp::Create{9, j::Value(), 7, "a0", {}}},
      RecordOp{RecordOp::Delete{3}},
      RecordOp{RecordOp::Remove{image}},
      RecordOp{RecordOp::SetDoc{DocField::Styles, j::Value(1)}},
      RecordOp{RecordOp::Set{7, NodeField::Parent, j::Value(3)}},
      RecordOp{RecordOp::Put{EntryKey{EntryKey::Style{"S:1"}}, j::Value(1)}},
      RecordOp{RecordOp::Set{7, NodeField::Name, j::Value("n")}},
      RecordOp{RecordOp::Put{EntryKey{EntryKey::Comment{2}}, j::Value(1)}},
      RecordOp{RecordOp::Set{100, NodeField::Name, j::Value("n")}},
  };
  std::vector<std::string> got;
  for (const auto& [key, indices] : index_ops_by_key(ops))
    got.push_back(fmt::format("{} [{}]", key.to_string(), fmt::join(indices, ",")));
  // Layer fields come first, then whole layers, document fields and entries. Layer ids sort as
  // numbers, 7 before 100, and within a layer parent comes before name.
  EXPECT_EQ(got, (std::vector<std::string>{"7/parent [1,6]", "7/name [8]", "100/name [10]", "3/layer [3]",
                                           "doc/styles [5]", "style/S:1 [7]", "style/S:10 [0]",
                                           "comment/2 [9]", "image/a [4]"}));
}

TEST(BranchChanges, FailingDiffIsReturned) {
  // A number that is not finite cannot travel as a value: the diff of the
  // side holding one fails, and that error is the result.
  const doc::Document base = branch_base();
  const doc::Document broken =
      edited(base, [](auto& d) { edit(d, kShape).width = std::numeric_limits<double>::quiet_NaN(); });
  // The same diff made directly supplies the error to compare with, so the test does not depend on
  // its wording.
  auto direct = diff_documents(keyed_document(base), broken);
  ASSERT_FALSE(direct);
  ASSERT_TRUE(std::holds_alternative<CollabError::Encode>(direct.error().value));
  // The broken document is tried on each side, with the plain base on the other, so the failure
  // can only come from the side under test.
  for (const bool broken_branch : {true, false}) {
    auto changes = broken_branch ? branch_changes(base, broken, base) : branch_changes(base, base, broken);
    ASSERT_FALSE(changes);
    EXPECT_EQ(changes.error(), direct.error());
  }
}

}  // namespace
}  // namespace sketvane::collab
