/*
 * Checks the layout queries on small documents whose page coordinates can be worked out by hand.
 * Doc builds flat flows for the row and insertion tests, and Drops builds one nested page that the
 * drop, placement and grid tests share. The instance test loads fixtures instead, because it needs
 * real slots. Layout settings are written straight onto the nodes, and the expected values follow
 * from the coordinates given at insertion.
 */
#include "engine/canvas/layout_queries.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "doc/tree/tree.hpp"
#include "engine/components/instance_test_support.hpp"
#include "pathops/grid_layout.hpp"

namespace sketvane::engine {
namespace {

using doc::NodeKind;
using doc::NodeType;

struct Doc {
  doc::Document d{"Rows"};
  // Coordinates are relative to the parent. A failed insertion gives id 0 instead of stopping the
  // test, so it shows up in the expectations that follow.
  NodeId add(NodeId parent, double x, double y, double w = 50, double h = 50) {
    return doc::insert_new_node(d, parent, NodeKind::of_type(NodeType::Rectangle), "R", x, y, w, h).value_or(0);
  }
  // The frame is a fixed 400 x 400 on page 1. Its children keep the positions the tests give them,
  // which is why a wrapped flow can be laid out by hand.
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

// Reduces rows to their list positions, so the cases can compare the grouping without spelling out
// every bound.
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
  // The tolerance of 0.5 is tested from both sides: after a start of 100 the limit is 99.5, so
  // 99.6 stays in the row and 99.4 opens a new one.
  const Case cases[] = {
      {{0, 100, 200, 0}, P{{0, 1, 2}, {3}}},
      {{100, 99.6}, P{{0, 1}}},
      {{100, 99.4}, P{{0}, {1}}},
      // The comparison is with the entry added last, not the row's first.
      {{0, 100, 50}, P{{0, 1}, {2}}},
  };
  for (const Case& c : cases) {
    // A fresh document for each case keeps the ids and layers of one case out of the next.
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
  // The id 999 has no node. It yields no entry but still uses up position 1, so b is reported as
  // 2.
  const std::vector<NodeId> ids{a, 999, b};
  // As rows, b starts at x 0, before a's 10, and splits off. As columns the main axis is y, where
  // b's 40 follows a's 0, and both share one column.
  EXPECT_EQ(positions(group_rows(t.d, ids, false)), (std::vector<std::vector<std::uint64_t>>{{0}, {2}}));
  const std::vector<Row> columns = group_rows(t.d, ids, true);
  ASSERT_EQ(columns.size(), 1u);
  // The axes are swapped: main runs over y from 0 to 30, cross over x from 10 to 30.
  EXPECT_EQ(columns[0][0], (RowEntry{0, 0, 10, 30, 30}));
  EXPECT_EQ(columns[0][1].position, 2u);
}

// The visible children have their centres at 25, 125 and 225, and a hidden one sits at index 2.
// Each expected index follows from the first centre beyond the point.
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
  // B starts at 100 and the line is drawn 2 before it, spanning B's height.
  EXPECT_EQ(at(110)->line, (std::array<double, 4>{98, 0, 98, 50}));
  // Past every centre: after the last flow child, counting the hidden one.
  EXPECT_EQ(at(240)->index, 4u);
  // The last visible child ends at 250, and the line is drawn 2 past that.
  EXPECT_EQ(at(240)->line, (std::array<double, 4>{252, 0, 252, 50}));
  // Hidden children keep their places in the count but are never anchors.
  EXPECT_EQ(at(160)->index, 3u);
  // With B dragged, between A's and C's centres.
  EXPECT_EQ(at(110, {b})->index, 2u);
  // A rectangle without auto layout and a missing frame both give no insertion, not an index of 0.
  EXPECT_FALSE(auto_layout_insert_index(t.d, a, 0, 0, {}));
  EXPECT_FALSE(auto_layout_insert_index(t.d, 999, 0, 0, {}));
}

// The four children form two rows, at y 0..50 and 60..110, because the third one jumps back to x
// 0. Centres lie at x 25 and 75 in both rows.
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
  // The line belongs to the end of the first row, 2 past x 100, although the index names the first
  // child of the second row.
  EXPECT_EQ(end_of_first->line, (std::array<double, 4>{102, 0, 102, 50}));
  // At y 200 the second row is nearer, 90 away against 150. Its last member has no follower, so
  // the index is the child count.
  EXPECT_EQ(auto_layout_insert_index(t.d, f, 90, 200, {})->index, 4u);
}

}  // namespace
}  // namespace sketvane::engine

namespace sketvane::engine {
namespace {

// Page 1: frame Outer (0, 0, 400 x 400) holding frame Inner (10, 10,
// 100 x 100) and the vertical auto-layout frame Stack (200, 0, 150 x 300)
// with the plain frame Plain (its first child, 100 x 100); a hidden frame
// at (500, 0) and a locked one at (700, 0), each holding a frame; section
// Zone (1000, 0, 400 x 400) holding frame Boxed (1010, 10, 100 x 100); a
// group at (1500, 0) holding frame Grouped.
struct Drops {
  doc::Document d{"Drops"};
  NodeId outer, inner, stack, plain, hidden, locked, zone, boxed, group, grouped;
  NodeId add(NodeId parent, NodeType type, double x, double y, double w, double h) {
    return doc::insert_new_node(d, parent, NodeKind::of_type(type), "L", x, y, w, h).value_or(0);
  }
  Drops() {
    outer = add(1, NodeType::Frame, 0, 0, 400, 400);
    inner = add(outer, NodeType::Frame, 10, 10, 100, 100);
    stack = add(outer, NodeType::Frame, 200, 0, 150, 300);
    doc::AutoLayout l;
    l.mode = doc::LayoutMode::Vertical;
    d.get_node_mut(stack)->layout = l;
    // Plain covers x 200..300 on the page. It has no auto layout itself, so drops over it should
    // go to Stack.
    plain = add(stack, NodeType::Frame, 0, 0, 100, 100);
    hidden = add(1, NodeType::Frame, 500, 0, 100, 100);
    add(hidden, NodeType::Frame, 0, 0, 100, 100);
    // The flag is set on the outer frame alone; the frame inside is left as inserted. The search
    // must therefore stop at the parent, not just test the innermost layer. The locked pair below
    // works the same way.
    d.get_node_mut(hidden)->visible = false;
    locked = add(1, NodeType::Frame, 700, 0, 100, 100);
    add(locked, NodeType::Frame, 0, 0, 100, 100);
    d.get_node_mut(locked)->locked = true;
    zone = add(1, NodeType::Section, 1000, 0, 400, 400);
    boxed = add(zone, NodeType::Frame, 10, 10, 100, 100);
    group = add(1, NodeType::Group, 1500, 0, 100, 100);
    grouped = add(group, NodeType::Frame, 0, 0, 100, 100);
  }
};

TEST(DropTargets, FindTheInnermostContainerThatTakesDrops) {
  Drops t;
  // The extra section lies away from every tested point, so it affects the results only as the
  // dragged layer.
  const NodeId section = t.add(1, NodeType::Section, 3000, 0, 50, 50);
  const struct {
    std::string_view what;
    double x, y;
    std::vector<NodeId> dragged;
    std::optional<NodeId> target;
  } cases[] = {
      {"a plain frame", 20, 20, {}, t.inner},
      {"its parent around it", 150, 350, {}, t.outer},
      {"a plain frame inside auto layout gives the auto-layout frame", 210, 10, {}, t.stack},
      {"a dragged frame is never its own target", 20, 20, {t.inner}, t.outer},
      {"nothing under a hidden frame", 510, 10, {}, std::nullopt},
      {"nothing under a locked frame", 710, 10, {}, std::nullopt},
      {"a frame in a group", 1510, 10, {}, t.grouped},
      {"a section takes layers", 1300, 300, {}, t.zone},
      {"a dragged section over a frame in a section lands in the section", 1020, 20, {section}, t.zone},
      {"a dragged section over a frame on the page gets nothing", 20, 20, {section}, std::nullopt},
      {"the point on the right edge is outside", 400, 10, {}, std::nullopt},
  };
  // The label is printed with a failure, since the loop gives every case the same source line.
  for (const auto& c : cases) EXPECT_EQ(drop_target_at(t.d, 1, c.x, c.y, c.dragged), c.target) << c.what;
}

// Covers the hold of the current parent, the targets that override it, and the fallback to the
// page.
TEST(DropTargets, AnAutoLayoutParentHoldsItsChildNearItsEdge) {
  Drops t;
  const std::vector<NodeId> dragged{t.plain};
  // Stack spans x 200..350 on the page.
  EXPECT_EQ(drop_parent_at(t.d, 1, 355, 50, dragged), t.stack);
  // The hold reaches to 350 + 8 = 358, so 355 stays in Stack and 359 goes to Outer, which encloses
  // it.
  EXPECT_EQ(drop_parent_at(t.d, 1, 359, 50, dragged), t.outer);
  // Inner is not an ancestor of Stack, so it takes the layer without any hold being considered.
  EXPECT_EQ(drop_parent_at(t.d, 1, 20, 20, dragged), t.inner);
  // A plain frame parent holds only within its own bounds.
  const std::vector<NodeId> in_inner{t.add(t.inner, NodeType::Rectangle, 5, 5, 10, 10)};
  // Inner ends at x 110 and gets no margin, so 2 past its edge the layer already goes to Outer.
  EXPECT_EQ(drop_parent_at(t.d, 1, 112, 50, in_inner), t.outer);
  EXPECT_EQ(drop_parent_at(t.d, 1, 5000, 5000, in_inner), NodeId{1});
  // With nothing dragged there is no current parent to hold on, and the root is returned.
  EXPECT_EQ(drop_parent_at(t.d, 1, 5000, 5000, {}), NodeId{1});
}

TEST(DropTargets, InstancesTakeDropsOnlyInTheirSlots) {
  doc::Document card = fixtures::built_instance("nested.json", 30);
  // The card instance 30 (0, 300, 200 x 100) inside a frame of its own.
  const NodeId holder =
      doc::insert_new_node(card, 1, NodeKind::of_type(NodeType::Frame), "Holder", -50, 250, 400, 300).value_or(0);
  ASSERT_TRUE(doc::move_node(card, 30, holder).has_value());
  // The point is over the instance, which takes no drops outside its slots, so the frame around it
  // answers.
  EXPECT_EQ(drop_target_at(card, 1, 20, 310, {}), holder);
  EXPECT_EQ(place_at_point(card, 1, 20, 310).target, holder);

  const doc::Document dialog = fixtures::built_instance("slots.json", 20);
  // Body 100, the slot frame, spans y 340..500 of the instance at y 300.
  EXPECT_EQ(drop_target_at(dialog, 1, 50, 380, {}), NodeId{100});
  // This point is in the instance but above the slot frame, and no other container surrounds it.
  // drop_target_at reports nothing, while place_at_point below turns the same result into the
  // page.
  EXPECT_EQ(drop_target_at(dialog, 1, 50, 310, {}), std::nullopt);
  EXPECT_EQ(place_at_point(dialog, 1, 50, 310).target, NodeId{1});
}

TEST(PlaceAtPoint, GivesTheInsertionInAnAutoLayoutTarget) {
  Drops t;
  // The point is in Stack but below Plain, whose centre is at y 50, so the insertion comes after
  // that one child, at index 1.
  const Placement p = place_at_point(t.d, 1, 300, 250);
  EXPECT_EQ(p.target, t.stack);
  ASSERT_TRUE(p.insertion.has_value());
  EXPECT_EQ(p.insertion->index, 1u);
  EXPECT_FALSE(place_at_point(t.d, 1, 20, 20).insertion.has_value());
}

TEST(GridCellAt, PicksTheNearestTracks) {
  Drops t;
  const NodeId grid = t.add(1, NodeType::Frame, 2000, 0, 400, 400);
  doc::AutoLayout l;
  l.mode = doc::LayoutMode::Grid;
  t.d.get_node_mut(grid)->layout = l;
  const auto tracks = pathops::grid_tracks(t.d, grid);
  // The code below reads the second column and row, so the test must stop here unless the grid has
  // two of each.
  ASSERT_TRUE(tracks && tracks->columns.size() == 2 && tracks->rows.size() == 2);
  // Halfway between the columns both are equally far, and the earlier one is expected; one unit
  // further right the second is nearer. The third case lies far outside the frame and still gets
  // the nearest cell.
  const double gap_middle = (tracks->columns[0].end + tracks->columns[1].start) / 2;
  const struct {
    double x, y;
    std::uint32_t column, row;
  } cases[] = {
      {2000 + gap_middle, 50, 0, 0},
      {2000 + gap_middle + 1, 50, 1, 0},
      {2000 - 500, 1000, 0, 1},
      {2399, 399, 1, 1},
  };
  for (const auto& c : cases) {
    const auto cell = grid_cell_at(t.d, grid, c.x, c.y);
    ASSERT_TRUE(cell.has_value()) << c.x;
    EXPECT_EQ(cell->column, c.column) << c.x;
    EXPECT_EQ(cell->row, c.row) << c.x;
  }
  const auto cell = grid_cell_at(t.d, grid, 2001, 1);
  // Tracks are local to the frame, so its page offset of 2000 is added for x; its y offset is 0,
  // and the row end compares directly.
  EXPECT_EQ(cell->bounds.x0, 2000 + tracks->columns[0].start);
  EXPECT_EQ(cell->bounds.y1, tracks->rows[0].end);
  // Inner has no grid tracks and 999 no node; both give no cell, unlike a point that merely lies
  // outside a grid.
  EXPECT_FALSE(grid_cell_at(t.d, t.inner, 20, 20).has_value());
  EXPECT_FALSE(grid_cell_at(t.d, 999, 20, 20).has_value());
}

}  // namespace
}  // namespace sketvane::engine
