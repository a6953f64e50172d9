// Merging a branch whose changes do not overlap the main file's gives the
// same document whichever way it goes: the branch into the main file, the
// main file into the branch, or both change sets applied to the base one
// after the other in either order.

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>
#include <vector>

#include "collab/apply.hpp"
#include "collab/branch_merge.hpp"
#include "collab/document_diff.hpp"
#include "collab/test_support_p.hpp"
#include "doc/tree/document_generator.hpp"
#include "doc/tree/tree.hpp"

namespace sketvane::collab {
namespace {

constexpr int kSeeds = 300;

doc::Document random_base(std::uint64_t seed) {
  doc::GeneratorOptions options;
  options.seed = seed;
  options.layers = 30;
  options.pages = 2;
  options.max_depth = 4;
  // Stored images are placeholder bytes that the apply step cannot read
  // back; image entries are covered by the unit tests.
  options.images = false;
  return doc::generate_document(options);
}

// The layers below the pages, split by their top-level layer: each side
// edits only inside the subtrees it owns, so no record is touched twice.
std::pair<std::set<NodeId>, std::set<NodeId>> split_layers(const doc::Document& d, std::mt19937_64& rng) {
  std::pair<std::set<NodeId>, std::set<NodeId>> out;
  for (NodeId page : d.pages) {
    for (NodeId top : d.node(page)->children) {
      std::set<NodeId>& side = rng() % 2 ? out.first : out.second;
      for (NodeId id : doc::subtree_ids(d, top)) side.insert(id);
    }
  }
  return out;
}

bool is_plain_container(const doc::Node& n) {
  return n.is(doc::NodeType::Frame) || n.is(doc::NodeType::Group);
}

// A few edits of the layers in `owned` (and of the layers they create):
// renames, sizes, fills, deletions, creations, reorders and moves between
// owned containers. New ids start at `first_new_id`.
doc::Document edit_side(const doc::Document& base, std::set<NodeId> owned, std::uint64_t seed,
                        NodeId first_new_id, bool doc_level) {
  doc::Document d = base;
  d.next_id = first_new_id;
  std::mt19937_64 rng(seed);
  for (int step = 0; step < 6; ++step) {
    std::vector<NodeId> alive;
    for (NodeId id : owned) {
      if (d.node(id)) alive.push_back(id);
    }
    if (alive.empty()) break;
    const NodeId id = alive[rng() % alive.size()];
    const doc::Node& n = *d.node(id);
    const NodeId parent = *n.parent;
    const bool parent_owned = owned.contains(parent);
    switch (rng() % 7) {
      case 0:
        testing::edit(d, id).name += "*";
        break;
      case 1:
        testing::edit(d, id).width = static_cast<double>(1 + rng() % 500);
        break;
      case 2: {
        const float shade = static_cast<float>(rng() % 256) / 255.0f;
        testing::edit(d, id).fills = {doc::Paint{doc::SolidPaint{doc::Color{shade, 0.5f, 1 - shade, 1}}}};
        break;
      }
      case 3:
        (void)doc::remove_node(d, id);
        break;
      case 4: {
        if (!is_plain_container(n)) break;
        auto made =
            doc::insert_new_node(d, id, doc::NodeKind::of_type(doc::NodeType::Rectangle), "new", 1, 2, 3, 4);
        if (made) owned.insert(*made);
        break;
      }
      case 5: {
        if (!parent_owned) break;
        (void)doc::reorder_node(d, id, rng() % d.node(parent)->children.size());
        break;
      }
      default: {
        std::vector<NodeId> containers;
        for (NodeId c : alive) {
          if (c != id && is_plain_container(*d.node(c))) containers.push_back(c);
        }
        if (containers.empty()) break;
        const NodeId to = containers[rng() % containers.size()];
        (void)doc::reparent_node(d, id, to, rng() % (d.node(to)->children.size() + 1));
      }
    }
  }
  if (doc_level) {
    d.document_colors.push_back(doc::Color{0.25f, 0.5f, 0.75f, 1});
  } else if (!d.styles.empty()) {
    d.styles.mut().front().name += " (edited)";
  }
  d.changed.clear();
  return d;
}

// No operation turns `a` into `b`: every layer, field, order and entry is
// the same.
void expect_same(const doc::Document& a, const doc::Document& b, const std::string& what) {
  auto diff = diff_documents(keyed_document(a), b);
  ASSERT_TRUE(diff) << what << ": " << diff.error().to_string();
  EXPECT_TRUE(diff->ops.empty()) << what << "\n" << ::testing::PrintToString(testing::ops_text(diff->ops));
  EXPECT_EQ(a.nodes().size(), b.nodes().size()) << what;
}

doc::Document apply_in_order(const KeyedDocument& base, const std::vector<RecordOp>& first,
                             const std::vector<RecordOp>& second, const std::string& what) {
  KeyedDocument k = base;
  for (const auto* ops : {&first, &second}) {
    auto r = apply_operations(k, *ops, false);
    EXPECT_TRUE(r) << what << ": " << r.error().to_string();
  }
  return std::move(k.document);
}

TEST(BranchMergeProperty, DisjointChangesMergeTheSameEitherWay) {
  std::size_t total_ops = 0;
  for (int seed = 1; seed <= kSeeds; ++seed) {
    const std::string what = "seed " + std::to_string(seed);
    const doc::Document base = random_base(seed);
    std::mt19937_64 rng(seed * 7919);
    const auto [branch_owned, main_owned] = split_layers(base, rng);
    const bool branch_doc_level = seed % 2 == 0;
    const doc::Document branch =
        edit_side(base, branch_owned, rng(), base.next_id + 1'000'000, branch_doc_level);
    const doc::Document main =
        edit_side(base, main_owned, rng(), base.next_id + 2'000'000, !branch_doc_level);

    auto changes = branch_changes(base, branch, main);
    ASSERT_TRUE(changes) << what << ": " << changes.error().to_string();
    ASSERT_TRUE(changes->conflicts.empty()) << what;
    total_ops += changes->branch_ops.size() + changes->main_ops.size();

    auto into_main = merge_branch_ops(*changes, main, MergeSide::Branch, nullptr);
    ASSERT_TRUE(into_main) << what << ": " << into_main.error().to_string();
    auto into_branch = merge_branch_ops(*changes, branch, MergeSide::Main, nullptr);
    ASSERT_TRUE(into_branch) << what << ": " << into_branch.error().to_string();
    const doc::Document branch_first =
        apply_in_order(changes->base, changes->branch_ops, changes->main_ops, what + " branch first");
    const doc::Document main_first =
        apply_in_order(changes->base, changes->main_ops, changes->branch_ops, what + " main first");

    expect_same(into_main->document, into_branch->document, what + " merge vs update");
    expect_same(into_main->document, branch_first, what + " merge vs branch first");
    expect_same(into_main->document, main_first, what + " merge vs main first");
    if (::testing::Test::HasFailure()) return;
  }
  // The edits are not vacuous.
  EXPECT_GT(total_ops, static_cast<std::size_t>(kSeeds) * 4);
}

}  // namespace
}  // namespace sketvane::collab
