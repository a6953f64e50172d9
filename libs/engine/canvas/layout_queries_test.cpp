#include "engine/canvas/layout_queries.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "doc/tree/tree.hpp"

namespace sketvane::engine {
namespace {

using doc::NodeKind;
using doc::NodeType;

struct Doc {
  doc::Document d{"Rows"};
  NodeId add(NodeId parent, double x, double y, double w = 50, double h = 50) {
    return doc::insert_new_node(d, parent, NodeKind::of_type(NodeType::Rectangle), "R", x, y, w, h).value_or(0);
  }
  NodeId frame(double x, double y, doc::LayoutMode mode, bool wrap) {
    const NodeId id =
        doc::insert_new_node(d, 1, NodeKind::of_type(NodeType::Frame), "F", x, y, 400, 400).value_or(0);
    doc::AutoLayout l;
    l.mode = mode;
    l.wrap = wrap;
    d.get_node_mut(id)->layout = l;
    return id;
  }
};

std::vector<std::vector<std::uint64_t>> positions(const std::vector<Row>& rows) {
  std::vector<std::vector<std::uint64_t>> out;
  for (const Row& r : rows) {
    out.emplace_back();
    for (const RowEntry& e : r) out.back().push_back(e.position);
  }
  return out;
}

TEST(GroupRows, SplitsWhereTheFlowJumpsBack) {
  using P = std::vector<std::vector<std::uint64_t>>;
  struct Case {
    std::vector<double> starts;
    P rows;
  };
  const Case cases[] = {
      {{0, 100, 200, 0}, P{{0, 1, 2}, {3}}},
      {{100, 99.6}, P{{0, 1}}},
      {{100, 99.4}, P{{0}, {1}}},
      // The comparison is with the entry added last, not the row's first.
      {{0, 100, 50}, P{{0, 1}, {2}}},
  };
  for (const Case& c : cases) {
    Doc t;
    std::vector<NodeId> ids;
    for (double x : c.starts) ids.push_back(t.add(1, x, 0));
    EXPECT_EQ(positions(group_rows(t.d, ids, false)), c.rows);
  }
}

TEST(GroupRows, SkipsMissingLayersAndSwapsAxesForColumns) {
  Doc t;
  const NodeId a = t.add(1, 10, 0, 20, 30);
  const NodeId b = t.add(1, 0, 40, 20, 30);
  const std::vector<NodeId> ids{a, 999, b};
  EXPECT_EQ(positions(group_rows(t.d, ids, false)), (std::vector<std::vector<std::uint64_t>>{{0}, {2}}));
  const std::vector<Row> columns = group_rows(t.d, ids, true);
  ASSERT_EQ(columns.size(), 1u);
  EXPECT_EQ(columns[0][0], (RowEntry{0, 0, 10, 30, 30}));
  EXPECT_EQ(columns[0][1].position, 2u);
}

TEST(AutoLayoutInsertIndex, PicksThePlaceByCentres) {
  Doc t;
  const NodeId f = t.frame(0, 0, doc::LayoutMode::Horizontal, false);
  const NodeId a = t.add(f, 0, 0);
  const NodeId b = t.add(f, 100, 0);
  const NodeId hidden = t.add(f, 150, 0);
  t.d.get_node_mut(hidden)->visible = false;
  t.add(f, 200, 0);
  auto at = [&](double x, std::vector<NodeId> excluded = {}) {
    return auto_layout_insert_index(t.d, f, x, 10, excluded);
  };
  ASSERT_TRUE(at(110));
  EXPECT_EQ(at(110)->index, 1u);
  EXPECT_EQ(at(110)->line, (std::array<double, 4>{98, 0, 98, 50}));
  // Past every centre: after the last flow child, counting the hidden one.
  EXPECT_EQ(at(240)->index, 4u);
  EXPECT_EQ(at(240)->line, (std::array<double, 4>{252, 0, 252, 50}));
  // Hidden children keep their places in the count but are never anchors.
  EXPECT_EQ(at(160)->index, 3u);
  // With B dragged, between A's and C's centres.
  EXPECT_EQ(at(110, {b})->index, 2u);
  EXPECT_FALSE(auto_layout_insert_index(t.d, a, 0, 0, {}));
  EXPECT_FALSE(auto_layout_insert_index(t.d, 999, 0, 0, {}));
}

TEST(AutoLayoutInsertIndex, WrappedLayoutsTakeTheNearestRow) {
  Doc t;
  const NodeId f = t.frame(0, 0, doc::LayoutMode::Horizontal, true);
  t.add(f, 0, 0);
  t.add(f, 50, 0);
  t.add(f, 0, 60);
  t.add(f, 50, 60);
  // Near the second row, left of its first centre.
  EXPECT_EQ(auto_layout_insert_index(t.d, f, 10, 100, {})->index, 2u);
  // Near the first row, past its last centre: before the second row.
  const auto end_of_first = auto_layout_insert_index(t.d, f, 90, 5, {});
  EXPECT_EQ(end_of_first->index, 2u);
  EXPECT_EQ(end_of_first->line, (std::array<double, 4>{102, 0, 102, 50}));
  EXPECT_EQ(auto_layout_insert_index(t.d, f, 90, 200, {})->index, 4u);
}

}  // namespace
}  // namespace sketvane::engine
