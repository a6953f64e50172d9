/*
 * Checks the variant pair, scope, ownership and push rules with tables of inputs and expected
 * answers. The scope and ownership tests share one tree, `InstanceTree`, whose nested instance and
 * slot frame make chains that run to the page or stop early.
 */
#include "engine/components/component_rules.hpp"

#include <gtest/gtest.h>

#include "doc/tree/document_test_fixture.hpp"

namespace sketvane::engine {
namespace {
using doc::NodeType;
using Pair = std::optional<std::pair<std::string, std::string>>;

TEST(ComponentRules, VariantPairs) {
  const struct {
    std::string part;
    Pair pair;
  } cases[] = {
      {"Size=Large", std::pair{"Size", "Large"}},
      {"Size=a=b", std::pair{"Size", "a=b"}},
      {" Size = Large ", std::pair{" Size ", " Large "}},
      {"=", std::pair{"", ""}},
      {"Size", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& k : cases) EXPECT_EQ(split_variant_pair(k.part), k.pair) << k.part;

  const std::map<std::string, std::string, std::less<>> values = {{"Size", "Large"}, {"State", ""}};
  EXPECT_EQ(variant_pair_text("Size", values), "Size=Large");
  // An empty value still gives a pair: only a missing key gives none.
  EXPECT_EQ(variant_pair_text("State", values), "State=");
  EXPECT_EQ(variant_pair_text("Color", values), std::nullopt);
}

// page > outer instance > frame > inner instance > deep
//                       > direct
//                       > slot frame (overrides "slot") > in_slot
// page > loose
struct InstanceTree {
  doc::testing::TestDoc t;
  NodeId outer, frame, inner, deep, direct, slot, in_slot, loose;
  // Parents are added before their children because each `add` takes the parent's id; the ids are
  // whatever the document hands out, so tests refer to the fields.
  InstanceTree() {
    outer = t.add(NodeType::Instance, t.page);
    frame = t.add(NodeType::Frame, outer);
    inner = t.add(NodeType::Instance, frame);
    deep = t.add(NodeType::Rectangle, inner);
    direct = t.add(NodeType::Rectangle, outer);
    slot = t.add(NodeType::Frame, outer);
    // The "slot" override is what ends a scope chain; without it this frame would be walked
    // through like `frame`.
    t.edit(slot).rare_mut().overrides = {"slot"};
    in_slot = t.add(NodeType::Rectangle, slot);
    loose = t.add(NodeType::Rectangle, t.page);
  }
};

TEST(ComponentRules, ScopeChain) {
  InstanceTree d;
  using Ids = std::vector<NodeId>;
  EXPECT_EQ(instance_scope_chain(d.t.doc, d.deep), (Ids{d.deep, d.inner, d.frame, d.outer, d.t.page}));
  // The slot frame is not in the chain, and neither is anything above it.
  EXPECT_EQ(instance_scope_chain(d.t.doc, d.in_slot), (Ids{d.in_slot}));
  // The slot layer itself is in its own chain.
  EXPECT_EQ(instance_scope_chain(d.t.doc, d.slot), (Ids{d.slot, d.outer, d.t.page}));
  // An id with no record gives an empty chain, not a chain holding the id.
  EXPECT_EQ(instance_scope_chain(d.t.doc, 999), Ids{});
  const NodeId set = d.t.add(NodeType::ComponentSet, d.t.page);
  const NodeId inner = d.t.add(NodeType::Component, set);
  // The set sits above the component, so the walk finds the component first and then replaces it
  // with the set.
  EXPECT_EQ(inside_component(d.t.doc, d.t.add(NodeType::Rectangle, inner)), set) << "the outermost";
  EXPECT_EQ(inside_component(d.t.doc, set), set) << "the layer itself";
  EXPECT_EQ(inside_component(d.t.doc, d.deep), std::nullopt);
}

TEST(ComponentRules, OwnedByInstance) {
  InstanceTree d;
  const std::optional<NodeId> none;
  const struct {
    NodeId layer;
    std::optional<NodeId> target;
    bool owned;
  } cases[] = {
      {d.outer, d.outer, false},  // the root itself
      {d.direct, d.outer, true},
      {d.direct, none, false},
      {d.frame, d.outer, true},
      {d.inner, d.outer, true},
      // Inside an instance that is inside the target.
      {d.deep, d.outer, false},
      {d.deep, d.inner, true},
      // The chain ends at the slot: no instance above.
      {d.in_slot, d.outer, false},
      {d.in_slot, none, true},
      {d.loose, none, true},
      {d.loose, d.outer, false},
      {999, none, true},
      {999, d.outer, false},
  };
  // The root is `outer` in each row, so only the first row meets the rule that a root is never
  // owned.
  for (const auto& k : cases) EXPECT_EQ(owned_by_instance(k.layer, d.outer, k.target, d.t.doc), k.owned) << k.layer;
}

TEST(ComponentRules, OverrideGroups) {
  const struct {
    std::string group;
    NodeId layer;
    bool pushed;
  } push_cases[] = {
      {"fills", 5, true},     {"fills", 1, true},       {"name", 5, true},
      {"name", 1, false},     {"size", 5, false},       {"slot", 5, false},
      {"props", 5, false},    {"position", 5, false},   {"component", 5, false},
  };
  // The instance id is 1, so rows with layer 1 ask about the instance itself: its "name" stays,
  // its "fills" are pushed.
  for (const auto& k : push_cases) EXPECT_EQ(pushable_group(k.group, k.layer, 1), k.pushed) << k.group << k.layer;
}

}  // namespace
}  // namespace sketvane::engine
