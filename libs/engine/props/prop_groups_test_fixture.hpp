#pragma once

// A small document for the tests of the auto layout, layout child, paint
// and kind-specific properties of "node.set".
//
// Page 1 (id 1):
//   2  frame "Frame"         100 x 100, no auto layout, no fills
//   3  rectangle "Rect"      10 x 10, fill red bound fills/0/color = v0,
//                            stroke black bound strokes/0/color = vs
//   4  group "Group"         holding
//     5  rectangle "InGroup"
//   6  polygon "Poly"        3 corners
//   7  star "Star"           5 points, ratio 0.38
//   8  ellipse "Oval"
//   9  boolean group "Bool"  union, holding
//     10 rectangle "OpA"
//     11 rectangle "OpB"     own operation exclude
//   12 component "Comp"      description "Old"
//   13 section "Zone"
//   14 instance "Inst"       of 12, props {"Label": "Hi"}
//   15 frame "Stack"         auto layout vertical, gap 5, fixed size, holding
//     16 rectangle "Child"   fill on both axes, max width 100, min height 50
//   17 frame "Grid"          grid auto layout 3 x 2 with three column tracks
//                            (fixed 100, fill 1, hug)
//   18 component set "Set"
//   19 text "Label"          characters "Hello"
// Styles: "S:1" paint "Brand" (blue), "S:2" effect "Shadow" (one drop
// shadow), "S:3" text "Body" (size 20), "S:4" paint "Live" (green, bound
// to a variable).
// The selection is empty.

#include <gtest/gtest.h>

#include "doc/tree/tree.hpp"
#include "doc/variables/style.hpp"
#include "engine/cmd/structure_test_fixture.hpp"
#include "engine/core/engine.hpp"

namespace sketvane::engine::testing {

inline doc::Paint colour(float r, float g, float b) { return doc::Paint{.kind = doc::SolidPaint{{r, g, b, 1}}}; }

inline doc::Document prop_groups_document() {
  using doc::NodeKind;
  using doc::NodeType;
  doc::Document d("Props");
  auto add = [&](NodeId parent, NodeKind kind, std::string_view name) -> doc::Node& {
    auto id = doc::insert_new_node(d, parent, std::move(kind), name, 0, 0, 10, 10);
    EXPECT_TRUE(id.has_value());
    doc::Node* n = d.get_node_mut(id.value_or(0));
    n->fills = {};
    n->strokes = {};
    return *n;
  };
  auto of = [](NodeType t) { return NodeKind::of_type(t); };
  doc::Node& frame = add(1, of(NodeType::Frame), "Frame");
  frame.width = frame.height = 100;
  doc::Node& rect = add(1, of(NodeType::Rectangle), "Rect");
  rect.fills = {colour(1, 0, 0)};
  rect.strokes = {colour(0, 0, 0)};
  rect.rare_mut().bound = {{"fills/0/color", "v0"}, {"strokes/0/color", "vs"}};
  add(1, of(NodeType::Group), "Group");
  add(4, of(NodeType::Rectangle), "InGroup");
  add(1, NodeKind{NodeKind::Polygon{.count = 3}}, "Poly");
  add(1, NodeKind{NodeKind::Star{.count = 5, .inner_ratio = 0.38}}, "Star");
  add(1, of(NodeType::Ellipse), "Oval");
  add(1, of(NodeType::BooleanOp), "Bool");
  add(9, of(NodeType::Rectangle), "OpA");
  add(9, of(NodeType::Rectangle), "OpB").bool_op = doc::BoolOp::Exclude;
  add(1, NodeKind{NodeKind::Component{.description = "Old"}}, "Comp");
  add(1, of(NodeType::Section), "Zone");
  NodeKind::Instance instance;
  instance.component = 12;
  instance.props = {{"Label", base::json::Value("Hi")}};
  add(1, NodeKind{std::move(instance)}, "Inst");
  doc::Node& stack = add(1, of(NodeType::Frame), "Stack");
  stack.layout = doc::AutoLayout{.mode = doc::LayoutMode::Vertical, .gap = 5};
  doc::Node& child = add(15, of(NodeType::Rectangle), "Child");
  child.child_layout =
      doc::ChildLayout{.sizing_h = doc::Sizing::Fill, .sizing_v = doc::Sizing::Fill, .max_w = 100, .min_h = 50};
  doc::Node& grid = add(1, of(NodeType::Frame), "Grid");
  grid.layout = doc::AutoLayout{.grid_columns = 3,
                                .column_tracks = {{doc::Sizing::Fixed, 100}, {doc::Sizing::Fill, 1}, {doc::Sizing::Hug, 0}},
                                .mode = doc::LayoutMode::Grid};
  add(1, of(NodeType::ComponentSet), "Set");
  doc::NodeKind::Text text;
  text.characters = "Hello";
  add(1, NodeKind{std::move(text)}, "Label");

  doc::TextStyle body;
  body.font_size = 20;
  d.styles = {
      doc::Style{.id = "S:1", .name = "Brand", .kind = {doc::StyleKind::Paint{{colour(0, 0, 1)}}}},
      doc::Style{.id = "S:2", .name = "Shadow", .kind = {doc::StyleKind::Effect{{doc::Effect{doc::DropShadow{}}}}}},
      doc::Style{.id = "S:3", .name = "Body", .kind = {doc::StyleKind::Text{body}}},
      doc::Style{.id = "S:4",
                 .name = "Live",
                 .kind = {doc::StyleKind::Paint{{colour(0, 1, 0)}}},
                 .bound = {{"paints/0/color", "v1"}}},
  };
  d.changed.clear();
  return d;
}

inline Engine prop_groups_engine() { return engine_with(prop_groups_document()); }

}  // namespace sketvane::engine::testing
