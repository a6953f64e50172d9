// Properties of the document diff over random valid documents. The check
// that applying a diff to its first document gives the second comes with the
// operations' application; these are the properties that hold of the diff
// alone.

#include <gtest/gtest.h>

#include <random>

#include "collab/document_diff.hpp"
#include "collab/test_support_p.hpp"
#include "doc/tree/document_generator.hpp"
#include "doc/tree/tree.hpp"

namespace sketvane::collab {
namespace {

using testing::layer_ids;

constexpr int kSeeds = 300;

doc::Document random_document(std::uint64_t seed) {
  doc::GeneratorOptions options;
  options.seed = seed;
  options.layers = 40;
  options.pages = 2;
  return doc::generate_document(options);
}

// Every child list and the page list ascend strictly by key, and every
// listed layer has one.
void expect_keys_follow_lists(const KeyedDocument& k, std::uint64_t seed) {
  auto check = [&](std::span<const NodeId> ids) {
    for (std::size_t i = 0; i < ids.size(); ++i) {
      const std::string* key = k.position_keys.find(ids[i]);
      ASSERT_NE(key, nullptr) << "seed " << seed << " id " << ids[i];
      if (i > 0) { ASSERT_LT(*k.position_keys.find(ids[i - 1]), *key) << "seed " << seed; }
    }
  };
  check(k.document.pages);
  k.document.nodes().for_each([&](const NodeId&, const doc::NodeRef& n) { check(n->children.to_vector()); });
}

// Field sets, then creations, then moves, then deletions, then the
// document-level operations.
int op_rank(const RecordOp& op) {
  if (const auto* set = std::get_if<RecordOp::Set>(&op.value)) {
    return set->prop == NodeField::Parent || set->prop == NodeField::Position ? 2 : 0;
  }
  if (std::holds_alternative<RecordOp::Create>(op.value)) return 1;
  if (std::holds_alternative<RecordOp::Delete>(op.value)) return 3;
  return 4;
}

TEST(DiffProperty, DocumentAgainstItselfIsEmpty) {
  for (int seed = 1; seed <= kSeeds; ++seed) {
    const KeyedDocument k = keyed_document(random_document(seed));
    expect_keys_follow_lists(k, seed);
    auto d = diff_documents(k, k.document);
    ASSERT_TRUE(d) << seed << ": " << d.error().to_string();
    EXPECT_TRUE(d->ops.empty()) << seed;
    // An equal copy built apart shares nothing, and still nothing differs.
    doc::Document copy = k.document;
    auto again = diff_documents(k, copy);
    ASSERT_TRUE(again);
    EXPECT_TRUE(again->ops.empty()) << seed;
  }
}

TEST(DiffProperty, OneFieldChangeIsOneOperation) {
  for (int seed = 1; seed <= kSeeds; ++seed) {
    const KeyedDocument k = keyed_document(random_document(seed));
    const std::vector<NodeId> layers = layer_ids(k.document);
    ASSERT_FALSE(layers.empty());
    std::mt19937_64 rng(seed);
    const NodeId id = layers[rng() % layers.size()];
    doc::Document after = k.document;
    doc::Node& n = testing::edit(after, id);
    n.locked = !n.locked;
    auto d = diff_documents(k, after);
    ASSERT_TRUE(d) << seed << ": " << d.error().to_string();
    ASSERT_EQ(d->ops.size(), 1u) << seed;
    EXPECT_EQ(d->ops[0], (RecordOp{RecordOp::Set{id, NodeField::Locked, base::json::Value(n.locked)}}))
        << seed;
  }
}

TEST(DiffProperty, OneMoveIsOnePosition) {
  for (int seed = 1; seed <= kSeeds; ++seed) {
    const KeyedDocument k = keyed_document(random_document(seed));
    std::mt19937_64 rng(seed);
    std::vector<NodeId> movable;
    for (NodeId id : layer_ids(k.document)) {
      if (k.document.node(*k.document.node(id)->parent)->children.size() > 1) movable.push_back(id);
    }
    if (movable.empty()) continue;
    const NodeId id = movable[rng() % movable.size()];
    doc::Document after = k.document;
    const std::size_t siblings = after.node(*after.node(id)->parent)->children.size();
    const std::size_t from = *doc::child_index(after, id);
    std::size_t to = rng() % (siblings - 1);
    if (to >= from) ++to;
    ASSERT_TRUE(doc::reorder_node(after, id, to));
    auto d = diff_documents(k, after);
    ASSERT_TRUE(d) << seed << ": " << d.error().to_string();
    ASSERT_EQ(d->ops.size(), 1u) << seed;
    const auto& set = std::get<RecordOp::Set>(d->ops[0].value);
    // Moving next to a neighbour may equally be read as the neighbour's
    // move; either way one sibling takes a new key.
    EXPECT_EQ(after.node(set.id)->parent, after.node(id)->parent) << seed;
    if (from + 1 != to && to + 1 != from) { EXPECT_EQ(set.id, id) << seed; }
    EXPECT_EQ(set.prop, NodeField::Position);
    expect_keys_follow_lists(d->keyed, seed);
  }
}

TEST(DiffProperty, RandomEditsKeepKeysAndOrder) {
  for (int seed = 1; seed <= kSeeds; ++seed) {
    const KeyedDocument k = keyed_document(random_document(seed));
    doc::Document after = k.document;
    std::mt19937_64 rng(seed * 7919);
    for (int step = 0; step < 6; ++step) {
      const std::vector<NodeId> layers = layer_ids(after);
      if (layers.empty()) break;
      const NodeId id = layers[rng() % layers.size()];
      switch (rng() % 4) {
        case 0:
          (void)doc::remove_node(after, id);
          break;
        case 1:
          testing::edit(after, id).name += "*";
          break;
        case 2: {
          const NodeId parent = *after.node(id)->parent;
          (void)doc::insert_new_node(after, parent, doc::NodeKind::of_type(doc::NodeType::Rectangle), "new",
                                     0, 0, 1, 1);
          break;
        }
        default: {
          const NodeId parent = *after.node(id)->parent;
          (void)doc::reorder_node(after, id, rng() % (after.node(parent)->children.size() + 1));
        }
      }
    }
    auto d = diff_documents(k, after);
    ASSERT_TRUE(d) << seed << ": " << d.error().to_string();
    expect_keys_follow_lists(d->keyed, seed);
    EXPECT_TRUE(d->keyed.document.nodes().shares_root_with(after.nodes()));
    EXPECT_TRUE(d->keyed.document.changed.empty());
    for (std::size_t i = 1; i < d->ops.size(); ++i)
      EXPECT_LE(op_rank(d->ops[i - 1]), op_rank(d->ops[i])) << seed;
    // No key is kept for a layer that is gone.
    d->keyed.position_keys.for_each([&](const NodeId& id, const std::string&) {
      EXPECT_NE(after.node(id), nullptr) << seed << " id " << id;
    });
    // The same diff with nothing shared between the two node maps (every
    // record compared by value) lists the same operations: skipping shared
    // parts misses nothing.
    doc::Document unshared = after;
    doc::NodeMap copies;
    after.nodes().for_each(
        [&](const NodeId& id, const doc::NodeRef& n) { copies.set(id, doc::NodeRef(doc::Node(*n))); });
    unshared.replace_nodes(std::move(copies));
    auto plain = diff_documents(k, unshared);
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->ops, d->ops) << seed;
    // Diffing the result against itself gives nothing more.
    auto settled = diff_documents(d->keyed, after);
    ASSERT_TRUE(settled);
    EXPECT_TRUE(settled->ops.empty()) << seed;
  }
}

}  // namespace
}  // namespace sketvane::collab
