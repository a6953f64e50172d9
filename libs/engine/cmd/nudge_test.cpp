#include <gtest/gtest.h>

#include <string_view>

#include "doc/tree/tree.hpp"
#include "engine/cmd/structure_test_fixture.hpp"
#include "engine/core/command_table_test_support.hpp"
#include "engine/core/engine.hpp"

namespace sketvane::engine {
namespace {

using doc::NodeKind;
using doc::NodeType;

doc::AutoLayout stack(doc::LayoutMode mode) {
  doc::AutoLayout l;
  l.mode = mode;
  l.gap = 0;
  l.cross_gap = 0;
  l.padding = {0, 0, 0, 0};
  return l;
}

// Positions agree with the layouts, so the layout pass moves nothing by
// itself. Page 1 (id 1):
//   2  frame "Outer" (0, 0) 200 x 50, horizontal:
//     3  frame "P" (0, 0) 150 x 50, horizontal: 4 "A", 5 "B", 6 "C" at x 0,
//        50, 100, then 22 "Hidden" (hidden, at 0, 0)
//     7  frame "N" (150, 0) 50 x 100, vertical: 8 "D" (0, 0), 24 "D2" (0, 50)
//   9  frame "W" (0, 200) 100 x 100, horizontal and wrapping: 10 "E" (0, 0),
//      11 "F" (50, 0), 12 "G" (0, 50), 13 "H" (50, 50), then 23 "Abs"
//      (absolute, at 10, 10)
//   14 frame "Grid" (0, 400) 150 x 100, 3 columns, 2 rows: 15 "I", 16 "J",
//      17 "K" in row 0, 18 "L" in row 1
//   19 "Free" (500, 500) 20 x 20
//   20 group "Turned" at (600, 0), turned a quarter: 21 "Inside" at (0, 0)
// Every leaf is 50 x 50 unless said otherwise.
doc::Document nudge_document() {
  doc::Document d("Nudge");
  auto add = [&](NodeId parent, NodeType type, std::string_view name, double x, double y, double w = 50,
                 double h = 50) {
    return doc::insert_new_node(d, parent, NodeKind::of_type(type), name, x, y, w, h).value_or(0);
  };
  const NodeId outer = add(1, NodeType::Frame, "Outer", 0, 0, 200, 50);
  const NodeId p = add(outer, NodeType::Frame, "P", 0, 0, 150, 50);
  add(p, NodeType::Rectangle, "A", 0, 0);
  add(p, NodeType::Rectangle, "B", 50, 0);
  add(p, NodeType::Rectangle, "C", 100, 0);
  const NodeId n = add(outer, NodeType::Frame, "N", 150, 0, 50, 100);
  add(n, NodeType::Rectangle, "D", 0, 0);
  const NodeId w = add(1, NodeType::Frame, "W", 0, 200, 100, 100);
  add(w, NodeType::Rectangle, "E", 0, 0);
  add(w, NodeType::Rectangle, "F", 50, 0);
  add(w, NodeType::Rectangle, "G", 0, 50);
  add(w, NodeType::Rectangle, "H", 50, 50);
  const NodeId grid = add(1, NodeType::Frame, "Grid", 0, 400, 150, 100);
  add(grid, NodeType::Rectangle, "I", 0, 0);
  add(grid, NodeType::Rectangle, "J", 50, 0);
  add(grid, NodeType::Rectangle, "K", 100, 0);
  add(grid, NodeType::Rectangle, "L", 0, 50);
  add(1, NodeType::Rectangle, "Free", 500, 500, 20, 20);
  const NodeId turned = add(1, NodeType::Group, "Turned", 600, 0, 10, 10);
  d.get_node_mut(turned)->transform = geom::Transform{0, 1, -1, 0, 600, 0};
  add(turned, NodeType::Rectangle, "Inside", 0, 0, 10, 10);
  const NodeId hidden = add(p, NodeType::Rectangle, "Hidden", 0, 0);
  d.get_node_mut(hidden)->visible = false;
  const NodeId abs = add(w, NodeType::Rectangle, "Abs", 10, 10, 10, 10);
  d.get_node_mut(abs)->child_layout.mut().absolute = true;
  add(n, NodeType::Rectangle, "D2", 0, 50);

  for (NodeId id : {outer, p}) d.get_node_mut(id)->layout = stack(doc::LayoutMode::Horizontal);
  d.get_node_mut(n)->layout = stack(doc::LayoutMode::Vertical);
  doc::AutoLayout wrap = stack(doc::LayoutMode::Horizontal);
  wrap.wrap = true;
  d.get_node_mut(w)->layout = wrap;
  doc::AutoLayout cells = stack(doc::LayoutMode::Grid);
  cells.grid_columns = 3;
  d.get_node_mut(grid)->layout = cells;
  d.changed.clear();
  return d;
}

TEST(NudgeCommands, Table) {
  const auto cases = testing::load_command_cases("engine/nudge.cases");
  ASSERT_GT(cases.size(), 25u);
  for (const auto& c : cases) testing::run_command_case(c, testing::engine_with(nudge_document()));
}

}  // namespace
}  // namespace sketvane::engine
