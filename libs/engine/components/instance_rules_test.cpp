/*
 * Checks slot lookup, locking and component ownership on a small document built by hand. The tests
 * name layers by literal id, so they depend on the order in which Fixture adds them. Each test
 * builds its own Fixture, so the property and frame changes of the second do not reach the first.
 */
#include "engine/components/instance_rules.hpp"

#include <gtest/gtest.h>

#include "doc/tree/tree.hpp"

namespace sketvane::engine {
namespace {

using doc::NodeKind;
using doc::NodeType;

// Page 1 holds main component 2 with slot frame 3 (bound to the slot
// property "content") holding text 4, and text 5; instance 6 of it holds
// slot frame 7 (copying 3) with 8 inside, and text 9.
struct Fixture {
  doc::Document d{"Instances"};
  NodeId add(NodeId parent, NodeKind kind) {
    return doc::insert_new_node(d, parent, std::move(kind), "L", 0, 0, 10, 10).value_or(0);
  }
  // The order of the add calls matters: the tests expect ids 2 to 9 in exactly this sequence.
  Fixture() {
    NodeKind::Component defs;
    defs.props.emplace("content", doc::PropDef{doc::SlotProp{}});
    const NodeId main = add(1, NodeKind{defs});
    const NodeId slot = add(main, NodeKind::of_type(NodeType::Frame));
    d.get_node_mut(slot)->rare_mut().prop_refs = {{"slot", "content"}};
    add(slot, NodeKind::of_type(NodeType::Text));
    add(main, NodeKind::of_type(NodeType::Text));
    NodeKind::Instance inst;
    inst.component = main;
    const NodeId instance = add(1, NodeKind{inst});
    const NodeId copy = add(instance, NodeKind::of_type(NodeType::Frame));
    // Frame 7 gets no property reference of its own, so this link is its only way to the slot
    // property.
    d.get_node_mut(copy)->cold_mut().source = slot;
    add(copy, NodeKind::of_type(NodeType::Rectangle));
    add(instance, NodeKind::of_type(NodeType::Text));
  }
};

TEST(InstanceRules, SlotsOpenWhatAnInstanceLocks) {
  Fixture f;
  EXPECT_EQ(containing_slot(f.d, 3)->name, "content");
  EXPECT_EQ(containing_slot(f.d, 7)->name, "content");  // through its source
  EXPECT_FALSE(containing_slot(f.d, 4));
  struct Row {
    NodeId id;
    bool locked;
    std::optional<NodeId> instance;
  };
  // Instance 6 is its own enclosing instance and is_in_slot stops at it, so it is locked. Layer 8
  // meets slot frame 7 before the instance and stays open; layer 9 meets only the instance.
  const Row rows[] = {
      {2, false, std::nullopt}, {4, false, std::nullopt}, {6, true, 6},
      {7, false, 6},            {8, false, 6},            {9, true, 6},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(is_instance_locked(f.d, r.id), r.locked) << r.id;
    EXPECT_EQ(enclosing_instance(f.d, r.id), r.instance) << r.id;
  }
  EXPECT_EQ(owning_component(f.d, 4), NodeId{2});
  EXPECT_EQ(owning_component(f.d, 2), NodeId{2});
  // The parents of 9 lead through instance 6 to the page, never through component 2.
  EXPECT_FALSE(owning_component(f.d, 9));
}

TEST(InstanceRules, SlotBindingsNeedASlotPropertyOnAFrame) {
  Fixture f;
  // A text property is no slot.
  auto& defs = *f.d.get_node_mut(2)->as<NodeKind::Component>();
  defs.props["content"] = doc::PropDef{doc::TextProp{}};
  EXPECT_FALSE(containing_slot(f.d, 3));
  EXPECT_TRUE(is_instance_locked(f.d, 8));
  // A chain of 17 frames linked by source is followed, 18 are not.
  defs.props["content"] = doc::PropDef{doc::SlotProp{}};
  NodeId last = 3;
  // Frame 3 plus 16 copies makes 17 lookups, the last of which finds the reference on 3.
  for (int i = 0; i < 16; ++i) {
    const NodeId next = f.add(1, NodeKind::of_type(NodeType::Frame));
    f.d.get_node_mut(next)->cold_mut().source = last;
    last = next;
  }
  EXPECT_TRUE(containing_slot(f.d, last));
  // Starting here, frame 3 would be the 18th lookup.
  const NodeId beyond = f.add(1, NodeKind::of_type(NodeType::Frame));
  f.d.get_node_mut(beyond)->cold_mut().source = last;
  EXPECT_FALSE(containing_slot(f.d, beyond));
}

}  // namespace
}  // namespace sketvane::engine
