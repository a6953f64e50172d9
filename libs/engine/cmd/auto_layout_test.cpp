#include <gtest/gtest.h>

#include <optional>
#include <string_view>
#include <vector>

#include "doc/tree/tree.hpp"
#include "engine/cmd/structure_test_fixture.hpp"
#include "engine/core/command_table_test_support.hpp"
#include "engine/core/dispatch.hpp"
#include "engine/core/engine.hpp"

namespace sketvane::engine {
namespace {

using doc::NodeKind;
using doc::NodeType;

// Page 1 (id 1):
//   2  frame "Row"    (0, 0) 400 x 100: 3 "A" at (250, 20), 4 "B" at (0, 20),
//                     5 "C" at (120, 20), each 100 x 50
//   6  frame "Col"    (500, 0) 100 x 400: 7, 8, 9 at (20, 0), (20, 120),
//                     (20, 260), each 50 x 100
//   10 frame "Square" (700, 0) 100 x 100: 11 at (0, 0) and 12 at (50, 50),
//                     each 50 x 50
//   13 frame "One"    (900, 0) 100 x 100: 14 at (10, 10) 20 x 20
//   15 frame "Empty"  (1100, 0) 50 x 50
//   16 "Loose1" (0, 500) and 17 "Loose2" (20, 500), each 10 x 10
//   18 frame "Grid"   (0, 700) 300 x 200, a 2 x 2 grid without gaps or
//                     padding: 19 and 20, each 50 x 50
//   21 section "S"    (2000, 0) 100 x 100
// The next new id is 22.
doc::Document layout_document() {
  doc::Document d("Layout");
  auto add = [&](NodeId parent, NodeType type, std::string_view name, double x, double y, double w, double h) {
    return doc::insert_new_node(d, parent, NodeKind::of_type(type), name, x, y, w, h).value_or(0);
  };
  const NodeId row = add(1, NodeType::Frame, "Row", 0, 0, 400, 100);
  add(row, NodeType::Rectangle, "A", 250, 20, 100, 50);
  add(row, NodeType::Rectangle, "B", 0, 20, 100, 50);
  add(row, NodeType::Rectangle, "C", 120, 20, 100, 50);
  const NodeId col = add(1, NodeType::Frame, "Col", 500, 0, 100, 400);
  add(col, NodeType::Rectangle, "D", 20, 0, 50, 100);
  add(col, NodeType::Rectangle, "E", 20, 120, 50, 100);
  add(col, NodeType::Rectangle, "F", 20, 260, 50, 100);
  const NodeId square = add(1, NodeType::Frame, "Square", 700, 0, 100, 100);
  add(square, NodeType::Rectangle, "G", 0, 0, 50, 50);
  add(square, NodeType::Rectangle, "H", 50, 50, 50, 50);
  const NodeId one = add(1, NodeType::Frame, "One", 900, 0, 100, 100);
  add(one, NodeType::Rectangle, "I", 10, 10, 20, 20);
  add(1, NodeType::Frame, "Empty", 1100, 0, 50, 50);
  add(1, NodeType::Rectangle, "Loose1", 0, 500, 10, 10);
  add(1, NodeType::Rectangle, "Loose2", 20, 500, 10, 10);
  const NodeId grid = add(1, NodeType::Frame, "Grid", 0, 700, 300, 200);
  doc::AutoLayout layout;
  layout.mode = doc::LayoutMode::Grid;
  layout.gap = 0;
  layout.cross_gap = 0;
  layout.padding = {0, 0, 0, 0};
  d.get_node_mut(grid)->layout = layout;
  add(grid, NodeType::Rectangle, "J", 0, 0, 50, 50);
  add(grid, NodeType::Rectangle, "K", 150, 0, 50, 50);
  add(1, NodeType::Section, "S", 2000, 0, 100, 100);
  d.changed.clear();
  return d;
}

TEST(AutoLayoutCommands, Table) {
  const auto cases = testing::load_command_cases("engine/auto_layout.cases");
  ASSERT_GT(cases.size(), 25u);
  for (const auto& c : cases) testing::run_command_case(c, testing::engine_with(layout_document()));
}

base::json::Value ids_of(NodeId id) {
  return base::json::Value(base::json::Object{{"ids", base::json::Value(base::json::Array{base::json::Value(id)})}});
}

// The direction comes from the shape of the children's union alone: two
// 300 x 40 rows one above the other make a union wider than tall, so the
// layout is a row (and their overlap along it gives gap 0).
TEST(AutoLayoutCommands, TwoWideRowsStackedMakeARow) {
  for (std::string_view command : {"layout.add", "layout.suggest"}) {
    doc::Document d("Rows");
    auto add = [&](NodeId parent, std::string_view name, double x, double y, double w, double h) {
      const NodeType type = parent == 1 ? NodeType::Frame : NodeType::Rectangle;
      return doc::insert_new_node(d, parent, NodeKind::of_type(type), name, x, y, w, h).value_or(0);
    };
    const NodeId frame = add(1, "Rows", 0, 0, 300, 90);
    const NodeId top = add(frame, "Top", 0, 0, 300, 40);
    const NodeId bottom = add(frame, "Bottom", 0, 50, 300, 40);
    d.changed.clear();
    Engine e = testing::engine_with(std::move(d));
    ASSERT_TRUE(execute_command(e, command, ids_of(frame))) << command;
    const doc::Node& laid_out = *e.active_tab()->document->node(frame);
    ASSERT_TRUE(laid_out.layout) << command;
    EXPECT_EQ(laid_out.layout->mode, doc::LayoutMode::Horizontal) << command;
    EXPECT_EQ(laid_out.layout->gap, 0) << command;
    EXPECT_EQ(laid_out.children, (std::vector<NodeId>{top, bottom})) << command;
    EXPECT_EQ(laid_out.child_layout->sizing_h, doc::Sizing::Hug) << command;
    EXPECT_EQ(laid_out.child_layout->sizing_v, doc::Sizing::Hug) << command;
  }
}

// A frame that filled its parent's stack hugs once it gets a layout of its
// own, and so does the new frame that wraps a layer that filled it.
TEST(AutoLayoutCommands, ALayerThatFilledItsStackHugsOnceLaidOut) {
  doc::Document d("Form");
  auto add = [&](NodeId parent, NodeType type, std::string_view name, double x, double y, double w, double h) {
    return doc::insert_new_node(d, parent, NodeKind::of_type(type), name, x, y, w, h).value_or(0);
  };
  const NodeId stack = add(1, NodeType::Frame, "Stack", 0, 0, 390, 400);
  doc::AutoLayout column;
  column.mode = doc::LayoutMode::Vertical;
  column.gap = 16;
  column.padding = {24, 24, 24, 24};
  d.get_node_mut(stack)->layout = column;
  const NodeId field = add(stack, NodeType::Rectangle, "Field", 24, 24, 342, 48);
  const NodeId card = add(stack, NodeType::Frame, "Card", 24, 88, 342, 100);
  add(card, NodeType::Rectangle, "Label", 10, 10, 80, 20);
  for (NodeId id : {field, card}) d.get_node_mut(id)->child_layout.mut().sizing_h = doc::Sizing::Fill;
  d.changed.clear();
  Engine e = testing::engine_with(std::move(d));

  ASSERT_TRUE(execute_command(e, "layout.add", ids_of(card)));
  const doc::Node* laid_out = e.active_tab()->document->node(card);
  ASSERT_TRUE(laid_out && laid_out->layout);
  EXPECT_EQ(laid_out->child_layout->sizing_h, doc::Sizing::Hug);
  EXPECT_EQ(laid_out->child_layout->sizing_v, doc::Sizing::Hug);

  ASSERT_TRUE(execute_command(e, "layout.add", ids_of(field)));
  const doc::Document& now = *e.active_tab()->document;
  const doc::Node* field_node = now.node(field);
  ASSERT_TRUE(field_node && field_node->parent);
  const doc::Node* wrapper = now.node(*field_node->parent);
  ASSERT_TRUE(wrapper && wrapper->layout);
  EXPECT_EQ(wrapper->parent, std::optional<NodeId>(stack));
  EXPECT_EQ(wrapper->child_layout->sizing_h, doc::Sizing::Hug);
  EXPECT_EQ(wrapper->child_layout->sizing_v, doc::Sizing::Hug);
}

}  // namespace
}  // namespace sketvane::engine
