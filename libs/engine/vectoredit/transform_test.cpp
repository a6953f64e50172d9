#include "engine/vectoredit/transform.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "doc/tree/geometry.hpp"
#include "engine/vectoredit/vector_test_fixture.hpp"

namespace sketvane::engine::vectoredit {
namespace {

using testing::vector_answer;

Engine editing(std::string_view ids, std::string_view select) {
  Engine e = testing::vector_edit_engine();
  EXPECT_EQ(vector_answer(e, "vector.edit.begin", std::string(R"({"ids": )") + std::string(ids) + "}").substr(0, 6),
            R"({"id":)");
  if (!select.empty()) { EXPECT_EQ(vector_answer(e, "vector.edit.select", select), R"({"ok":true})"); }
  return e;
}

// Every point of the layer on the page, rounded to 1e-6.
std::vector<geom::Point> page_points(Engine& e, NodeId id) {
  const doc::Document& d = *e.active_tab()->document;
  const geom::Transform w = doc::world_transform(d, id);
  std::vector<geom::Point> out;
  for (const doc::Vertex& v : d.node(id)->as<doc::NodeKind::Vector>()->network.vertices) {
    const geom::Point p = w.apply({v.x, v.y});
    out.push_back({std::round(p.x * 1e6) / 1e6, std::round(p.y * 1e6) / 1e6});
  }
  return out;
}

const doc::VectorNetwork& network(Engine& e, NodeId id) {
  return e.active_tab()->document->node(id)->as<doc::NodeKind::Vector>()->network;
}

std::size_t undo_steps(Engine& e) { return e.active_tab()->undo.size(); }

using Points = std::vector<geom::Point>;

TEST(PointTransforms, BoundsOfTheTouchedPoints) {
  // One selected segment touches its two ends; the report edits nothing.
  Engine e = editing("[19]", R"({"segments": [1]})");
  const std::size_t before = undo_steps(e);
  EXPECT_EQ(vector_answer(e, "vector.edit.bounds"),
            R"({"corners":[[100.0,200.0],[100.0,200.0],[100.0,300.0],[100.0,300.0]],"height":100.0,)"
            R"("points":[1,2],"width":0.0,"x":100.0,"y":200.0})");
  EXPECT_EQ(undo_steps(e), before);
  // The layer inside the turned frame: the width and height stay in the
  // vector's own axes, the corners are on the page.
  Engine turned = editing("[21]", R"({"vertices": [0, 1, 2]})");
  EXPECT_EQ(vector_answer(turned, "vector.edit.bounds"),
            R"({"corners":[[100.0,400.0],[100.0,410.0],[90.0,410.0],[90.0,400.0]],"height":10.0,)"
            R"("points":[0,1,2],"width":10.0,"x":0.0,"y":0.0})");
}

TEST(PointTransforms, CommandsWithoutTouchedPointsAreRefused) {
  Engine e = editing("[19]", "");
  for (std::string_view id : {"vector.edit.bounds", "vector.edit.resize", "vector.edit.rotate"})
    EXPECT_EQ(vector_answer(e, id, R"({"angle": 5})"), "invalid parameters for `" + std::string(id) + "`: select points")
        << id;
  Engine outside = testing::vector_edit_engine();
  EXPECT_EQ(vector_answer(outside, "vector.edit.transform", R"({"matrix": [1, 0, 0, 1, 0, 0]})"),
            "command `vector` is not available right now: not in vector edit mode");
}

TEST(PointTransforms, Resize) {
  struct Case {
    std::string_view select;
    std::string_view args;
    Points expected;
  };
  const std::vector<Case> cases{
      // The top edge is flat: its height cannot change, its width can.
      {R"({"vertices": [0, 1]})", R"({"width": 50, "height": 80})", {{0, 200}, {50, 200}, {100, 300}, {0, 300}}},
      {R"({"vertices": [0, 1]})", R"({"width": 50, "center": true})", {{25, 200}, {75, 200}, {100, 300}, {0, 300}}},
      // Width 0 collapses onto the left edge; a later resize of the flat
      // axis leaves it flat.
      {R"({"vertices": [0, 1]})", R"({"width": 0})", {{0, 200}, {0, 200}, {100, 300}, {0, 300}}},
      {R"({"vertices": [0, 1]})", R"({"width": -5, "height": "abc"})", {{0, 200}, {0, 200}, {100, 300}, {0, 300}}},
      {R"({"vertices": [0, 1, 2, 3]})", R"({"width": 200, "height": "50px"})",
       {{0, 200}, {200, 200}, {200, 250}, {0, 250}}},
      {R"({"vertices": [0, 1]})", R"({"width": 20000000})", {{0, 200}, {10000000, 200}, {100, 300}, {0, 300}}},
  };
  for (const Case& c : cases) {
    Engine e = editing("[19]", c.select);
    const std::size_t before = undo_steps(e);
    ASSERT_EQ(vector_answer(e, "vector.edit.resize", c.args), R"({"ok":true})") << c.args;
    EXPECT_EQ(page_points(e, 19), c.expected) << c.args;
    EXPECT_EQ(undo_steps(e), before + 1) << c.args;
  }
  // Only the size given is clamped: a box already wider than the largest
  // size keeps its width when only its height changes.
  Engine wide = editing("[19]", R"({"vertices": [0, 1, 2, 3]})");
  ASSERT_EQ(vector_answer(wide, "vector.edit.transform", R"({"matrix": [200000, 0, 0, 1, 0, 0]})"), R"({"ok":true})");
  ASSERT_EQ(vector_answer(wide, "vector.edit.resize", R"({"height": 20})"), R"({"ok":true})");
  EXPECT_EQ(page_points(wide, 19), (Points{{0, 200}, {20000000, 200}, {20000000, 220}, {0, 220}}));
  // A flat axis stays flat under a second resize.
  Engine e = editing("[19]", R"({"vertices": [0, 1]})");
  ASSERT_EQ(vector_answer(e, "vector.edit.resize", R"({"width": 0})"), R"({"ok":true})");
  ASSERT_EQ(vector_answer(e, "vector.edit.resize", R"({"width": 40})"), R"({"ok":true})");
  EXPECT_EQ(page_points(e, 19), (Points{{0, 200}, {0, 200}, {100, 300}, {0, 300}}));
}

TEST(PointTransforms, RotateTurnsPointsAndTheirOwnHandles) {
  // The left edge about its centre (0, 250): counter-clockwise on screen.
  Engine e = editing("[19]", R"({"vertices": [0, 3]})");
  ASSERT_EQ(vector_answer(e, "vector.edit.rotate", R"({"angle": 90})"), R"({"ok":true})");
  EXPECT_EQ(page_points(e, 19), (Points{{-50, 250}, {100, 200}, {100, 300}, {50, 250}}));
  // Segment 0 runs from the turned point 0 to point 1: its handle at 0
  // turns, the one at 1 does not.
  const doc::Segment& s = network(e, 19).segments[0];
  EXPECT_NEAR(s.ta.x, 0, 1e-9);
  EXPECT_NEAR(s.ta.y, -30, 1e-9);
  EXPECT_EQ(s.tb, (geom::Point{-30, 0}));
  // A pivot of its own; an unreadable coordinate keeps the centre's.
  Engine pivot = editing("[19]", R"({"vertices": [0]})");
  ASSERT_EQ(vector_answer(pivot, "vector.edit.rotate", R"({"angle": -90, "cx": 0, "cy": "x"})"), R"({"ok":true})");
  EXPECT_EQ(page_points(pivot, 19)[0], (geom::Point{0, 200}));
  ASSERT_EQ(vector_answer(pivot, "vector.edit.rotate", R"({"angle": 180, "cx": 50, "cy": 200})"), R"({"ok":true})");
  EXPECT_EQ(page_points(pivot, 19)[0], (geom::Point{100, 200}));
  EXPECT_EQ(vector_answer(pivot, "vector.edit.rotate", R"({"cx": 1})"),
            "invalid parameters for `vector.edit.rotate`: `angle` must be a number");
}

TEST(PointTransforms, TransformReadsSixNumbers) {
  struct Case {
    std::string_view args;
    std::string answer;
    Points expected;
  };
  const std::string refused = "invalid parameters for `vector.edit.transform`: `matrix` must be [a, b, c, d, e, f]";
  const Points square{{0, 200}, {100, 200}, {100, 300}, {0, 300}};
  const std::vector<Case> cases{
      {R"({"matrix": [1, "x", 0, 0, 1, 5, 0]})", R"({"ok":true})", {{5, 200}, {105, 200}, {100, 300}, {0, 300}}},
      {R"({"matrix": [1, 0, 0, 1, 5]})", refused, square},
      {R"({"matrix": "1 0 0 1 5 0"})", refused, square},
      {R"({})", refused, square},
      // An empty list moves nothing and still answers.
      {R"({"matrix": [1, 0, 0, 1, 5, 0], "vertices": []})", R"({"ok":true})", square},
      {R"({"matrix": [1, 0, 0, 1, 0, 7], "vertices": [3, -1, "x", 2.5]})", R"({"ok":true})",
       {{0, 200}, {100, 200}, {100, 307}, {0, 307}}},
      // A matrix that gives numbers that are not finite moves nothing.
      {R"({"matrix": [1e308, 0, 0, 1e308, 1e308, 0]})", R"({"ok":true})", square},
  };
  for (const Case& c : cases) {
    Engine e = editing("[19]", R"({"vertices": [0, 1]})");
    EXPECT_EQ(vector_answer(e, "vector.edit.transform", c.args), c.answer) << c.args;
    EXPECT_EQ(page_points(e, 19), c.expected) << c.args;
  }
}

TEST(PointTransforms, TransformActsInPageSpace) {
  // The frame turns the layer a quarter: a page translation to the right is
  // a move along the layer's own -y.
  Engine e = editing("[21]", R"({"vertices": [0, 1]})");
  const Points before = page_points(e, 21);
  ASSERT_EQ(vector_answer(e, "vector.edit.transform", R"({"matrix": [1, 0, 0, 1, 10, 0]})"), R"({"ok":true})");
  const Points after = page_points(e, 21);
  EXPECT_EQ(after[0], (geom::Point{before[0].x + 10, before[0].y}));
  EXPECT_EQ(after[1], (geom::Point{before[1].x + 10, before[1].y}));
  EXPECT_EQ(after[2], before[2]);
  // A layer transform that cannot be inverted moves nothing, and the
  // command still answers.
  Engine singular = editing("[19]", R"({"vertices": [0, 1]})");
  singular.active_tab()->document.make_mut().get_node_mut(19)->transform = {0, 0, 0, 0, 0, 200};
  const doc::VectorNetwork kept = network(singular, 19);
  EXPECT_EQ(vector_answer(singular, "vector.edit.transform", R"({"matrix": [1, 0, 0, 1, 10, 0]})"),
            R"({"ok":true})");
  EXPECT_EQ(network(singular, 19), kept);
}

TEST(PointTransforms, BoxHitDefersToVectorHits) {
  using V = VectorHover;
  struct Case {
    std::string_view name;
    std::string_view select;
    std::optional<V> hit;
    geom::Point at;
    std::pair<BoxHit, std::uint8_t> expected;
  };
  // The whole square spans (0, 200)..(100, 300) on the page.
  const std::string_view all = R"({"vertices": [0, 1, 2, 3]})";
  const std::vector<Case> cases{
      {"corner", all, std::nullopt, {1, 201}, {BoxHit::Corner, 0}},
      {"corner over a point", all, V{V::Vertex{0}}, {1, 201}, {BoxHit::Corner, 0}},
      {"corner under a tangent handle", all, V{V::Handle{0, true}}, {1, 201}, {BoxHit::Nothing, 0}},
      {"edge", all, std::nullopt, {50, 200}, {BoxHit::Edge, 0}},
      {"edge over a segment", all, V{V::Segment{0, 0.5}}, {50, 200}, {BoxHit::Edge, 0}},
      {"edge over a point", all, V{V::Vertex{0}}, {50, 200}, {BoxHit::Nothing, 0}},
      {"rotation zone", all, std::nullopt, {-10, 190}, {BoxHit::Rotation, 0}},
      {"rotation zone over a point", all, V{V::Vertex{0}}, {-10, 190}, {BoxHit::Nothing, 0}},
      {"inside", all, std::nullopt, {50, 250}, {BoxHit::Inside, 0}},
      {"inside over a segment", all, V{V::Segment{0, 0.5}}, {50, 250}, {BoxHit::Nothing, 0}},
      {"outside", all, std::nullopt, {300, 250}, {BoxHit::Nothing, 0}},
      // The top edge alone is flat: the edge that would change its height
      // is not offered.
      {"edge of a flat box", R"({"vertices": [0, 1]})", std::nullopt, {50, 200}, {BoxHit::Nothing, 0}},
      {"one point", R"({"vertices": [0]})", std::nullopt, {1, 201}, {BoxHit::Nothing, 0}},
  };
  for (const Case& c : cases) {
    Engine e = editing("[19]", c.select);
    const VectorEditSession& session = *e.active_tab()->edit.vector_edit;
    EXPECT_EQ(vertex_selection_box_hit(*e.active_tab()->document, session, c.hit, c.at.x, c.at.y, 1), c.expected)
        << c.name;
  }
  // No box with the pen, or while the pen has an open end.
  Engine e = editing("[19]", all);
  VectorEditSession session = *e.active_tab()->edit.vector_edit;
  const doc::Document& d = *e.active_tab()->document;
  EXPECT_EQ(vertex_selection_box_hit(d, session, std::nullopt, 1, 201, 1).first, BoxHit::Corner);
  session.anchor = 0;
  EXPECT_EQ(vertex_selection_box_hit(d, session, std::nullopt, 1, 201, 1).first, BoxHit::Nothing);
  session.anchor.reset();
  session.tool = VectorTool::Pen;
  EXPECT_EQ(vertex_selection_box_hit(d, session, std::nullopt, 1, 201, 1).first, BoxHit::Nothing);
}

}  // namespace
}  // namespace sketvane::engine::vectoredit
