#pragma once

// The vector edit tests' document: the structure fixture
// (engine/cmd/structure_test_fixture.hpp, ids 1 to 12) and on page 1:
//   13 star "Star"        (600, 0) 100 x 100, 5 points, inner ratio 0.4
//   14 text "Label"       (800, 0) 50 x 20
//   15 line "Line"        (900, 0) 100 x 0
//   16 boolean union "U"  (1000, 0) 30 x 30 of
//     17 rectangle "A"    (0, 0) 20 x 20
//     18 rectangle "B"    (10, 10) 20 x 20
//   19 vector "Path"      (0, 200) 100 x 100: the square (0, 0) (100, 0)
//                         (100, 100) (0, 100), closed with one region;
//                         segment 0 has the handles (30, 0) and (-30, 0)
//   20 frame "Turned"     turned a quarter (x' = 100 - y, y' = 400 + x),
//     21 vector "Inner"   (0, 0) 10 x 10, the square (0, 0)..(10, 10)
// The next new id is 22. The view is the structure fixture's (zoom 1).

#include <string>
#include <string_view>
#include <vector>

#include "base/json/reader.hpp"
#include "base/json/writer.hpp"
#include "doc/tree/tree.hpp"
#include "engine/cmd/structure_test_fixture.hpp"
#include "engine/core/dispatch.hpp"
#include "engine/core/engine.hpp"

namespace sketvane::engine::testing {

inline doc::VectorNetwork square_network(double side) {
  const std::vector<geom::Point> points{{0, 0}, {side, 0}, {side, side}, {0, side}};
  return doc::VectorNetwork::from_points(points, true);
}

inline doc::Document vector_edit_document() {
  using doc::NodeKind;
  using doc::NodeType;
  doc::Document d = structure_document();
  auto add = [&](NodeId parent, NodeKind kind, std::string_view name, double x, double y, double w, double h) {
    auto id = doc::insert_new_node(d, parent, std::move(kind), name, x, y, w, h);
    EXPECT_TRUE(id.has_value());
    return id.value_or(0);
  };
  add(1, NodeKind{NodeKind::Star{5, 0.4}}, "Star", 600, 0, 100, 100);
  add(1, NodeKind::of_type(NodeType::Text), "Label", 800, 0, 50, 20);
  add(1, NodeKind::of_type(NodeType::Line), "Line", 900, 0, 100, 0);
  const NodeId u = add(1, NodeKind::of_type(NodeType::BooleanOp), "U", 1000, 0, 30, 30);
  add(u, NodeKind::of_type(NodeType::Rectangle), "A", 0, 0, 20, 20);
  add(u, NodeKind::of_type(NodeType::Rectangle), "B", 10, 10, 20, 20);
  doc::VectorNetwork path = square_network(100);
  path.segments[0].ta = {30, 0};
  path.segments[0].tb = {-30, 0};
  add(1, NodeKind{NodeKind::Vector{std::move(path)}}, "Path", 0, 200, 100, 100);
  const NodeId turned = add(1, NodeKind::of_type(NodeType::Frame), "Turned", 0, 0, 100, 100);
  d.get_node_mut(turned)->transform = geom::Transform{0, 1, -1, 0, 100, 400};
  add(turned, NodeKind{NodeKind::Vector{square_network(10)}}, "Inner", 0, 0, 10, 10);
  d.changed.clear();
  return d;
}

inline Engine vector_edit_engine() { return engine_with(vector_edit_document()); }

// The command's answer as compact JSON, or its error text.
inline std::string vector_answer(Engine& engine, std::string_view id, std::string_view args = "{}") {
  auto parsed = base::json::parse(args);
  EXPECT_TRUE(parsed.has_value()) << args;
  auto r = execute_command(engine, id, parsed ? *parsed : base::json::Value());
  return r ? base::json::to_string(*r) : r.error().to_string();
}

}  // namespace sketvane::engine::testing
