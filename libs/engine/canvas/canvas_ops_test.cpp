#include "engine/canvas/canvas_ops.hpp"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "base/json/reader.hpp"
#include "base/json/writer.hpp"
#include "doc/tree/document_test_fixture.hpp"
#include "engine/core/engine.hpp"

namespace sketvane::engine {
namespace {
using doc::NodeType;

TEST(CanvasOps, BoxBoundsFollowAncestorsButNotThePage) {
  doc::testing::TestDoc t;
  t.edit(t.page).transform.e = 1000;  // a page's own transform is not applied
  const NodeId frame = t.add(NodeType::Frame, t.page, 100, 50, 200, 200);
  const NodeId rect = t.add(NodeType::Rectangle, frame, 10, 20, 30, 40);
  EXPECT_EQ(node_box_bounds(t.doc, geom::Transform{}, rect), (geom::Bounds{110, 70, 140, 110}));
  const geom::Transform zoom{2, 0, 0, 2, 0, 0};
  EXPECT_EQ(node_box_bounds(t.doc, zoom, rect), (geom::Bounds{220, 140, 280, 220}));
  EXPECT_EQ(node_box_bounds(t.doc, zoom, 999), std::nullopt);
  t.edit(rect).width = std::numeric_limits<double>::infinity();
  EXPECT_TRUE(node_box_bounds(t.doc, geom::Transform{}, rect).has_value());
  EXPECT_EQ(node_box_snap_bounds(t.doc, geom::Transform{}, rect), std::nullopt);
}

TEST(CanvasOps, SideMarkerSegment) {
  doc::testing::TestDoc t;
  const NodeId a = t.add(NodeType::Rectangle, t.page, 10, 20, 30, 40);
  const NodeId b = t.add(NodeType::Rectangle, t.page, 50, 0, 10, 10);
  Engine engine = Engine::from_document(t.doc);
  using Seg = std::pair<geom::Point, geom::Point>;
  const NodeId both[] = {a, b, 999};
  const NodeId none[] = {999};
  EXPECT_EQ(side_marker_segment(engine, both, true, 100), (Seg{{-14, 0}, {-14, 60}}));
  EXPECT_EQ(side_marker_segment(engine, both, false, 2), (Seg{{10, -3}, {60, -3}}));
  EXPECT_EQ(side_marker_segment(engine, both, false, std::numeric_limits<double>::quiet_NaN()),
            (Seg{{10, -3}, {60, -3}}));
  EXPECT_EQ(side_marker_segment(engine, both, true, 20), (Seg{{0, 0}, {0, 60}}));
  EXPECT_EQ(side_marker_segment(engine, none, true, 20), std::nullopt);
  EXPECT_EQ(side_marker_segment(Engine{}, both, true, 20), std::nullopt);
}

TEST(CanvasOps, PointerAndPathHelpers) {
  const DragStart g{{0, 0}, 2};
  EXPECT_FALSE(drag_started(g, geom::Transform{}, 0.9, 0));
  EXPECT_TRUE(drag_started(g, geom::Transform{}, 1, 0));
  EXPECT_TRUE(drag_started({{0, 0}, 1}, geom::Transform{2, 0, 0, 2, 0, 0}, 1, 0));

  const geom::Point v = transform_vector(geom::Transform{2, 0, 0, 3, 100, 100}, 1, 1);
  EXPECT_EQ(v, (geom::Point{2, 3}));

  geom::BezierPath path;
  path.line_to({9, 9});  // before any move: dropped
  path.move_to({0, 0});
  path.line_to({1, 0});
  path.curve_to({1, 1}, {2, 2}, {3, 3});
  path.close_path();
  path.move_to({5, 5});
  const auto lines = collect_polylines(path.elements);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], (std::vector<geom::Point>{{0, 0}, {1, 0}}));
  EXPECT_EQ(lines[1], (std::vector<geom::Point>{{5, 5}}));

  const auto args = base::json::parse(R"({"axis":"x"})").value();
  EXPECT_EQ(base::json::to_string(guide_args_with_frame(args, 7, 1)), R"({"axis":"x","frame":7})");
  EXPECT_EQ(base::json::to_string(guide_args_with_frame(args, 1, 1)), R"({"axis":"x"})");
}

TEST(CanvasOps, EndVertexDirection) {
  // 0 -- 1 -- 2, with a handle at the end of segment 1 at vertex 2.
  doc::VectorNetwork net;
  net.vertices.resize(3);
  net.vertices[1].x = 10;
  net.vertices[2].x = 10;
  net.vertices[2].y = 10;
  net.segments.resize(2);
  net.segments[0].b = 1;
  net.segments[1].a = 1;
  net.segments[1].b = 2;
  net.segments[1].tb = {0, -4};
  const geom::Point fallback{0, 1};
  EXPECT_EQ(end_vertex_direction(net, 0, 5, fallback), (geom::Point{-5, 0}));  // away from vertex 1
  EXPECT_EQ(end_vertex_direction(net, 2, 2, fallback), (geom::Point{0, 2}));   // away from the handle
  EXPECT_EQ(end_vertex_direction(net, 1, 3, fallback), (geom::Point{0, 3}));   // inner vertex
  EXPECT_EQ(end_vertex_direction(net, 7, 3, fallback), (geom::Point{0, 3}));   // no segment

  EXPECT_FALSE(vertex_has_handle(net, 0));
  EXPECT_TRUE(vertex_has_handle(net, 2));
  EXPECT_FALSE(vertex_has_handle(net, 1));  // segment 1's handle at 1 is zero
  net.segments[0].tb = {std::numeric_limits<double>::quiet_NaN(), 0};
  EXPECT_TRUE(vertex_has_handle(net, 1));
}

}  // namespace
}  // namespace sketvane::engine
