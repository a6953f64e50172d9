/*
 * Checks merging and partial application on a small document that is edited separately as branch
 * and as main. The two edited copies and their base go through branch_changes, the result is
 * merged or applied in one direction, and the outcome is rendered by outline into one line of text
 * that is compared with the wanted one. Errors are rendered into the same kind of string, so a
 * single table covers successes and failures. Further tests look at what the outline does not
 * show: the error's type and the set of changed layers.
 */
#include "collab/branch_merge.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <map>
#include <string>
#include <vector>

#include "collab/branch_test_support_p.hpp"
#include "doc/tree/tree.hpp"

namespace sketvane::collab {
namespace {

using namespace testing;
constexpr MergeSide kBranch = MergeSide::Branch;
constexpr MergeSide kMain = MergeSide::Main;

void rename(doc::Document& d, NodeId id, std::string name) { edit(d, id).name = std::move(name); }
void set_fills(doc::Document& d, NodeId id, std::vector<doc::Paint> fills) {
  edit(d, id).fills = std::move(fills);
}
// A failed ASSERT only leaves this helper, not the test that called it: the test is marked as
// failed but runs on with the layer still in place.
void remove(doc::Document& d, NodeId id) { ASSERT_TRUE(doc::remove_node(d, id)); }

// A PNG header of 3 x 2 pixels and a few bytes: an image the apply step
// accepts.
doc::ImageValue png_image() {
  return doc::ImageValue{3, 2,
                         std::make_shared<const std::vector<std::uint8_t>>(std::vector<std::uint8_t>{
                             0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R',
                             0,    0,   0,   3,   0,    0,    0,    2,    8, 6, 0, 0,  0,   1,   2})};
}

// "1{40:Frame{41:Inner,43:Second},42:Shape[FF0000]},44:Other{} images=old":
// each page with its tree, a layer's fills in brackets, a container's
// children in braces.
void outline_of(const doc::Document& d, NodeId id, std::string& out) {
  // A dangling child or page id is printed as missing instead of being dereferenced, so a broken
  // tree shows up as a readable mismatch rather than a crash.
  const doc::Node* n = d.node(id);
  if (!n) {
    out += fmt::format("{}:missing", id);
    return;
  }
  out += n->is(doc::NodeType::Page) ? std::to_string(id) : fmt::format("{}:{}", id, n->name);
  if (!n->fills.empty()) {
    std::vector<std::string> fills;
    for (const auto& p : n->fills) fills.push_back(doc::paint_kind_text(p));
    out += fmt::format("[{}]", fmt::join(fills, ","));
  }
  // Pages and frames get braces even when empty, as in "44{}", while other childless layers such
  // as "42:Shape" end here. An empty container of another type therefore looks like a leaf.
  if (n->children.empty() && !n->is(doc::NodeType::Page) && !n->is(doc::NodeType::Frame)) return;
  out += "{";
  for (std::size_t i = 0; i < n->children.size(); ++i) {
    if (i > 0) out += ",";
    outline_of(d, n->children[i], out);
  }
  out += "}";
}

// Position keys, sizes and most other fields are not part of the text, so two documents with equal
// outlines can still differ in those. Sibling order does show, because children are printed in
// list order.
std::string outline(const doc::Document& d) {
  std::string out;
  for (std::size_t i = 0; i < d.pages.size(); ++i) {
    if (i > 0) out += ",";
    outline_of(d, d.pages[i], out);
  }
  std::vector<std::string> images;
  for (const auto& [hash, image] : d.images) images.push_back(hash);
  // The images part is appended even without images, which gives " images=" with nothing after it.
  // Wanted strings must include it.
  return out + fmt::format(" images={}", fmt::join(images, ","));
}

// Answers are looked up by the conflict key's text, such as "42/name" or "40/layer". A key absent
// from the map yields nullopt, which is how a case leaves a conflict open; an entry that matches
// no conflict has no effect.
ConflictResolver answers_from(std::map<std::string, MergeSide> answers) {
  return [answers = std::move(answers)](const ChangeConflict& c) -> std::optional<MergeSide> {
    auto it = answers.find(c.key.to_string());
    if (it == answers.end()) return std::nullopt;
    return it->second;
  };
}

// One row of the merge table. The incoming side also decides the target, which is the other side's
// document. A null edit leaves that document as it was.
struct MergeCase {
  const char* name;
  Edit branch;
  Edit main;
  MergeSide incoming;
  std::map<std::string, MergeSide> answers;
  // The merged document's outline, or "error: " and the error's text.
  std::string want;
  // Changes the target after the changes were computed.
  Edit target_edit = nullptr;
};

// Shape of the deletion cases: one side removes frame 40 while the other recolours a layer inside
// it. The conflict is then reported once, under the key "40/layer" of the deleted root, not under
// the recoloured layer.
const Edit kDeleteFrame = [](doc::Document& d) { remove(d, kFrame); };
const Edit kRecolourInner = [](doc::Document& d) { set_fills(d, kInner, {kGreen}); };
const Edit kRecolourSecond = [](doc::Document& d) { set_fills(d, kSecond, {kGreen}); };

TEST(BranchMerge, Merges) {
  // The tail of the outline for cases that touch neither the shape, the second page nor the
  // images. It opens with the comma after the frame, so it must be appended directly after the
  // frame's closing brace.
  const std::string rest = ",42:Shape[FF0000]},44{} images=old";
  const MergeCase cases[] = {
      {"nothing changed", nullptr, nullptr, kBranch, {}, "1{40:Frame{41:Inner,43:Second}" + rest},
      // Without conflicts every incoming operation applies, whatever the
      // resolver says, except the removal of an image.
      {"no conflicts",
       [](auto& d) {
         // All three edits are incoming. The rename and the new image arrive, but erasing "old" is
         // filtered out, so the wanted text lists both images, "old,png".
         rename(d, kInner, "B");
         d.images.insert_or_assign("png", png_image());
         d.images.erase("old");
       },
       [](auto& d) { rename(d, kSecond, "M"); },
       kBranch,
       {},
       "1{40:Frame{41:B,43:M},42:Shape[FF0000]},44{} images=old,png"},
      {"no conflicts, updating the branch",
       [](auto& d) { rename(d, kInner, "B"); },
       [](auto& d) {
         // Already present in the frame of neither the base nor the branch, this rename must
         // travel to the branch document, while the erased image must stay there.
         rename(d, kSecond, "M");
         d.images.erase("old");
       },
       kMain,
       {},
       "1{40:Frame{41:B,43:M}" + rest},
      {"field kept for the target",
       [](auto& d) { rename(d, kShape, "B"); },
       [](auto& d) { rename(d, kShape, "M"); },
       kBranch,
       {{"42/name", kMain}},
       "1{40:Frame{41:Inner,43:Second},42:M[FF0000]},44{} images=old"},
      {"field taken from the branch",
       [](auto& d) { rename(d, kShape, "B"); },
       [](auto& d) { rename(d, kShape, "M"); },
       kBranch,
       {{"42/name", kBranch}},
       "1{40:Frame{41:Inner,43:Second},42:B[FF0000]},44{} images=old"},
      {"field kept for the branch when updating",
       [](auto& d) { rename(d, kShape, "B"); },
       [](auto& d) { rename(d, kShape, "M"); },
       kMain,
       {{"42/name", kBranch}},
       "1{40:Frame{41:Inner,43:Second},42:B[FF0000]},44{} images=old"},
      {"merged fills",
       [](auto& d) {
         // The base fill is red. The branch keeps it and adds blue, main darkens it, and both
         // changes survive as [800000,0000FF] without a conflict, so no answer is given.
         set_fills(d, kShape, {kRed, kBlue});
       },
       [](auto& d) { set_fills(d, kShape, {kDarkRed}); },
       kBranch,
       {},
       "1{40:Frame{41:Inner,43:Second},42:Shape[800000,0000FF]},44{} images=old"},
      {"merged fills when updating",
       [](auto& d) {
         // Same edits with the direction reversed: main's darker first fill now lands on the
         // branch's two fills and must leave the added blue alone.
         set_fills(d, kShape, {kRed, kBlue});
       },
       [](auto& d) { set_fills(d, kShape, {kDarkRed}); },
       kMain,
       {},
       "1{40:Frame{41:Inner,43:Second},42:Shape[800000,0000FF]},44{} images=old"},

      // The branch deleted the frame; the main file recoloured inside it.
      {"branch deletion refused",
       kDeleteFrame,
       kRecolourInner,
       kBranch,
       {{"40/layer", kMain}},
       "1{40:Frame{41:Inner[00FF00],43:Second}" + rest},
      {"branch deletion taken",
       kDeleteFrame,
       kRecolourInner,
       kBranch,
       {{"40/layer", kBranch}},
       "1{42:Shape[FF0000]},44{} images=old"},
      // Updating the branch: the main file's edits come back with the frame.
      {"update restores the frame",
       kDeleteFrame,
       kRecolourInner,
       kMain,
       {{"40/layer", kMain}},
       "1{40:Frame{41:Inner[00FF00],43:Second}" + rest},
      {"update keeps the deletion",
       kDeleteFrame,
       kRecolourInner,
       kMain,
       {{"40/layer", kBranch}},
       "1{42:Shape[FF0000]},44{} images=old"},

      // The main file deleted the frame; the branch recoloured inside it.
      {"merge restores the frame",
       kRecolourSecond,
       kDeleteFrame,
       kBranch,
       {{"40/layer", kBranch}},
       "1{40:Frame{41:Inner,43:Second[00FF00]}" + rest},
      {"merge keeps the deletion",
       kRecolourSecond,
       kDeleteFrame,
       kBranch,
       {{"40/layer", kMain}},
       "1{42:Shape[FF0000]},44{} images=old"},
      {"update takes the deletion",
       kRecolourSecond,
       kDeleteFrame,
       kMain,
       {{"40/layer", kMain}},
       "1{42:Shape[FF0000]},44{} images=old"},
      {"update refuses the deletion",
       kRecolourSecond,
       kDeleteFrame,
       kMain,
       {{"40/layer", kBranch}},
       "1{40:Frame{41:Inner,43:Second[00FF00]}" + rest},
      // A restored layer takes its base key: back after its first sibling.
      {"restored at its base position",
       kRecolourSecond,
       [](auto& d) { remove(d, kSecond); },
       kBranch,
       {{"43/layer", kBranch}},
       "1{40:Frame{41:Inner,43:Second[00FF00]}" + rest},
      // Only what the target lacks comes back: a layer the main file moved
      // out before deleting the frame stays where it is.
      {"restoring skips layers the target kept",
       kRecolourSecond,
       [](auto& d) {
         // Index 2 puts Inner after the frame and the shape, so the removal that follows takes
         // only the frame and Second. The merge then re-creates 40 and 43 but not 41, which stays
         // last on the page.
         ASSERT_TRUE(doc::reparent_node(d, kInner, kPage, 2));
         remove(d, kFrame);
       },
       kBranch,
       {{"40/layer", kBranch}},
       "1{40:Frame{43:Second[00FF00]},42:Shape[FF0000],41:Inner},44{} images=old"},
      // Branch edits that are no conflict apply beside the chosen ones.
      {"restored frame with other edits",
       kRecolourSecond,
       [](auto& d) {
         // The target itself carries both of these edits. The frame returns because the branch's
         // version was chosen, and the shape's rename to "M" remains because no incoming operation
         // touches it.
         remove(d, kFrame);
         rename(d, kShape, "M");
       },
       kBranch,
       {{"40/layer", kBranch}},
       "1{40:Frame{41:Inner,43:Second[00FF00]},42:M[FF0000]},44{} images=old"},

      {"unresolved conflict",
       [](auto& d) {
         // Name and fills of the same layer conflict separately. Only "42/name" is answered, so
         // the error lists just "42/fills", and the answered one is not applied either.
         rename(d, kShape, "B");
         set_fills(d, kShape, {kDarkRed});
       },
       [](auto& d) {
         rename(d, kShape, "M");
         set_fills(d, kShape, {kGreen});
       },
       kBranch,
       {{"42/name", kBranch}},
       "error: unresolved conflicts: 42/fills"},
      {"two unresolved conflicts",
       [](auto& d) {
         // Three conflicts arise: the name and fills of the shape, and the frame, which main
         // edited inside. With only the fills answered, the other two are named in the order of
         // the conflict list.
         rename(d, kShape, "B");
         set_fills(d, kShape, {kDarkRed});
         remove(d, kFrame);
       },
       [](auto& d) {
         rename(d, kShape, "M");
         set_fills(d, kShape, {kGreen});
         rename(d, kInner, "M");
       },
       kMain,
       {{"42/fills", kMain}},
       "error: unresolved conflicts: 42/name, 40/layer"},
      // The first operation that cannot be applied fails the merge.
      {"target without the edited layer",
       [](auto& d) { rename(d, kInner, "B"); },
       nullptr,
       kBranch,
       {},
       "error: no such node 41",
       [](auto& d) { remove(d, kInner); }},
      {"restored layer whose parent is gone",
       kRecolourSecond,
       kDeleteFrame,
       kBranch,
       {{"40/layer", kBranch}},
       "error: no such node 1",
       [](auto& d) {
         // Page 1 disappears after the changes were computed. The Create for frame 40 still names
         // that page as its parent, so the strict apply stops with an error about node 1 rather
         // than 40.
         d.next_id = 200;
         testing::add_page(d, "Third");
         remove(d, kPage);
       }},
  };
  doc::Document base = branch_base();
  // The image has to be in the common base, so that erasing it on one side counts as a removal and
  // the other side still has it.
  base.images.insert_or_assign("old", doc::ImageValue{1, 1, image_bytes(0)});
  const std::string base_outline = outline(base);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const doc::Document branch = edited(base, c.branch);
    const doc::Document main = edited(base, c.main);
    auto changes = branch_changes(base, branch, main);
    ASSERT_TRUE(changes) << changes.error().to_string();
    // The target edit comes after branch_changes, so the change set knows nothing of it. That is
    // how a case gets operations that no longer fit their target.
    const doc::Document target = edited(c.incoming == kBranch ? main : branch, c.target_edit);
    const std::string target_before = outline(target);
    auto merged = merge_branch_ops(*changes, target, c.incoming, answers_from(c.answers));
    // Success and failure collapse into one string, so a merge that unexpectedly fails prints its
    // error next to the wanted outline, followed by the conflicts that were found.
    EXPECT_EQ(merged ? outline(merged->document) : "error: " + merged.error().to_string(), c.want)
        << ::testing::PrintToString(conflicts_text(*changes));
    // Nothing given changes.
    EXPECT_EQ(outline(target), target_before);
    EXPECT_EQ(outline(changes->base.document), base_outline);
    // The touched layers are reported in MergeResult::changed only; the document's own set stays
    // empty until the caller fills it.
    if (merged) { EXPECT_TRUE(merged->document.changed.empty()); }
  }
}

TEST(BranchMerge, RestoreThatCannotBeDescribed) {
  // A base layer holding a number that cannot travel: re-creating it fails
  // the merge with the writer's error, and nothing else is done.
  doc::Document base = branch_base();
  // The bad width sits in Inner, while the branch recolours Second. The failure thus comes from a
  // layer neither side edited, which is re-created only because it belongs to the deleted frame's
  // subtree.
  edit(base, kInner).width = std::numeric_limits<double>::quiet_NaN();
  base.changed.clear();
  const doc::Document branch = edited(base, kRecolourSecond);
  const doc::Document main = edited(base, kDeleteFrame);
  auto changes = branch_changes(base, branch, main);
  ASSERT_TRUE(changes) << changes.error().to_string();
  auto merged = merge_branch_ops(*changes, main, kBranch, answers_from({{"40/layer", kBranch}}));
  ASSERT_FALSE(merged);
  // The error variant is checked rather than the text, which tells a layer that could not be
  // written as an operation from an operation that failed to apply.
  EXPECT_TRUE(std::holds_alternative<CollabError::Encode>(merged.error().value))
      << merged.error().to_string();
  // Answered the other way nothing needs re-creating.
  EXPECT_TRUE(merge_branch_ops(*changes, main, kBranch, answers_from({{"40/layer", kMain}})));
}

TEST(BranchMerge, ChangedLayers) {
  const doc::Document base = branch_base();
  const doc::Document branch = edited(base, kRecolourSecond);
  const doc::Document main = edited(base, [](auto& d) {
    remove(d, kFrame);
    rename(d, kShape, "M");
  });
  auto changes = branch_changes(base, branch, main);
  ASSERT_TRUE(changes);
  auto merged = merge_branch_ops(*changes, main, kBranch, answers_from({{"40/layer", kBranch}}));
  ASSERT_TRUE(merged) << merged.error().to_string();
  // The restored layers and the recoloured one; the main file's own rename
  // was no operation of this merge.
  EXPECT_TRUE(merged->changed.contains(kFrame));
  // Inner was edited by neither side; it counts as changed because the merge re-created it along
  // with its frame.
  EXPECT_TRUE(merged->changed.contains(kInner));
  EXPECT_TRUE(merged->changed.contains(kSecond));
  EXPECT_FALSE(merged->changed.contains(kShape));
  // Without conflicts the resolver is never asked, so none is needed.
  auto plain = branch_changes(base, branch, base);
  // Passing the base as the main document gives a main side without changes, so no conflict can
  // arise and the null resolver is accepted. The changed set must then be exactly the recoloured
  // layer.
  ASSERT_TRUE(plain);
  auto again = merge_branch_ops(*plain, base, kBranch, nullptr);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->changed, std::set<NodeId>{kSecond});
}

TEST(BranchMerge, ApplySideOps) {
  const doc::Document base = branch_base();
  const doc::Document branch = edited(base, [](auto& d) {
    set_fills(d, kShape, {kDarkRed});
    rename(d, kInner, "B");
  });
  const doc::Document main = edited(base, [](auto& d) {
    set_fills(d, kShape, {kGreen});
    remove(d, kInner);
  });
  auto changes = branch_changes(base, branch, main);
  ASSERT_TRUE(changes);
  // Pins the operation indices used below. In the branch's list, 0 is the rename of layer 41 and 1
  // is the fills of layer 42; in main's list, 0 is the fills and 1 is the removal of 41.
  ASSERT_EQ(conflicts_text(*changes),
            (std::vector<std::string>{"42/fills b=[1] m=[0]", "41/layer b=[0] m=[1] deleted by main"}));
  const std::string main_outline = outline(main);
  struct Case {
    const char* name;
    MergeSide side;
    std::vector<std::uint64_t> indices;
    std::string want;
  };
  // The target is main's document, where Inner is gone and the shape is green. Applying index 1
  // turns the fill into 800000. For {7, 1, 99} the two outer indices fail the bounds check and the
  // same result remains, and for {0, 1} the failed rename must not stop the fills after it.
  const Case cases[] = {
      {"the branch's fills on the main file",
       kBranch,
       {1},
       "1{40:Frame{43:Second},42:Shape[800000]},44{} images="},
      {"indices past the end are passed over",
       kBranch,
       {7, 1, 99},
       "1{40:Frame{43:Second},42:Shape[800000]},44{} images="},
      // The rename of a layer the main file deleted cannot apply: absent.
      {"a failing operation is absent",
       kBranch,
       {0, 1},
       "1{40:Frame{43:Second},42:Shape[800000]},44{} images="},
      {"no indices", kBranch, {}, main_outline},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(outline(apply_side_ops(*changes, main, c.side, c.indices)), c.want);
  }
  // Each call worked on its own copy, so main still has the outline taken before the loop.
  EXPECT_EQ(outline(main), main_outline);
  // The other way round: the main file's deletion on the branch document.
  EXPECT_EQ(outline(apply_side_ops(*changes, branch, kMain, changes->conflicts[1].main_ops)),
            "1{40:Frame{43:Second},42:Shape[800000]},44{} images=");
}

}  // namespace
}  // namespace sketvane::collab
