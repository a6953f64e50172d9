#include "ui/overlays/selection_facts.hpp"

#include <gtest/gtest.h>

#include <cmath>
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

// Facts grown step by step as layers join the end of the selection equal
// those worked out afresh for the whole selection: over components and
// their layers, a component set, locked frames and their children, turned
// layers, boolean groups and missing ids, with layers added that hold
// layers already selected.
TEST(SelectionFacts, FactsGrownAsTheSelectionGrowsEqualFreshOnes) {
  doc::Document d("Grown");
  std::vector<NodeId> pool{999'999};
  auto add = [&](NodeId parent, NodeType type, double x = 0, double turn = 0) {
    const NodeId id = doc::insert_new_node(d, parent, doc::NodeKind::of_type(type), "L", x, x / 2, 10 + x, 20).value();
    if (turn != 0) {
      doc::Node* n = d.get_node_mut(id);
      const double c = std::cos(turn), s = std::sin(turn);
      n->transform = geom::Transform{c, s, -s, c, n->transform.e, n->transform.f};
    }
    pool.push_back(id);
    return id;
  };
  for (int i = 0; i < 6; ++i) {
    const double x = 40.0 * i;
    const NodeId component = add(1, NodeType::Component, x);
    add(component, NodeType::Rectangle, 3);
    const NodeId frame = add(1, NodeType::Frame, x + 300, i % 2 ? 0.5 : 0);
    d.get_node_mut(frame)->locked = i % 3 == 0;
    add(frame, NodeType::Ellipse, 5, i % 2 ? 0 : 0.25);
    const NodeId group = add(1, NodeType::BooleanOp, x + 600);
    add(group, NodeType::Rectangle, 1);
    add(group, NodeType::Rectangle, 2);
    add(1, NodeType::Rectangle, x + 900, i == 4 ? 1.0 : 0);
  }
  const NodeId set = add(1, NodeType::ComponentSet, 1200);
  add(set, NodeType::Component, 4);
  std::mt19937_64 random(11);
  for (int round = 0; round < 200; ++round) {
    std::vector<NodeId> ids;
    for (std::size_t n = random() % 4; n > 0; --n) ids.push_back(pool[random() % pool.size()]);
    SelectionFacts grown = selection_facts(d, ids);
    for (int step = 0; step < 4; ++step) {
      for (std::size_t n = random() % 4 + 1; n > 0; --n) ids.push_back(pool[random() % pool.size()]);
      grown = grown_selection_facts(d, grown, ids);
      ASSERT_EQ(grown, selection_facts(d, ids)) << "round " << round << ", step " << step;
    }
  }
}

}  // namespace
}  // namespace sketvane::ui
