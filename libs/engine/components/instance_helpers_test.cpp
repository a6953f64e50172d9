/*
 * Checks the instance helpers on small documents built in memory, without an engine or commands.
 * `Tree` supplies one instance with repeated names, a renamed source and a filled slot, which the
 * tests of walks, paths and reinsertion share. Each test builds its own copy, so the damage some
 * of them do to children lists stays with them. The naming, property and unlinking tests set up
 * their own nodes.
 */
#include "engine/components/instance_helpers.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "doc/tree/document_test_fixture.hpp"
#include "doc/tree/normalize.hpp"
#include "doc/tree/tree.hpp"

namespace sketvane::engine {
namespace {

using doc::Node;
using doc::NodeKind;
using doc::NodeType;

TEST(InstanceHelpers, DefaultNames) {
  doc::testing::TestDoc t;
  const NodeId set = t.add(NodeType::ComponentSet, t.page, 0, 0, 10, 10, "Button");
  const NodeId variant = t.add(NodeType::Component, set, 0, 0, 10, 10, "State=On");
  const NodeId loose = t.add(NodeType::Component, t.page, 0, 0, 10, 10, "Card");
  EXPECT_EQ(default_instance_name(t.doc, variant), "Button");
  EXPECT_EQ(default_instance_name(t.doc, loose), "Card");
  // No node has the id 999, which gives the fallback name.
  EXPECT_EQ(default_instance_name(t.doc, 999), "Instance");
  // The instance is never added to the document: only its component is looked up there, its name
  // is read from the node passed in.
  Node inst = Node::make(50, NodeKind{NodeKind::Instance{loose, {}}}, "Card", 10, 10);
  EXPECT_FALSE(instance_renamed(t.doc, inst));
  inst.name = "Mine";
  EXPECT_TRUE(instance_renamed(t.doc, inst));
  // A component is not an instance, so it never counts as renamed.
  EXPECT_FALSE(instance_renamed(t.doc, t.get(loose)));
}

TEST(InstanceHelpers, DefaultPropertyValues) {
  NodeKind::Component defs;
  defs.props["label"] = doc::PropDef{doc::TextProp{"OK"}};
  defs.props["on"] = doc::PropDef{doc::BooleanProp{true}};
  defs.props["icon"] = doc::PropDef{doc::InstanceSwapProp{42, {}}};
  defs.props["size"] = doc::PropDef{doc::VariantProp{{"S", "L"}, "L"}};
  defs.props["content"] = doc::PropDef{doc::SlotProp{}};
  const PropValues values = default_property_values(Node::make(2, NodeKind{defs}, "C", 1, 1));
  // Five properties go in and four values come out, as the slot has no default. The swap is
  // compared as an unsigned 64-bit number, the type the helper stores.
  EXPECT_EQ(values, (PropValues{{"icon", std::uint64_t{42}}, {"label", "OK"}, {"on", true}, {"size", "L"}}));
  EXPECT_TRUE(default_property_values(Node::make(2, NodeKind{NodeKind::Component{}}, "C", 1, 1)).empty());
  EXPECT_TRUE(default_property_values(Node::make(2, NodeKind::of_type(NodeType::ComponentSet), "S", 1, 1)).empty());
}

// instance > a ("Button"), b ("Button", source named "Icon"), c ("Button")
//          > slot frame (overrides "slot") > content
struct Tree {
  doc::testing::TestDoc t;
  NodeId inst, a, b, c, slot, content, src;
  Tree() {
    // Stands on the page, outside the instance, so the name "Icon" can reach a path only through
    // the source link of `b`.
    src = t.add(NodeType::Rectangle, t.page, 0, 0, 10, 10, "Icon");
    inst = t.add(NodeType::Instance, t.page);
    a = t.add(NodeType::Rectangle, inst, 0, 0, 10, 10, "Button");
    b = t.add(NodeType::Rectangle, inst, 0, 0, 10, 10, "Button");
    c = t.add(NodeType::Rectangle, inst, 0, 0, 10, 10, "Button");
    t.edit(b).cold_mut().source = src;
    slot = t.add(NodeType::Frame, inst, 0, 0, 10, 10, "Slot");
    t.edit(slot).rare_mut().overrides = {"slot"};
    content = t.add(NodeType::Rectangle, slot, 0, 0, 10, 10, "Mine");
  }
};

TEST(InstanceHelpers, LayerIdsAndNamePaths) {
  Tree d;
  // The slot frame is listed, its content is not.
  EXPECT_EQ(instance_layer_ids(d.t.doc, d.inst), (std::vector<NodeId>{d.a, d.b, d.c, d.slot}));
  EXPECT_EQ(layer_name_paths(d.t.doc, d.inst, false),
            (NamePaths{{d.a, "Button"}, {d.b, "Button#1"}, {d.c, "Button#2"}, {d.slot, "Slot"}, {d.content, "Slot/Mine"}}));
  // With source names `b` becomes "Icon" and no longer counts as a "Button", so `c` moves from
  // "Button#2" to "Button#1". The slot's content drops out as well.
  EXPECT_EQ(layer_name_paths(d.t.doc, d.inst, true),
            (NamePaths{{d.a, "Button"}, {d.b, "Icon"}, {d.c, "Button#1"}, {d.slot, "Slot"}}));
}

TEST(InstanceHelpers, WalksOfACyclingChildrenListEnd) {
  Tree d;
  // A damaged file lists the instance again below itself.
  d.t.edit(d.a).children = {d.inst};
  const std::vector<NodeId> ids = instance_layer_ids(d.t.doc, d.inst);
  // The instance is now listed below `a`, so it appears among its own layers. It has the smallest
  // id of those reached, which puts it first after sorting.
  EXPECT_EQ(ids.front(), d.inst);
  // The five layers below the instance plus the instance itself, met once more under `a` but not
  // walked again.
  EXPECT_EQ(layer_name_paths(d.t.doc, d.inst, false).size(), 6u);
}

TEST(InstanceHelpers, ReinsertingARecord) {
  Tree d;
  // A copy, because the node is removed next.
  Node record = d.t.get(d.b);
  (void)doc::remove_node(d.t.doc, d.b);
  // Its parent still lists it where it was: it keeps that place.
  d.t.edit(d.inst).children = {d.a, d.b, d.c, d.slot};
  ASSERT_TRUE(reinsert_node_record(d.t.doc, record).has_value());
  // `b` is back in second place and listed once, though the list named it before the insertion.
  EXPECT_EQ(d.t.get(d.inst).children, (std::vector<NodeId>{d.a, d.b, d.c, d.slot}));
  EXPECT_THAT(doc::validate_tree(d.t.doc), ::testing::IsEmpty());
  // The node exists again, so the same record is refused with the insertion's own error.
  auto again = reinsert_node_record(d.t.doc, record);
  ASSERT_FALSE(again.has_value());
  EXPECT_EQ(again.error().fmt(), fmt::format("node {} already exists", d.b));
  record.parent.reset();
  // The node still exists, yet the error is "no parent": the parent is checked before any
  // insertion is tried.
  EXPECT_EQ(reinsert_node_record(d.t.doc, record).error().fmt(), "no parent");
}

// The layers nest as outer > slot > rect and inner > deep. All three below the slot get the same
// links, so any difference afterwards comes from their scope or type.
TEST(InstanceHelpers, UnlinkingTheLayersOfAScope) {
  doc::testing::TestDoc t;
  const NodeId outer = t.add(NodeType::Instance, t.page);
  const NodeId slot = t.add(NodeType::Frame, outer);
  t.edit(slot).rare_mut().overrides = {"slot"};
  const NodeId rect = t.add(NodeType::Rectangle, slot);
  const NodeId inner = t.add(NodeType::Instance, slot);
  const NodeId deep = t.add(NodeType::Rectangle, inner);
  for (NodeId id : {rect, inner, deep}) {
    Node& n = t.edit(id);
    n.cold_mut().source = 500;
    n.rare_mut().overrides = {"fills"};
    n.rare_mut().prop_refs = {{"visible", "on"}};
  }
  // Content of the replaced slot counts as being in no instance, although `outer` encloses it. So
  // `rect` and `inner` match the empty scope, while `deep` belongs to `inner`.
  EXPECT_EQ(unlink_layers_in_scope(t.doc, slot, std::nullopt), std::vector<NodeId>{inner});
  EXPECT_EQ(t.get(rect).cold().source, std::nullopt);
  EXPECT_TRUE(t.get(rect).rare().overrides.empty());
  EXPECT_TRUE(t.get(rect).rare().prop_refs.empty());
  // The nested instance keeps its source for relinking and loses only its property references.
  EXPECT_EQ(t.get(inner).cold().source, NodeId{500});
  EXPECT_TRUE(t.get(inner).rare().prop_refs.empty());
  EXPECT_EQ(t.get(deep).cold().source, NodeId{500});
  EXPECT_FALSE(t.get(deep).rare().prop_refs.empty());
  // Scoped to the inner instance, only its own layers.
  EXPECT_EQ(unlink_layers_in_scope(t.doc, outer, inner), std::vector<NodeId>{});
  EXPECT_EQ(t.get(deep).cold().source, std::nullopt);
}

}  // namespace
}  // namespace sketvane::engine
