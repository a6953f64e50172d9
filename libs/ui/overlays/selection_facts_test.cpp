#include "ui/overlays/selection_facts.hpp"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "doc/tree/tree.hpp"
#include "engine/props/node_props.hpp"

namespace sketvane::ui {
namespace {

using doc::NodeId;
using doc::NodeType;

// The operands drawn for the selection and the layers added to it (the one
// being edited, the hovered one) against the plain list over all of them,
// for random selections of a page of boolean groups, some nested, some
// operands hidden, and plain layers between them.
TEST(SelectionFacts, OperandsWithMoreLayersAgreeWithThePlainListOverAll) {
  doc::Document d("Operands");
  std::vector<NodeId> pool{999'999};
  auto add = [&](NodeId parent, NodeType type) {
    const NodeId id = doc::insert_new_node(d, parent, doc::NodeKind::of_type(type), "L", 0, 0, 10, 10).value();
    pool.push_back(id);
    return id;
  };
  for (int g = 0; g < 12; ++g) {
    const NodeId group = add(1, NodeType::BooleanOp);
    for (int k = 0; k < 2 + g % 3; ++k) {
      const NodeId operand = add(group, k == 1 && g % 4 == 0 ? NodeType::BooleanOp : NodeType::Rectangle);
      if (k == 2) d.get_node_mut(operand)->visible = false;
      if (k == 1 && g % 4 == 0) {
        add(operand, NodeType::Ellipse);
        add(operand, NodeType::Rectangle);
      }
    }
    add(1, NodeType::Rectangle);
  }
  std::mt19937_64 random(7);
  auto pick = [&](std::size_t n) {
    std::vector<NodeId> out;
    for (std::size_t i = 0; i < n; ++i) out.push_back(pool[random() % pool.size()]);
    return out;
  };
  for (int round = 0; round < 300; ++round) {
    const std::vector<NodeId> selection = pick(random() % 8);
    const std::vector<NodeId> more = pick(random() % 3);
    std::vector<NodeId> all = selection;
    all.insert(all.end(), more.begin(), more.end());
    EXPECT_EQ(operands_with(selection_facts(d, selection), d, more),
              engine::props::boolean_operands_of(d, all, std::nullopt))
        << "round " << round;
  }
}

}  // namespace
}  // namespace sketvane::ui
