// Applying the diff of two random documents to the first one, strictly,
// gives the second one, field by field.

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "collab/apply.hpp"
#include "collab/document_diff.hpp"
#include "collab/test_support_p.hpp"
#include "doc/tree/document_generator.hpp"
#include "doc/tree/tree.hpp"

namespace sketvane::collab {
namespace {

using testing::layer_ids;

// Both properties run for seeds 1 to 1000 and stop at the first seed that fails, so a broken rule
// prints one seed to reproduce and not a thousand.
constexpr int kSeeds = 1000;

doc::Document random_document(std::uint64_t seed) {
  doc::GeneratorOptions options;
  options.seed = seed;
  options.layers = 24;
  options.pages = 2;
  options.max_depth = 4;
  // The generator's stored images are placeholder bytes, not pictures: an
  // applied image takes its size from its own header, so they cannot
  // travel. Image entries are covered by the unit tests.
  options.images = false;
  return doc::generate_document(options);
}

// Collects the possible targets of a random move. Pages are included, so a move can also lift a
// nested layer straight onto a page.
std::vector<NodeId> container_ids(const doc::Document& d) {
  std::vector<NodeId> out;
  d.nodes().for_each([&](const NodeId& id, const doc::NodeRef& n) {
    const doc::NodeType t = n->type();
    if (t == doc::NodeType::Frame || t == doc::NodeType::Group || t == doc::NodeType::Page) out.push_back(id);
  });
  return out;
}

// A few random edits of every kind the diff turns into operations.
doc::Document edited(const doc::Document& a, std::uint64_t seed) {
  doc::Document b = a;
  // The edits depend on the seed alone, so a failing seed can be replayed. Choices are made with %
  // on the engine's output because the standard's distributions may give different numbers on
  // different library implementations.
  std::mt19937_64 rng(seed * 7919);
  for (int step = 0; step < 8; ++step) {
    // The list is fetched again at each step because an earlier step may have removed or added
    // layers, and an old id could then name nothing.
    const std::vector<NodeId> layers = layer_ids(b);
    if (layers.empty()) break;
    const NodeId id = layers[rng() % layers.size()];
    switch (rng() % 8) {
      case 0: (void)doc::remove_node(b, id); break;
      case 1: testing::edit(b, id).name += "*"; break;
      case 2: testing::edit(b, id).width = static_cast<double>(rng() % 500); break;
      case 3: {
        // The parent is read without a check, which relies on layer_ids leaving out pages, the
        // nodes that have no parent.
        const NodeId parent = *b.node(id)->parent;
        (void)doc::insert_new_node(b, parent, doc::NodeKind::of_type(doc::NodeType::Rectangle), "new", 0, 0, 1, 1);
        break;
      }
      case 4: {
        // Taking the remainder by the child count plus one also allows the index just past the
        // last child.
        const NodeId parent = *b.node(id)->parent;
        (void)doc::reorder_node(b, id, rng() % (b.node(parent)->children.size() + 1));
        break;
      }
      case 5: {
        // A move keeps the layer's place on the page, which may put its
        // local offset past the range a shared file accepts; such a move is
        // not made.
        const std::vector<NodeId> containers = container_ids(b);
        doc::Document saved = b;
        (void)doc::move_node(b, id, containers[rng() % containers.size()], rng() % 3);
        // t refers into the node that b holds before the restore below, so the loop must end as
        // soon as b is replaced.
        const geom::Transform& t = b.node(id)->transform;
        for (double v : {t.a, t.b, t.c, t.d, t.e, t.f}) {
          // Written as a negated comparison so that NaN, which fails every comparison, is rejected
          // together with values beyond 1e9 in either direction.
          if (!(std::abs(v) <= 1e9)) {
            b = saved;
            break;
          }
        }
        break;
      }
      case 6: (void)doc::add_page(b, "Added"); break;
      // Reached for one draw in eight. Erasing the first style shifts the rest, and swapping two
      // comments changes order without changing content, so entry order is exercised too.
      default:
        b.name += "+";
        if (!b.styles.empty()) b.styles.mut().erase(b.styles.begin());
        if (b.comments.size() > 1) std::swap(b.comments.mut().front(), b.comments.mut().back());
    }
  }
  b.changed.clear();
  return b;
}

// Snapshots and their nodes sit behind pointers, so comparing the maps directly would compare
// addresses. The size check comes first because the two iterators advance together and only x's
// end is tested.
bool snapshots_equal(const doc::Document& x, const doc::Document& y) {
  if (x.dev_snapshots.size() != y.dev_snapshots.size()) return false;
  for (auto a = x.dev_snapshots.begin(), b = y.dev_snapshots.begin(); a != x.dev_snapshots.end(); ++a, ++b) {
    if (a->first != b->first || a->second->nodes.size() != b->second->nodes.size()) return false;
    for (std::size_t i = 0; i < a->second->nodes.size(); ++i) {
      if (!(*a->second->nodes[i] == *b->second->nodes[i])) return false;
    }
  }
  return true;
}

// Only the wanted nodes are walked. Together with the equal node count this also rules out extra
// nodes in the result. A missing node ends the lambda for that id only, and the walk goes on.
void expect_same(const doc::Document& got, const doc::Document& want, const std::string& what) {
  EXPECT_EQ(got.nodes().size(), want.nodes().size()) << what;
  want.nodes().for_each([&](const NodeId& id, const doc::NodeRef& n) {
    const doc::Node* mine = got.node(id);
    ASSERT_NE(mine, nullptr) << what << " id " << id;
    EXPECT_TRUE(*mine == *n) << what << " id " << id;
  });
  EXPECT_EQ(got.pages, want.pages) << what;
  EXPECT_EQ(got.name, want.name) << what;
  EXPECT_EQ(got.current_page, want.current_page) << what;
  EXPECT_EQ(got.document_colors, want.document_colors) << what;
  EXPECT_EQ(got.color_profile, want.color_profile) << what;
  EXPECT_EQ(got.image_presets, want.image_presets) << what;
  EXPECT_EQ(got.annotation_categories, want.annotation_categories) << what;
  EXPECT_TRUE(got.libraries.get() == want.libraries.get()) << what;
  EXPECT_TRUE(got.styles == want.styles) << what;
  EXPECT_TRUE(got.comments == want.comments) << what;
  EXPECT_TRUE(got.variables.collections == want.variables.collections) << what;
  EXPECT_TRUE(got.variables.variables == want.variables.variables) << what;
  EXPECT_TRUE(snapshots_equal(got, want)) << what;
  // Images are compared by count alone, as random_document turns them off.
  EXPECT_EQ(got.images.size(), want.images.size()) << what;
}

// Applies to a copy, because a strict call that fails leaves its earlier operations in place. A
// failed ASSERT returns from this function but not from the calling test, so callers look at
// HasFailure afterwards.
void check_round_trip(const KeyedDocument& a, const doc::Document& b, const std::string& what) {
  auto d = diff_documents(a, b);
  ASSERT_TRUE(d) << what << ": " << d.error().to_string();
  KeyedDocument target = a;
  auto r = apply_operations(target, d->ops, false);
  ASSERT_TRUE(r) << what << ": " << r.error().to_string() << "\n"
                 << ::testing::PrintToString(testing::ops_text(d->ops));
  expect_same(target.document, b, what);
  // The wanted document carries no keys of its own. The diff pairs it with keys, and applying the
  // operations has to arrive at exactly those.
  EXPECT_TRUE(target.position_keys == d->keyed.position_keys) << what;
  EXPECT_TRUE(target.document.changed.empty()) << what;
  // The result diffs to nothing against the wanted document.
  auto settled = diff_documents(target, b);
  ASSERT_TRUE(settled);
  EXPECT_TRUE(settled->ops.empty()) << what << "\n" << ::testing::PrintToString(testing::ops_text(settled->ops));
}

TEST(ApplyProperty, DiffOfEditsAppliesToTheEditedDocument) {
  for (int seed = 1; seed <= kSeeds; ++seed) {
    const KeyedDocument a = keyed_document(random_document(seed));
    check_round_trip(a, edited(a.document, seed), "seed " + std::to_string(seed));
    if (::testing::Test::HasFailure()) return;
  }
}

TEST(ApplyProperty, DiffOfUnrelatedDocumentsApplies) {
  for (int seed = 1; seed <= kSeeds; ++seed) {
    const KeyedDocument a = keyed_document(random_document(seed));
    // The offset puts the second document's seeds at 1000004 to 1001003, outside 1 to 1000, so no
    // seed is used for both sides.
    const doc::Document b = random_document(seed + 1'000'003);
    check_round_trip(a, b, "seeds " + std::to_string(seed));
    if (::testing::Test::HasFailure()) return;
  }
}

}  // namespace
}  // namespace sketvane::collab
