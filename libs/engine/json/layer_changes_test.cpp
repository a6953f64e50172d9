#include "engine/json/layer_changes.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "base/json/writer.hpp"
#include "doc/tree/tree.hpp"

namespace sketvane::engine {
namespace {

using doc::NodeKind;
using doc::NodeType;

NodeId add(doc::Document& d, NodeId parent, NodeType type, std::string_view name) {
  auto id = doc::insert_new_node(d, parent, NodeKind::of_type(type), name, 0, 0, 10, 10);
  EXPECT_TRUE(id.has_value());
  return id.value_or(0);
}

// A page "Page" holding frame "Card" (rectangles A and B) and rectangle C.
struct Versions {
  doc::Document base{"Base"};
  NodeId page = 0, card = 0, a = 0, b = 0, c = 0;
  Versions() {
    page = doc::add_page(base, "Page").value();
    card = add(base, page, NodeType::Frame, "Card");
    a = add(base, card, NodeType::Rectangle, "A");
    b = add(base, card, NodeType::Rectangle, "B");
    c = add(base, page, NodeType::Rectangle, "C");
    base.changed.clear();
  }
};

// The stub describer: one property change for every layer it is asked
// about, and a note of who was asked.
struct Describer {
  std::vector<NodeId> asked;
  DescribeChanges fn() {
    return [this](const doc::Document&, const doc::Document&, NodeId id) {
      asked.push_back(id);
      return std::vector<PropertyChange>{{.section = "Layer", .property = "name", .text = "changed"}};
    };
  }
};

std::vector<std::string> entries(const LayerChangeList& list) {
  std::vector<std::string> out;
  for (const LayerChange& c : list.changes)
    out.push_back(std::string(change_kind_name(c.change)) + " " + std::to_string(c.id) + " " + c.name + " d" +
                  std::to_string(c.depth) + " n" + std::to_string(c.layers));
  return out;
}

TEST(LayerChanges, IdenticalVersionsListNothingAndDescribeNothing) {
  Versions v;
  doc::Document newer = v.base;
  Describer describe;
  const LayerChangeList list = compare_layer_trees(v.base, newer, describe.fn());
  EXPECT_TRUE(list.changes.empty());
  EXPECT_FALSE(list.changed);
  EXPECT_FALSE(list.truncated);
  EXPECT_TRUE(list.snapshot);
  EXPECT_EQ(list.name, "Base");
  EXPECT_TRUE(describe.asked.empty());
  EXPECT_EQ(
      base::json::to_string(layer_change_list_to_value(list)),
      R"({"added":0,"changed":false,"changes":[],"id":null,"modified":0,"name":"Base","removed":0,"snapshot":true,"truncated":false})");
}

// Edited, added and removed layers; new children are walked last first.
// A layer whose own record is shared but whose parent's is not (its
// siblings were reordered) is handed to the describer.
TEST(LayerChanges, ChangedAddedAndRemovedLayersInWalkOrder) {
  Versions v;
  doc::Document newer = v.base;
  newer.name = "Newer";
  newer.get_node_mut(v.a)->name = "A2";
  ASSERT_TRUE(doc::reorder_node(newer, v.a, 1));
  const NodeId frame = add(newer, v.page, NodeType::Frame, "New");
  for (int i = 0; i < 100; ++i) add(newer, frame, NodeType::Rectangle, "R");
  ASSERT_TRUE(doc::remove_node(newer, v.c));
  Describer describe;
  const LayerChangeList list = compare_layer_trees(v.base, newer, describe.fn());
  // The page and the card changed (their children lists), A itself, and B
  // through its parent; the new frame counts its 100 layers.
  EXPECT_EQ(describe.asked, (std::vector<NodeId>{v.page, v.card, v.a, v.b}));
  EXPECT_EQ(entries(list), (std::vector<std::string>{
                               "changed 2 Page d0 n1",
                               "added 7 New d1 n101",
                               "changed 3 Card d1 n1",
                               "changed 4 A2 d2 n1",
                               "changed 5 B d2 n1",
                               "removed 6 C d1 n1",
                           }));
  EXPECT_EQ(list.added, 1u);
  EXPECT_EQ(list.removed, 1u);
  EXPECT_EQ(list.modified, 4u);
  EXPECT_TRUE(list.changed);
  EXPECT_EQ(list.name, "Newer");
}

TEST(LayerChanges, EmptyDescriptionsGiveNoEntries) {
  Versions v;
  doc::Document newer = v.base;
  newer.get_node_mut(v.b)->name = "B2";
  const LayerChangeList list = compare_layer_trees(
      v.base, newer,
      [](const doc::Document&, const doc::Document&, NodeId) { return std::vector<PropertyChange>{}; });
  EXPECT_TRUE(list.changes.empty());
  EXPECT_FALSE(list.changed);
}

TEST(LayerChanges, PagesOnlyInOneVersion) {
  Versions v;
  doc::Document newer = v.base;
  const NodeId page = doc::add_page(newer, "Second").value();
  add(newer, page, NodeType::Rectangle, "On it");
  doc::Document older = v.base;
  const NodeId gone = doc::add_page(older, "Gone").value();
  add(older, add(older, gone, NodeType::Frame, "F"), NodeType::Rectangle, "R");
  // Only the page list changed: the base's own pages are shared.
  const LayerChangeList added = compare_layer_trees(v.base, newer, Describer{}.fn());
  EXPECT_EQ(entries(added), (std::vector<std::string>{"added 7 Second d0 n2"}));
  const LayerChangeList removed = compare_layer_trees(older, v.base, Describer{}.fn());
  EXPECT_EQ(entries(removed), (std::vector<std::string>{"removed 7 Gone d0 n3"}));
}

// The 2,001st entry is dropped and marks the list; the counts are those of
// the entries kept.
TEST(LayerChanges, TheListStopsAt2000Entries) {
  Versions v;
  doc::Document newer = v.base;
  for (int i = 0; i < 2001; ++i) add(newer, v.page, NodeType::Rectangle, "R");
  const LayerChangeList list = compare_layer_trees(v.base, newer, {});
  EXPECT_EQ(list.changes.size(), kMaxLayerChanges);
  EXPECT_EQ(list.added, 2000u);
  EXPECT_TRUE(list.truncated);
  EXPECT_TRUE(list.changed);
}

// A chain of frames 300 deep, every one renamed: those deeper than 256
// levels below the page are not compared.
TEST(LayerChanges, LayersDeeperThan256LevelsAreNotCompared) {
  Versions v;
  std::vector<NodeId> chain;
  NodeId parent = v.page;
  for (int i = 0; i < 300; ++i) chain.push_back(parent = add(v.base, parent, NodeType::Frame, "F"));
  v.base.changed.clear();
  doc::Document newer = v.base;
  for (NodeId id : chain) newer.get_node_mut(id)->name = "G";
  Describer describe;
  const LayerChangeList list = compare_layer_trees(v.base, newer, describe.fn());
  const std::set<NodeId> asked(describe.asked.begin(), describe.asked.end());
  EXPECT_TRUE(asked.contains(chain[255]));   // depth 256
  EXPECT_FALSE(asked.contains(chain[256]));  // depth 257
  ASSERT_FALSE(list.changes.empty());
  EXPECT_EQ(list.changes.back().depth, kMaxLayerChangeDepth);
}

// A subtree of more than 40,000 layers counts 40,000.
TEST(LayerChanges, SubtreeCountsStopAt40000) {
  Versions v;
  doc::Document newer = v.base;
  const NodeId frame = add(newer, v.page, NodeType::Frame, "Big");
  for (int i = 0; i < 40'005; ++i) add(newer, frame, NodeType::Rectangle, "R");
  const LayerChangeList list = compare_layer_trees(v.base, newer, {});
  ASSERT_EQ(list.changes.size(), 1u);
  EXPECT_EQ(list.changes[0].layers, kMaxLayerChangeSubtree);
}

}  // namespace
}  // namespace sketvane::engine
