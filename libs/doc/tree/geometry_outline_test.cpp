/*
 * Checks the outline built for each kind of layer, either against an exact path or by probing it
 * with winding numbers and bounding boxes. The nodes are made on their own without a document, as
 * outlines depend only on the node. The vector cases also pin down where the fill path and the
 * stroke path must agree and where they must part.
 */
#include "doc/tree/geometry_outline.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "geom/segment.hpp"

namespace sketvane::doc {
namespace {

using geom::BezierPath;

Node make(NodeType type, double w, double h) { return Node::make(1, NodeKind::of_type(type), "n", w, h); }

std::size_t count_curves(const BezierPath& p) {
  // Counts elements by their position in the path element variant, so reordering its alternatives
  // would change what is counted here.
  return static_cast<std::size_t>(std::count_if(p.elements.begin(), p.elements.end(),
                                                [](const geom::PathEl& e) { return e.index() == 3; }));
}

TEST(ShapePath, BoxesAndLines) {
  BezierPath box;
  box.move_to({0, 0});
  box.line_to({100, 0});
  box.line_to({100, 50});
  box.line_to({0, 50});
  box.close_path();
  EXPECT_EQ(shape_path(make(NodeType::Rectangle, 100, 50)), box);
  Node text = make(NodeType::Text, 100, 50);
  // Radii set on a text layer must have no effect, so the plain box is still expected.
  text.cold_mut().corners.radii = {10, 10, 10, 10};
  EXPECT_EQ(shape_path(text), box);
  Node rounded = make(NodeType::Frame, 100, 50);
  rounded.cold_mut().corners.radii = {10, 10, 10, 10};
  EXPECT_NE(shape_path(rounded), box);

  BezierPath line;
  line.move_to({0, 0});
  line.line_to({80, 0});
  // The height of 33 must not show up: a line runs along its local x axis only.
  EXPECT_EQ(shape_path(make(NodeType::Line, 80, 33)), line);
  for (NodeType t : {NodeType::Page, NodeType::Group, NodeType::BooleanOp}) EXPECT_EQ(shape_path(make(t, 5, 5)), std::nullopt);
}

TEST(ShapePath, PolygonsAndStars) {
  struct Case {
    std::uint32_t count;
    std::size_t vertices;
  };
  // Counts outside the range are clamped rather than refused, so 0 gives 3 vertices and 500 gives
  // 120.
  for (const Case& c : {Case{0, 3}, Case{3, 3}, Case{4, 4}, Case{500, 120}}) {
    EXPECT_EQ(polygon_points(100, 100, c.count).size(), c.vertices) << c.count;
  }
  const auto square = polygon_points(100, 100, 4);
  const geom::Point want[] = {{50, 0}, {100, 50}, {50, 100}, {0, 50}};
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_NEAR(square[i].x, want[i].x, 1e-9);
    EXPECT_NEAR(square[i].y, want[i].y, 1e-9);
  }
  Node poly = Node::make(1, NodeKind{NodeKind::Polygon{4}}, "p", 100, 100);
  const auto sharp = shape_path(poly);
  ASSERT_TRUE(sharp);
  EXPECT_EQ(count_curves(*sharp), 0u);
  // Only the first radius rounds a polygon, so changing the other three must leave the path equal
  // to the sharp one.
  poly.cold_mut().corners.radii = {0, 30, 30, 30};
  EXPECT_EQ(shape_path(poly), sharp);
  poly.cold_mut().corners.radii = {10, 0, 0, 0};
  const auto rounded = shape_path(poly);
  ASSERT_TRUE(rounded);
  EXPECT_NE(rounded, sharp);
  // Rounding cuts off the vertex at (100, 50), so the path no longer reaches the right edge.
  EXPECT_LT(geom::path_bounding_box(*rounded)->x1, 100);

  Node star = Node::make(1, NodeKind{NodeKind::Star{5, 0.5}}, "s", 100, 100);
  const auto star_path = shape_path(star);
  ASSERT_TRUE(star_path);
  EXPECT_NE(geom::winding_number(*star_path, {50, 50}), 0);
  EXPECT_EQ(geom::winding_number(*star_path, {2, 2}), 0);
}

TEST(ShapePath, EllipseUsesItsArc) {
  const auto whole = shape_path(make(NodeType::Ellipse, 100, 100));
  ASSERT_TRUE(whole);
  EXPECT_NE(geom::winding_number(*whole, {50, 50}), 0);
  Node ring = make(NodeType::Ellipse, 100, 100);
  ring.as<NodeKind::Ellipse>()->inner = 0.5;
  const auto ring_path = shape_path(ring);
  ASSERT_TRUE(ring_path);
  // An inner ratio of 0.5 leaves a hole of radius 25. The centre falls in it, while (10, 50) is 40
  // from the centre and so lies on the ring.
  EXPECT_EQ(geom::winding_number(*ring_path, {50, 50}), 0);
  EXPECT_NE(geom::winding_number(*ring_path, {10, 50}), 0);
}

TEST(ShapePath, VectorsUseTheirNetwork) {
  // An open chain (0,0)-(10,0)-(10,10) plus a closed triangle elsewhere.
  VectorNetwork open = VectorNetwork::from_points(std::vector<geom::Point>{{0, 0}, {10, 0}, {10, 10}}, false);
  Node chain = Node::make(1, NodeKind{NodeKind::Vector{open}}, "v", 10, 10);
  const auto outline = shape_path(chain);
  ASSERT_TRUE(outline);
  // An open chain has no fill, so both functions must give the same stroke path.
  EXPECT_EQ(outline, node_path(chain));
  EXPECT_FALSE(outline->empty());

  VectorNetwork closed = VectorNetwork::from_points(std::vector<geom::Point>{{0, 0}, {10, 0}, {10, 10}}, true);
  Node filled = Node::make(1, NodeKind{NodeKind::Vector{closed}}, "v", 10, 10);
  const auto fill = shape_path(filled);
  ASSERT_TRUE(fill);
  EXPECT_NE(geom::winding_number(*fill, {8, 2}), 0);
  // With a region and an open tail, only the stroke path keeps the tail.
  auto& net = filled.as<NodeKind::Vector>()->network;
  // This vertex gets index 3, after the triangle's three, and the tail joins it to vertex 2 at
  // (10, 10).
  Vertex far;
  far.x = far.y = 30;
  net.vertices.push_back(far);
  Segment tail;
  tail.a = 2;
  tail.b = 3;
  net.segments.push_back(tail);
  const auto with_tail = node_path(filled);
  ASSERT_TRUE(with_tail);
  EXPECT_GT(geom::path_bounding_box(*with_tail)->x1, 20);
  EXPECT_LT(geom::path_bounding_box(*shape_path(filled))->x1, 20);
}

}  // namespace
}  // namespace sketvane::doc
