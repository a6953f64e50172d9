#pragma once

// A small document for the fill, stroke, effect, layout-grid and export
// commands' tests.
//
// Page 1 (id 1):
//   2  frame "Frame"        no fills, no strokes
//   3  rectangle "Three"    fills red, green, blue (bottom first), bound
//                           fills/0/color = v0, fills/1/color = v1,
//                           fills/2/color = v2, fill style "S:f"
//   4  rectangle "Bare"     no fills, no strokes, no effects
//   5  rectangle "Rich"     fill: a gradient of three stops (red, green,
//                           blue) bound fills/0/stops/1/color = s1 and
//                           fills/0/stops/2/color = s2; stroke black; effects
//                           drop shadow, layer blur with effects/1/radius = r;
//                           grids grid 5x10, columns 12x80 with grid style
//                           "S:g"; exports 1x png, 2x @2x png
//   6  component "Comp"     no fills
//   7  ellipse "Half"       exports 0.5x png
//   8  rectangle "Wide"     exports 512w png
// The selection is empty.

#include <gtest/gtest.h>

#include "doc/tree/tree.hpp"
#include "engine/cmd/structure_test_fixture.hpp"
#include "engine/core/engine.hpp"

namespace sketvane::engine::testing {

inline doc::Paint solid_paint(float r, float g, float b) { return doc::Paint{.kind = doc::SolidPaint{{r, g, b, 1}}}; }

inline doc::Document list_document() {
  using doc::NodeKind;
  using doc::NodeType;
  doc::Document d("Lists");
  auto add = [&](NodeType type, std::string_view name) {
    auto id = doc::insert_new_node(d, 1, NodeKind::of_type(type), name, 0, 0, 10, 10);
    EXPECT_TRUE(id.has_value());
    doc::Node* n = d.get_node_mut(id.value_or(0));
    n->fills = {};
    n->strokes = {};
    n->cold_mut().effects = {};
    return n;
  };
  add(NodeType::Frame, "Frame");
  doc::Node* three = add(NodeType::Rectangle, "Three");
  three->fills = {solid_paint(1, 0, 0), solid_paint(0, 1, 0), solid_paint(0, 0, 1)};
  three->rare_mut().bound = {{"fills/0/color", "v0"}, {"fills/1/color", "v1"}, {"fills/2/color", "v2"}};
  three->rare_mut().styles.fill = "S:f";
  add(NodeType::Rectangle, "Bare");
  doc::Node* rich = add(NodeType::Rectangle, "Rich");
  doc::Gradient gradient;
  gradient.stops = {{0, {1, 0, 0, 1}}, {0.5f, {0, 1, 0, 1}}, {1, {0, 0, 1, 1}}};
  rich->fills = {doc::Paint{.kind = gradient}};
  rich->strokes = {solid_paint(0, 0, 0)};
  rich->cold_mut().effects = {doc::Effect{doc::DropShadow{}}, doc::Effect{doc::LayerBlur{}}};
  rich->rare_mut().bound = {
      {"fills/0/stops/1/color", "s1"}, {"fills/0/stops/2/color", "s2"}, {"effects/1/radius", "r"}};
  doc::LayoutGrid columns;
  columns.kind = doc::GridKind::Columns;
  columns.count = 12;
  columns.size = 80;
  rich->rare_mut().grids = {doc::LayoutGrid{}, columns};
  rich->rare_mut().styles.grid = "S:g";
  rich->rare_mut().exports = {doc::ExportSetting{}, doc::ExportSetting{.size = doc::ExportByScale{2}, .suffix = "@2x"}};
  add(NodeType::Component, "Comp");
  add(NodeType::Ellipse, "Half")->rare_mut().exports = {doc::ExportSetting{.size = doc::ExportByScale{0.5}}};
  add(NodeType::Rectangle, "Wide")->rare_mut().exports = {doc::ExportSetting{.size = doc::ExportByWidth{512}}};
  d.changed.clear();
  return d;
}

inline Engine list_engine() { return engine_with(list_document()); }

}  // namespace sketvane::engine::testing
