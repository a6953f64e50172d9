#pragma once

// A small document for the tests of the property setter's frame and of its
// geometry and stroke properties.
//
// Page 1 (id 1):
//   2  frame "Frame"       at (0, 0), 300 x 200, holding
//     3  group "Group"     at (10, 20), 50 x 50, holding (the first commit
//                          fits it to its content: (15, 25), 20 x 10)
//       4  rectangle "In"  at (5, 5), 20 x 10
//   5  rectangle "Box"     at (0, 0), 100 x 50, stroke weight 1
//   6  rectangle "Prop"    at (0, 0), 100 x 50, proportions constrained
//   7  text "Label"        100 x 20, auto-resize widthAndHeight
//   8  vector "Pen"        a triangle (0, 0) (40, 0) (20, 30) at (100, 100)
//   9  component "Comp"    holding
//     10 rectangle "Part"
//   11 instance "Inst"     of 9 (source 9), holding
//     12 rectangle "Part"  (source 10)
//   13 section "Zone"      at (400, 0), 200 x 200, holding
//     14 rectangle "Kept"  at (10, 10), 20 x 20
//   15 group "Flat"        width 0, holding
//     16 rectangle "Thin"  at (0, 0), 10 x 10
// The selection is empty.

#include <gtest/gtest.h>

#include <array>

#include "doc/tree/tree.hpp"
#include "engine/cmd/structure_test_fixture.hpp"
#include "engine/core/engine.hpp"

namespace sketvane::engine::testing {

inline doc::Document node_props_document() {
  using doc::NodeKind;
  using doc::NodeType;
  doc::Document d("Node props");
  auto add = [&](NodeId parent, NodeKind kind, std::string_view name, double x, double y, double w,
                 double h) -> doc::Node& {
    auto id = doc::insert_new_node(d, parent, std::move(kind), name, x, y, w, h);
    EXPECT_TRUE(id.has_value());
    doc::Node* n = d.get_node_mut(id.value_or(0));
    n->fills = {};
    n->strokes = {};
    return *n;
  };
  auto of = [](NodeType t) { return NodeKind::of_type(t); };
  add(1, of(NodeType::Frame), "Frame", 0, 0, 300, 200);
  add(2, of(NodeType::Group), "Group", 10, 20, 50, 50);
  add(3, of(NodeType::Rectangle), "In", 5, 5, 20, 10);
  add(1, of(NodeType::Rectangle), "Box", 0, 0, 100, 50);
  add(1, of(NodeType::Rectangle), "Prop", 0, 0, 100, 50).constrain_proportions = true;
  NodeKind::Text text;
  text.characters = "Hi";
  text.auto_resize = doc::TextAutoResize::WidthAndHeight;
  add(1, NodeKind{std::move(text)}, "Label", 0, 0, 100, 20);
  const std::array<geom::Point, 3> triangle{{{0, 0}, {40, 0}, {20, 30}}};
  add(1, NodeKind{NodeKind::Vector{doc::VectorNetwork::from_points(triangle, true)}}, "Pen", 100, 100, 40, 30);
  add(1, of(NodeType::Component), "Comp", 0, 300, 50, 50);
  add(9, of(NodeType::Rectangle), "Part", 0, 0, 10, 10);
  add(1, instance_of(9), "Inst", 100, 300, 50, 50).cold_mut().source = 9;
  add(11, of(NodeType::Rectangle), "Part", 0, 0, 10, 10).cold_mut().source = 10;
  add(1, of(NodeType::Section), "Zone", 400, 0, 200, 200);
  add(13, of(NodeType::Rectangle), "Kept", 10, 10, 20, 20);
  add(1, of(NodeType::Group), "Flat", 0, 500, 0, 10);
  add(15, of(NodeType::Rectangle), "Thin", 0, 0, 10, 10);
  d.changed.clear();
  return d;
}

inline Engine node_props_engine() { return engine_with(node_props_document()); }

}  // namespace sketvane::engine::testing
