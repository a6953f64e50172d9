#include "engine/components/instance_sync.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <fstream>
#include <functional>
#include <sstream>

#include "doc/tree/document_json.hpp"
#include "doc/tree/normalize.hpp"
#include "doc/tree/tree.hpp"
#include "engine/components/instance_test_support.hpp"
#include "engine/components/instance_tree.hpp"

namespace sketvane::engine {
namespace {

using doc::Document;
using doc::Node;
using doc::NodeKind;
using doc::NodeType;

Document load(std::string_view name) { return fixtures::load_instance_fixture(name); }

// nested.json with the card instance 30 built: Header 100 (Title 101, Icon
// 102, Icon 103) and the nested badge instance 104 (Dot 105, Label 106).
Document built_card() {
  Document d = load("nested.json");
  build_instance_tree(d, 30);
  d.take_changed();
  return d;
}

Node& edit(Document& d, NodeId id) { return *d.get_node_mut(id); }

// Runs the pass the way the commit does, over what changed since `old`.
void sync(Document& d, const Document& old) {
  const std::set<NodeId> all = d.take_changed();
  std::vector<NodeId> live;
  for (NodeId id : all)
    if (d.node(id)) live.push_back(id);
  sync_instances(d, old, live, all);
}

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
  EXPECT_EQ(d.node(105)->fills.get(), std::vector{kRed});
  EXPECT_EQ(overrides(d, 8), "");
  EXPECT_EQ(overrides(d, 105), "");
  EXPECT_THAT(doc::validate_tree(d), ::testing::IsEmpty());
}

TEST(InstanceSync, DeletingAndAddingMainLayersReachesInstances) {
  Document d = built_card();
  Document old = d;
  ASSERT_TRUE(doc::remove_node(d, 6).has_value());
  sync(d, old);
  EXPECT_FALSE(d.node(103));
  EXPECT_EQ(d.node(100)->children, (std::vector<NodeId>{101, 102}));

  old = d;
  Node r = Node::make(d.take_node_id(), NodeKind::of_type(NodeType::Rectangle), "New", 5, 5);
  const NodeId added = doc::insert_node(d, std::move(r), 3).value();
  sync(d, old);
  ASSERT_EQ(d.node(100)->children.size(), 3u);
  EXPECT_EQ(d.node(d.node(100)->children.back())->source, added);
}

TEST(InstanceSync, EditsInsideAnInstanceBecomeOverrides) {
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
  edit(d, 5).opacity = 0.25f;
  sync(d, old);
  EXPECT_EQ(d.node(102)->fills.get(), std::vector{kRed});
  EXPECT_EQ(d.node(102)->opacity, 0.25f);

  old = d;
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
  copy.rare_mut().overrides = {"fills"};
  const NodeId id = doc::insert_node(d, std::move(copy), 1).value();
  sync(d, old);
  EXPECT_EQ(d.node(id)->source, std::nullopt);
  EXPECT_EQ(overrides(d, id), "");
}

TEST(InstanceSync, AnEditOutsideComponentsChangesNothingElse) {
  Document d = built_card();
  const Document old = d;
  Node r = Node::make(d.take_node_id(), NodeKind::of_type(NodeType::Rectangle), "Loose", 5, 5);
  (void)doc::insert_node(d, std::move(r), 1).value();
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
  for (NodeId id : doc::subtree_ids(d, 30)) EXPECT_TRUE(d.node_ref(id)->same_record(*before.node_ref(id))) << id;
}

TEST(InstanceSync, CreateInstance) {
  Document d = load("nested.json");
  const auto id = create_instance(d, 10, 1, 500, 20, 0);
  ASSERT_TRUE(id.has_value());
  const Node& n = *d.node(*id);
  EXPECT_EQ(n.name, "Badge");
  EXPECT_EQ(n.source, 10u);
  EXPECT_EQ(n.transform, (geom::Transform{1, 0, 0, 1, 500, 20}));
  EXPECT_EQ(d.node(1)->children.front(), *id);
  EXPECT_EQ(n.children.size(), 2u);
  EXPECT_THAT(doc::validate_tree(d), ::testing::IsEmpty());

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
