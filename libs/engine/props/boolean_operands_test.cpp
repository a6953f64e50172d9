// The two lookups of boolean groups that the layer list's icons and the
// canvas outlines use.

#include <gtest/gtest.h>

#include "doc/tree/tree.hpp"
#include "engine/props/node_props.hpp"

namespace sketvane::engine::props {
namespace {

using doc::BoolOp;
using doc::NodeType;

// A document with shortcuts for building layers. The helpers dereference their lookups unchecked,
// so the ids passed in must exist; the tests use 1 as a parent that a new document already has.
struct Booleans {
  doc::Document d;
  NodeId add(NodeType type, NodeId parent) {
    return *doc::insert_new_node(d, parent, doc::NodeKind::of_type(type), "L", 0, 0, 10, 10);
  }
  NodeId group(BoolOp op, NodeId parent) {
    const NodeId id = add(NodeType::BooleanOp, parent);
    // of_type() is given only the type, so the wanted operation goes in by replacing the whole
    // kind after the insertion.
    d.get_node_mut(id)->kind = doc::NodeKind{doc::kinds::BooleanOp{op}};
    return id;
  }
  // This is the layer's own operation, kept apart from the one a boolean group holds in its kind.
  void own(NodeId id, std::optional<BoolOp> op) { d.get_node_mut(id)->bool_op = op; }
};

// An operation is shown only for an operand that has its own, differs from the group's and is not
// the first. `first` differs from Subtract yet shows nothing, and an unknown id such as 999 gives
// nullopt.
TEST(BooleanOperands, TheOperationShownBesideAnOperand) {
  Booleans b;
  const NodeId g = b.group(BoolOp::Subtract, 1);
  const NodeId first = b.add(NodeType::Rectangle, g);
  const NodeId same = b.add(NodeType::Rectangle, g);
  const NodeId other = b.add(NodeType::Ellipse, g);
  const NodeId plain = b.add(NodeType::Ellipse, g);
  const NodeId outside = b.add(NodeType::Rectangle, 1);
  b.own(first, BoolOp::Exclude);
  b.own(same, BoolOp::Subtract);
  b.own(other, BoolOp::Intersect);
  b.own(outside, BoolOp::Union);
  const std::pair<NodeId, std::optional<BoolOp>> cases[] = {
      {first, std::nullopt},  {same, std::nullopt},    {other, BoolOp::Intersect},
      {plain, std::nullopt},  {outside, std::nullopt}, {999, std::nullopt},
  };
  for (const auto& [id, shown] : cases) EXPECT_EQ(operand_operation_shown(b.d, id), shown) << id;
}

TEST(BooleanOperands, TheVisibleOperandsOfTheNearestBooleanGroup) {
  Booleans b;
  const NodeId outer = b.group(BoolOp::Union, 1);
  const NodeId a = b.add(NodeType::Rectangle, outer);
  const NodeId hidden = b.add(NodeType::Rectangle, outer);
  const NodeId inner = b.group(BoolOp::Subtract, outer);
  const NodeId c = b.add(NodeType::Rectangle, inner);
  const NodeId e = b.add(NodeType::Rectangle, inner);
  const NodeId frame = b.add(NodeType::Frame, 1);
  const NodeId wrapper = b.add(NodeType::Frame, outer);
  const NodeId deep = b.add(NodeType::Rectangle, wrapper);
  b.d.get_node_mut(hidden)->visible = false;
  // Operands come in child order without hidden ones, and a nested group or frame counts as one
  // operand. The search starts above the layer: `inner` yields the operands of `outer`, `deep`
  // climbs through `wrapper`, and `outer` itself finds no group. Two layers of one group list it
  // once, and the group of `extra` comes after those of `layers`.
  const struct {
    std::vector<NodeId> layers;
    std::optional<NodeId> extra;
    std::vector<NodeId> operands;
  } cases[] = {
      {{a}, std::nullopt, {a, inner, wrapper}},
      {{a, hidden}, std::nullopt, {a, inner, wrapper}},
      {{c}, std::nullopt, {c, e}},
      {{inner}, std::nullopt, {a, inner, wrapper}},
      {{deep}, std::nullopt, {a, inner, wrapper}},
      {{frame}, std::nullopt, {}},
      {{frame}, c, {c, e}},
      {{c}, a, {c, e, a, inner, wrapper}},
      {{outer}, std::nullopt, {}},
      {{}, std::nullopt, {}},
  };
  for (const auto& k : cases) EXPECT_EQ(boolean_operands_of(b.d, k.layers, k.extra), k.operands);
}

}  // namespace
}  // namespace sketvane::engine::props
