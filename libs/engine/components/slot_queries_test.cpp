/*
 * Checks the slot queries, and the instance rules they rest on, against one small tree that each
 * test builds anew. The expectations are tied to the exact shape of that tree, so a layer added to
 * the fixture can change the lists find_slots returns.
 */
#include "engine/components/slot_queries.hpp"

#include <gtest/gtest.h>

#include "doc/tree/document_test_fixture.hpp"
#include "engine/components/instance_rules.hpp"
#include "engine/components/instance_scope.hpp"

namespace sketvane::engine {
namespace {

using doc::NodeKind;
using doc::NodeType;
using Slots = std::vector<std::pair<NodeId, std::string>>;

// main (slot "a" frame > text, frame > slot "b" frame, nested instance >
// copy of a slot frame) and an instance of it with a copied slot frame
// whose content was replaced, holding a text.
struct Fixture {
  doc::testing::TestDoc t;
  NodeId main, slot_a, text_a, box, slot_b, nested, nested_slot, inst, copy_a, mine, direct;
  Fixture() {
    NodeKind::Component defs;
    defs.props["a"] = doc::PropDef{doc::SlotProp{}};
    defs.props["b"] = doc::PropDef{doc::SlotProp{}};
    main = doc::insert_new_node(t.doc, t.page, NodeKind{defs}, "Main", 0, 0, 100, 100).value();
    slot_a = t.add(NodeType::Frame, main);
    t.edit(slot_a).rare_mut().prop_refs = {{"slot", "a"}};
    text_a = t.add(NodeType::Text, slot_a);
    box = t.add(NodeType::Frame, main);
    slot_b = t.add(NodeType::Frame, box);
    t.edit(slot_b).rare_mut().prop_refs = {{"slot", "b"}};
    nested = t.add(NodeType::Instance, main);
    nested_slot = t.add(NodeType::Frame, nested);
    // This frame has no property reference of its own; it counts as slot "a" through its source.
    t.edit(nested_slot).cold_mut().source = slot_a;
    inst = t.add(NodeType::Instance, t.page);
    copy_a = t.add(NodeType::Frame, inst);
    t.edit(copy_a).cold_mut().source = slot_a;
    // Marks the content as replaced, which makes the text added next the user's own and not a
    // copy.
    t.edit(copy_a).rare_mut().overrides = {"slot"};
    mine = t.add(NodeType::Text, copy_a);
    // Inside the instance but in no slot, so it is the locked case.
    direct = t.add(NodeType::Text, inst);
  }
};

TEST(SlotQueries, FindSlots) {
  Fixture f;
  // The nested instance is not entered, so its slot frame is missing here.
  EXPECT_EQ(find_slots(f.t.doc, f.main), (Slots{{f.slot_a, "a"}, {f.slot_b, "b"}}));
  EXPECT_EQ(find_slots(f.t.doc, f.inst), (Slots{{f.copy_a, "a"}}));
  // As the root, the same instance is not examined and its children are searched.
  EXPECT_EQ(find_slots(f.t.doc, f.nested), (Slots{{f.nested_slot, "a"}}));
  EXPECT_EQ(find_slots(f.t.doc, f.slot_a), Slots{});
  EXPECT_EQ(find_slots(f.t.doc, 999), Slots{});
}

// Being inside and being locked are separate answers: the outer instance is locked but not inside,
// its slot frame the reverse.
TEST(SlotQueries, WhereALayerStands) {
  Fixture f;
  const struct {
    NodeId id;
    bool inside;
    bool locked;
    std::optional<NodeId> slot;
  } rows[] = {
      {f.direct, true, true, std::nullopt},
      // Replaced content: its chain ends at the slot frame's child.
      {f.mine, false, false, f.copy_a},
      {f.copy_a, true, false, f.copy_a},
      {f.inst, false, true, std::nullopt},
      {f.text_a, false, false, f.slot_a},
      {f.nested_slot, true, false, f.nested_slot},
      {f.box, false, false, std::nullopt},
  };
  for (const auto& r : rows) {
    EXPECT_EQ(is_inside_instance(f.t.doc, r.id), r.inside) << r.id;
    EXPECT_EQ(is_instance_locked(f.t.doc, r.id), r.locked) << r.id;
    EXPECT_EQ(is_in_slot(f.t.doc, r.id), r.slot) << r.id;
  }
}

TEST(SlotQueries, ClosedToDrops) {
  Fixture f;
  const struct {
    NodeId id;
    // Given by hand rather than worked out from the tree, so slot_b can be asked under a closed
    // parent although its real one is open.
    bool parent_closed;
    bool closed;
  } rows[] = {
      {f.inst, false, true},   {f.inst, true, true},      {f.box, false, false}, {f.direct, true, true},
      {f.copy_a, true, false}, {f.slot_b, true, false},  {999, true, true},     {999, false, false},
  };
  for (const auto& r : rows) EXPECT_EQ(closed_to_drops(f.t.doc, r.id, r.parent_closed), r.closed) << r.id;
}

}  // namespace
}  // namespace sketvane::engine
