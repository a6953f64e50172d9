/*
 * Checks the naming rule with literal names and the operation rule on one small document, where a
 * table pairs id lists with expected results.
 */
#include "engine/support/boolean_ops.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "doc/tree/tree.hpp"

namespace sketvane::engine {
namespace {

using doc::BoolOp;

TEST(BooleanOps, GroupNameFollowsTheOperationOnlyWhileItIsADefaultName) {
  EXPECT_EQ(boolean_group_name("Union", BoolOp::Subtract), "Subtract");
  EXPECT_EQ(boolean_group_name("Exclude", BoolOp::Intersect), "Intersect");
  EXPECT_EQ(boolean_group_name("Logo", BoolOp::Subtract), "Logo");
  EXPECT_EQ(boolean_group_name("union", BoolOp::Exclude), "union") << "the names compare exactly";
  EXPECT_EQ(boolean_group_name("Union 2", BoolOp::Exclude), "Union 2");
}

// One Subtract group holds two operands without an operation of their own and one with Exclude; a
// further rectangle lies outside the group.
TEST(BooleanOps, OperationInForce) {
  doc::Document d("Doc");
  auto add = [&](NodeId parent, doc::NodeKind kind) {
    return doc::insert_new_node(d, parent, std::move(kind), "L", 0, 0, 10, 10).value();
  };
  const NodeId group = add(1, doc::NodeKind{doc::NodeKind::BooleanOp{BoolOp::Subtract}});
  const NodeId a = add(group, doc::NodeKind::of_type(doc::NodeType::Rectangle));
  const NodeId b = add(group, doc::NodeKind::of_type(doc::NodeType::Rectangle));
  const NodeId own = add(group, doc::NodeKind::of_type(doc::NodeType::Rectangle));
  // Set after insertion, so this operand's own value has to win over the group's Subtract.
  d.get_node_mut(own)->bool_op = BoolOp::Exclude;
  const NodeId loose = add(1, doc::NodeKind::of_type(doc::NodeType::Rectangle));
  // `{group, a}` gives none because the single-group shortcut needs exactly one id, and the
  // group's own parent is not a boolean group. Id 999 names no layer.
  struct Case {
    std::vector<NodeId> ids;
    std::optional<BoolOp> op;
  };
  const Case cases[] = {
      {{}, std::nullopt},
      {{group}, BoolOp::Subtract},
      {{a}, BoolOp::Subtract},
      {{a, b}, BoolOp::Subtract},
      {{own}, BoolOp::Exclude},
      {{a, own}, std::nullopt},
      {{a, loose}, std::nullopt},
      {{group, a}, std::nullopt},
      {{999}, std::nullopt},
  };
  // A failure prints the number of ids in the case, which narrows down the row.
  for (const Case& c : cases) EXPECT_EQ(active_boolean_op(d, c.ids), c.op) << c.ids.size();
}

}  // namespace
}  // namespace sketvane::engine
