#include "engine/vectoredit/point_edits.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "base/json/writer.hpp"
#include "doc/tree/geometry.hpp"
#include "doc/tree/tree.hpp"
#include "engine/cmd/structure_test_fixture.hpp"
#include "engine/core/dispatch.hpp"
#include "engine/vectoredit/network_ops_p.hpp"

namespace sketvane::engine::vectoredit {
namespace {

using base::json::Array;
using base::json::Object;
using base::json::Value;
using doc::VectorNetwork;

VectorNetwork polyline(std::vector<geom::Point> points, bool closed = false) {
  return VectorNetwork::from_points(points, closed);
}

doc::Segment segment(std::uint64_t a, std::uint64_t b) {
  doc::Segment s;
  s.a = a;
  s.b = b;
  return s;
}

doc::Vertex vertex(double x, double y) {
  doc::Vertex v;
  v.x = x;
  v.y = y;
  return v;
}

TEST(NetworkOps, TouchedVerticesTakeSegmentEnds) {
  VectorNetwork n = polyline({{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}, {6, 0}, {7, 0}});
  n.segments.push_back(segment(2, 7));
  const std::uint64_t added = n.segments.size() - 1;
  const std::vector<std::uint64_t> vertices{5, 2};
  const std::vector<std::uint64_t> segments{added, 999};
  EXPECT_EQ(collect_touched_vertices(n, vertices, segments), (std::vector<std::uint64_t>{2, 5, 7}));
}

TEST(NetworkOps, JoiningEndPoints) {
  // Two open ends of two separate paths: one segment, no region.
  VectorNetwork two = polyline({{0, 0}, {10, 0}});
  two.vertices.push_back(vertex(20, 0));
  two.vertices.push_back(vertex(30, 0));
  two.segments.push_back(segment(2, 3));
  EXPECT_EQ(join_end_points(two, std::vector<std::uint64_t>{1, 2}, false), 1u);
  EXPECT_EQ(two.segments.size(), 3u);
  EXPECT_EQ(two.segments.back().a, 1u);
  EXPECT_EQ(two.segments.back().b, 2u);
  EXPECT_TRUE(two.regions.empty());

  // Both ends of one open path: closed, with a region over all its segments.
  VectorNetwork open = polyline({{0, 0}, {10, 0}, {10, 10}});
  EXPECT_EQ(join_end_points(open, std::vector<std::uint64_t>{0, 2}, false), 1u);
  ASSERT_EQ(open.regions.size(), 1u);
  EXPECT_EQ(open.regions[0].loops[0], (std::vector<std::uint64_t>{2, 1, 0}));

  // Two points under 0.5 apart merge into the lower index.
  VectorNetwork near = polyline({{0, 0}, {10, 0}});
  near.vertices.push_back(vertex(10.2, 0));
  near.vertices.push_back(vertex(20, 0));
  near.segments.push_back(segment(2, 3));
  EXPECT_EQ(join_end_points(near, std::vector<std::uint64_t>{1, 2}, false), 1u);
  EXPECT_EQ(near.vertices.size(), 3u);
  EXPECT_EQ(near.segments[1].a, 1u);
  EXPECT_EQ(near.segments[1].b, 2u);

  // A smooth join leaves each end along its own path's direction.
  VectorNetwork smooth = polyline({{0, 0}, {10, 0}});
  smooth.vertices.push_back(vertex(10, 30));
  smooth.vertices.push_back(vertex(0, 30));
  smooth.segments.push_back(segment(2, 3));
  EXPECT_EQ(join_end_points(smooth, std::vector<std::uint64_t>{1, 2}, true), 1u);
  const doc::Segment& s = smooth.segments.back();
  EXPECT_DOUBLE_EQ(s.ta.x, 10);  // outward from (0, 0) → (10, 0), a third of 30
  EXPECT_DOUBLE_EQ(s.ta.y, 0);
  EXPECT_DOUBLE_EQ(s.tb.x, 10);
  EXPECT_DOUBLE_EQ(s.tb.y, 0);
}

TEST(NetworkOps, RemovingSegmentsRenumbersLoops) {
  VectorNetwork square = polyline({{0, 0}, {10, 0}, {10, 10}, {0, 10}}, true);
  ASSERT_EQ(square.regions.size(), 1u);
  remove_segments(square, std::vector<std::uint64_t>{1, 1, 42});
  EXPECT_EQ(square.segments.size(), 3u);
  EXPECT_EQ(square.regions[0].loops[0], (std::vector<std::uint64_t>{0, 1, 2}));
  remove_segments(square, std::vector<std::uint64_t>{0, 1});
  EXPECT_TRUE(square.regions.empty());
}

TEST(NetworkOps, NonFiniteTransformChangesNothing) {
  VectorNetwork n = polyline({{0, 0}, {10, 0}});
  const VectorNetwork before = n;
  const double inf = std::numeric_limits<double>::infinity();
  transform_vertices(n, std::vector<std::uint64_t>{0, 1}, geom::Transform{inf, 0, 0, 1, 0, 0});
  EXPECT_EQ(n, before);
  transform_vertices(n, std::vector<std::uint64_t>{1, 7}, geom::Transform{1, 0, 0, 1, 5, 0});
  EXPECT_DOUBLE_EQ(n.vertices[1].x, 15);
  EXPECT_DOUBLE_EQ(n.vertices[0].x, 0);
}

// An engine whose tab edits a vector "V" at (100, 100): an open path
// (0, 0) → (20, 0) → (20, 10) with the given points selected.
struct EditedVector {
  Engine engine;
  NodeId id = 0;
};

EditedVector edited_vector(std::vector<std::uint64_t> selected) {
  doc::Document d = testing::structure_document();
  doc::NodeKind::Vector vector;
  vector.network = polyline({{0, 0}, {20, 0}, {20, 10}});
  const NodeId id = doc::insert_new_node(d, 1, doc::NodeKind{vector}, "V", 100, 100, 20, 10).value();
  d.changed.clear();
  EditedVector out{testing::engine_with(std::move(d)), id};
  VectorEditSession session{.vertices = std::move(selected), .id = id};
  out.engine.active_tab()->edit.vector_edit = session;
  out.engine.active_tab()->selection = {id};
  return out;
}

std::vector<geom::Point> page_points(const Engine& e, NodeId id) {
  const doc::Node* n = e.active_tab()->document->node(id);
  const geom::Transform w = doc::world_transform(*e.active_tab()->document, id);
  std::vector<geom::Point> out;
  for (const doc::Vertex& v : n->as<doc::NodeKind::Vector>()->network.vertices) out.push_back(w.apply({v.x, v.y}));
  return out;
}

void expect_points(const std::vector<geom::Point>& got, const std::vector<geom::Point>& want) {
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < got.size(); ++i) {
    EXPECT_NEAR(got[i].x, want[i].x, 1e-9) << i;
    EXPECT_NEAR(got[i].y, want[i].y, 1e-9) << i;
  }
}

TEST(PointEdits, FlipsAndTurnsActOnTheSelectedPoints) {
  {
    // Points 1 and 2 span x 120..120 and y 100..110: a vertical flip swaps
    // them about y 105, the horizontal flip of a flat box changes nothing.
    EditedVector ev = edited_vector({1, 2});
    ASSERT_TRUE(execute_command(ev.engine, "object.flipV", Value(Object{})).has_value());
    expect_points(page_points(ev.engine, ev.id), {{100, 100}, {120, 110}, {120, 100}});
    ASSERT_TRUE(execute_command(ev.engine, "object.flipH", Value(Object{})).has_value());
    expect_points(page_points(ev.engine, ev.id), {{100, 100}, {120, 110}, {120, 100}});
  }
  {
    // A quarter turn left about the box centre (110, 100) of points 0 and 1.
    EditedVector ev = edited_vector({0, 1});
    ASSERT_TRUE(execute_command(ev.engine, "object.rotateLeft", Value(Object{})).has_value());
    expect_points(page_points(ev.engine, ev.id), {{110, 110}, {110, 90}, {120, 110}});
    // One undo step puts the points back.
    ASSERT_TRUE(execute_command(ev.engine, "edit.undo", Value(Object{})).has_value());
    expect_points(page_points(ev.engine, ev.id), {{100, 100}, {120, 100}, {120, 110}});
  }
  {
    // With ids the layers turn, not the points.
    EditedVector ev = edited_vector({0, 1});
    Array ids{Value(ev.id)};
    ASSERT_TRUE(execute_command(ev.engine, "object.rotate180", Value(Object{{"ids", Value(ids)}})).has_value());
    expect_points(page_points(ev.engine, ev.id), {{120, 110}, {100, 110}, {100, 100}});
  }
  {
    // With no point selected the selection's layers flip.
    EditedVector ev = edited_vector({});
    ASSERT_TRUE(execute_command(ev.engine, "object.flipH", Value(Object{})).has_value());
    expect_points(page_points(ev.engine, ev.id), {{120, 100}, {100, 100}, {100, 110}});
  }
}

TEST(PointEdits, JoinInVectorEditMode) {
  EditedVector ev = edited_vector({0, 2});
  ev.engine.active_tab()->edit.vector_edit->segments.push_back(0);
  auto r = execute_command(ev.engine, "vector.join", Value(Object{}));
  ASSERT_TRUE(r.has_value()) << r.error().to_string();
  EXPECT_EQ(base::json::to_string(*r), R"({"joins":1})");
  const auto& network = ev.engine.active_tab()->document->node(ev.id)->as<doc::NodeKind::Vector>()->network;
  EXPECT_EQ(network.segments.size(), 3u);
  EXPECT_EQ(network.regions.size(), 1u);
  // The selected segments are dropped; the selected points stay.
  EXPECT_TRUE(ev.engine.active_tab()->edit.vector_edit->segments.empty());
  EXPECT_EQ(ev.engine.active_tab()->edit.vector_edit->vertices, (std::vector<std::uint64_t>{0, 2}));

  // Nothing to join is still an answer, not an error.
  EditedVector none = edited_vector({});
  auto zero = execute_command(none.engine, "vector.smoothJoin", Value(Object{}));
  ASSERT_TRUE(zero.has_value());
  EXPECT_EQ(base::json::to_string(*zero), R"({"joins":0})");

  // The smooth join names "vector.join" when the edited layer is not a vector.
  EditedVector wrong = edited_vector({});
  wrong.engine.active_tab()->edit.vector_edit->id = 7;
  auto err = execute_command(wrong.engine, "vector.smoothJoin", Value(Object{}));
  ASSERT_FALSE(err.has_value());
  EXPECT_EQ(err.error().to_string(), "invalid parameters for `vector.join`: not a vector");
}

}  // namespace
}  // namespace sketvane::engine::vectoredit
