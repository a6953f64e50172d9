#include "engine/vectoredit/network_commands.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "doc/tree/geometry.hpp"
#include "engine/vectoredit/vector_test_fixture.hpp"

namespace sketvane::engine::vectoredit {
namespace {

using geom::Point;
using testing::vector_answer;
using Indices = std::vector<std::uint64_t>;

constexpr std::string_view kModeError = "command `vector` is not available right now: not in vector edit mode";

// The fixture with layer 19's network replaced before vector edit mode
// opens on it.
Engine editing(NodeId id, std::optional<doc::VectorNetwork> network = std::nullopt) {
  Engine e = testing::vector_edit_engine();
  if (network) {
    e.active_tab()->document.make_mut().get_node_mut(id)->as<doc::NodeKind::Vector>()->network = std::move(*network);
  }
  EXPECT_EQ(vector_answer(e, "vector.edit.begin", R"({"id": )" + std::to_string(id) + "}").substr(0, 6), R"({"id":)");
  return e;
}

const doc::Document& document(Engine& e) { return *e.active_tab()->document; }
const doc::VectorNetwork& network(Engine& e, NodeId id) {
  return document(e).node(id)->as<doc::NodeKind::Vector>()->network;
}
const VectorEditSession& session_of(Engine& e) { return *e.active_tab()->edit.vector_edit; }
std::size_t undo_steps(Engine& e) { return e.active_tab()->undo.size(); }

std::vector<NodeId> children(Engine& e, NodeId id) {
  const auto& list = document(e).node(id)->children;
  return {list.begin(), list.end()};
}

// Two squares side by side, sharing the edge x = 50; only the right one is
// filled.
doc::VectorNetwork two_cells() {
  doc::VectorNetwork n;
  for (Point p : std::vector<Point>{{0, 0}, {50, 0}, {100, 0}, {100, 100}, {50, 100}, {0, 100}})
    n.vertices.push_back({.x = p.x, .y = p.y});
  for (auto [a, b] : std::vector<std::pair<int, int>>{{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 0}, {1, 4}})
    n.segments.push_back({.a = static_cast<std::uint64_t>(a), .b = static_cast<std::uint64_t>(b)});
  n.regions.push_back({.loops = {{1, 2, 3, 6}}});
  return n;
}

TEST(PaintBucket, ClicksAndDrags) {
  // Layer 19 is the filled square at (0, 200).
  Engine e = editing(19);
  e.active_tab()->document.make_mut().get_node_mut(19)->fills = {};
  const std::size_t steps = undo_steps(e);
  EXPECT_EQ(vector_answer(e, "vector.edit.paint", R"({"x": 50, "y": 250})"), R"({"filled":false})");
  EXPECT_TRUE(network(e, 19).regions.empty());
  EXPECT_TRUE(document(e).node(19)->fills.empty());
  // Filling it again gives the layer without fills the default one.
  EXPECT_EQ(vector_answer(e, "vector.edit.paint", R"({"points": [[50, 250]]})"), R"({"filled":true})");
  EXPECT_EQ(network(e, 19).regions.size(), 1u);
  ASSERT_EQ(document(e).node(19)->fills.size(), 1u);
  EXPECT_EQ(document(e).node(19)->fills[0], doc::solid_paint({217.0f / 255, 217.0f / 255, 217.0f / 255, 1}));
  EXPECT_EQ(undo_steps(e), steps + 2);

  // A hidden only fill is replaced; a drag from the empty cell over the
  // filled one leaves both filled.
  Engine cells = editing(19, two_cells());
  doc::Paint hidden = doc::solid_paint({1, 0, 0, 1});
  hidden.visible = false;
  cells.active_tab()->document.make_mut().get_node_mut(19)->fills = {hidden};
  EXPECT_EQ(vector_answer(cells, "vector.edit.paint", R"({"points": [[-40, 0], "x", [25, 250], [75, 250, 9]]})"),
            R"({"filled":true})");
  EXPECT_EQ(network(cells, 19).regions.size(), 2u);
  ASSERT_EQ(document(cells).node(19)->fills.size(), 1u);
  EXPECT_TRUE(document(cells).node(19)->fills[0].visible);
  // Emptying leaves the fills as they are.
  EXPECT_EQ(vector_answer(cells, "vector.edit.paint", R"({"points": [[75, 250], [25, 250]]})"), R"({"filled":false})");
  EXPECT_TRUE(network(cells, 19).regions.empty());
  EXPECT_EQ(document(cells).node(19)->fills.size(), 1u);
}

TEST(PaintBucket, Errors) {
  const std::string outside = "invalid parameters for `vector.edit.paint`: click inside a closed area";
  Engine e = editing(19);
  const doc::VectorNetwork kept = network(e, 19);
  EXPECT_EQ(vector_answer(e, "vector.edit.paint", R"({"points": []})"), outside);
  EXPECT_EQ(vector_answer(e, "vector.edit.paint", R"({"x": 500, "y": 250})"), outside);
  // Not an array: the single point is read instead.
  EXPECT_EQ(vector_answer(e, "vector.edit.paint", R"({"points": 5, "x": 50, "y": 250})"), R"({"filled":false})");
  EXPECT_EQ(vector_answer(e, "vector.edit.paint", R"({"points": {}, "y": 250})"),
            "invalid parameters for `vector.edit.paint`: `x` must be a number");
  // Only the first 10,000 points count.
  std::string many = R"({"points": [)";
  for (int i = 0; i < 10'000; ++i) many += "[500, 500],";
  EXPECT_EQ(vector_answer(e, "vector.edit.paint", many + "[50, 250]]}"), outside);
  Engine plain = testing::vector_edit_engine();
  EXPECT_EQ(vector_answer(plain, "vector.edit.paint", R"({"x": 1, "y": 1})"), kModeError);
  // The core refuses a layer that is not a vector.
  doc::Document d = document(e);
  const std::vector<Point> points{{1, 1}};
  EXPECT_EQ(paint_faces(d, 14, points).error().to_string(), "not a vector");
}

// The fixture's line (900, 0)..(1000, 0) and square (0, 200)..(100, 300)
// are 15 and 19 on page 1; new layers start at 22.
TEST(CuttingPaths, AlongALine) {
  struct Case {
    const char* name;
    NodeId layer;
    std::optional<doc::VectorNetwork> network;
    std::string args;
    std::string answer;
    std::vector<NodeId> layers;  // in part order
    std::vector<std::size_t> vertex_counts;
  };
  // Two paths and a lone point in one layer: a cut across the first moves
  // each other piece to a layer of its own, in the order of their points.
  doc::VectorNetwork three = doc::VectorNetwork::from_points(std::vector<Point>{{0, 0}, {100, 0}}, false);
  three.vertices.push_back({.x = 0, .y = 50});
  three.vertices.push_back({.x = 100, .y = 50});
  three.segments.push_back({.a = 2, .b = 3});
  three.vertices.push_back({.x = 50, .y = 80});
  const std::vector<NodeId> before{2, 7, 8, 9, 10, 13, 14, 15, 16, 19, 20};
  auto with = [&](NodeId after, std::vector<NodeId> added) {
    std::vector<NodeId> out = before;
    auto at = std::find(out.begin(), out.end(), after) + 1;
    out.insert(at, added.begin(), added.end());
    return out;
  };
  // The copies are made from the last part down, so the last part has the
  // lowest new id.
  const std::vector<Case> cases{
      {"an open path once", 15, std::nullopt, R"({"from": [950, -10], "to": [950, 10]})",
       R"({"layers":[15,22]})", {15, 22}, {2, 2}},
      {"a closed path once", 19, std::nullopt, R"({"from": [50, 190], "to": [50, 210]})", R"({"layers":[19]})",
       {19}, {6}},
      {"a closed path twice", 19, std::nullopt, R"({"from": [50, 190], "to": [50, 310]})",
       R"({"layers":[19,22]})", {19, 22}, {4, 4}},
      {"two paths and a lone point", 19, three, R"({"from": [50, 190], "to": [50, 210], "extra": 1})",
       R"({"layers":[19,24,23,22]})", {19, 24, 23, 22}, {2, 2, 2, 1}},
  };
  for (const Case& c : cases) {
    Engine e = editing(c.layer, c.network);
    ASSERT_EQ(vector_answer(e, "vector.edit.select", R"({"vertices": [0]})"), R"({"ok":true})");
    const std::size_t steps = undo_steps(e);
    EXPECT_EQ(vector_answer(e, "vector.edit.cut", c.args), c.answer) << c.name;
    EXPECT_EQ(children(e, 1), with(c.layer, {c.layers.begin() + 1, c.layers.end()})) << c.name;
    std::vector<std::size_t> counts;
    for (NodeId id : c.layers) counts.push_back(network(e, id).vertices.size());
    EXPECT_EQ(counts, c.vertex_counts) << c.name;
    // The copies keep the layer's name; nothing stays selected.
    for (NodeId id : c.layers) EXPECT_EQ(document(e).node(id)->name, document(e).node(c.layer)->name) << c.name;
    EXPECT_TRUE(session_of(e).vertices.empty()) << c.name;
    EXPECT_EQ(undo_steps(e), steps + 1) << c.name;
  }
  // The pieces keep their places on the page.
  Engine e = editing(15);
  ASSERT_EQ(vector_answer(e, "vector.edit.cut", R"({"from": [950, -10], "to": [950, 10]})"), R"({"layers":[15,22]})");
  const geom::Transform w = doc::world_transform(document(e), 22);
  const doc::Vertex& v = network(e, 22).vertices[0];
  EXPECT_NEAR(w.apply({v.x, v.y}).x, 1000, 1e-9);
  EXPECT_NEAR(document(e).node(15)->width + document(e).node(22)->width, 100, 1e-9);
  // A line that crosses nothing.
  const doc::VectorNetwork kept = network(e, 15);
  EXPECT_EQ(vector_answer(e, "vector.edit.cut", R"({"from": [0, 500], "to": [10, 500]})"),
            "invalid parameters for `vector.edit.cut`: drag across a path to cut it");
  EXPECT_EQ(network(e, 15), kept);
}

TEST(CuttingPaths, AtAPointOrInASegment) {
  const std::string nothing = "invalid parameters for `vector.edit.cut`: nothing to cut there";
  struct Case {
    const char* name;
    NodeId layer;
    std::string args;
    std::string answer;
    Indices selected;
    std::size_t vertices;
  };
  const std::vector<Case> cases{
      // Two segment ends meet at each corner of the square.
      {"a corner", 19, R"({"vertex": 2.9})", R"({"vertices":[2,4]})", {2, 4}, 5},
      {"an end point", 15, R"({"vertex": 0})", R"({"vertices":[0]})", {0}, 2},
      {"a negative point", 19, R"({"vertex": -1})", nothing, {1}, 4},
      {"no such point", 19, R"({"vertex": 4})", nothing, {1}, 4},
      {"a segment", 19, R"({"segment": 1, "t": 0.25})", R"({"vertices":[4,5]})", {4, 5}, 6},
      {"a segment at its middle", 19, R"({"segment": 1, "t": "x"})", R"({"vertices":[4,5]})", {4, 5}, 6},
      {"no such segment", 19, R"({"segment": 9})", nothing, {1}, 4},
      {"a line without its end", 19, R"({"from": [0, 0]})",
       "invalid parameters for `vector.edit.cut`: `segment` must be a number", {1}, 4},
      {"a segment out of range", 19, R"({"segment": 1e9})",
       "invalid parameters for `vector.edit.cut`: `segment` out of range", {1}, 4},
  };
  for (const Case& c : cases) {
    Engine e = editing(c.layer);
    ASSERT_EQ(vector_answer(e, "vector.edit.select", R"({"vertices": [1], "segments": [0]})"), R"({"ok":true})");
    EXPECT_EQ(vector_answer(e, "vector.edit.cut", c.args), c.answer) << c.name;
    EXPECT_EQ(network(e, c.layer).vertices.size(), c.vertices) << c.name;
    EXPECT_EQ(session_of(e).vertices, c.selected) << c.name;
    EXPECT_EQ(session_of(e).segments.empty(), c.answer.starts_with("{")) << c.name;
  }
  // The halves of a cut segment meet at the same page point.
  Engine e = editing(19);
  ASSERT_EQ(vector_answer(e, "vector.edit.cut", R"({"segment": 1})"), R"({"vertices":[4,5]})");
  EXPECT_EQ(network(e, 19).vertices[4].x, network(e, 19).vertices[5].x);
  EXPECT_EQ(network(e, 19).vertices[4].y, network(e, 19).vertices[5].y);
  Engine plain = testing::vector_edit_engine();
  EXPECT_EQ(vector_answer(plain, "vector.edit.cut", R"({"segment": 0})"), kModeError);
}

TEST(ErasingPaths, UnderABrush) {
  struct Case {
    const char* name;
    std::string args;
    std::string answer;
    std::vector<double> page_ends;  // the x of every point, ascending
  };
  const std::vector<Case> cases{
      {"a page radius as text", R"({"points": [[950, 0]], "radius": "12px"})", R"({"changed":true})",
       {900, 938, 962, 1000}},
      {"an unreadable radius is 8", R"({"points": [[950, 0]], "radius": "abc"})", R"({"changed":true})",
       {900, 942, 958, 1000}},
      {"no radius is 8", R"({"points": [[950, 0], "x", [1]]})", R"({"changed":true})", {900, 942, 958, 1000}},
      // The brush of 0.01 cuts the segment where it enters; the rest of it
      // lies between two of the new segment's samples and is not seen.
      {"a radius of 0 or less is 0.01", R"({"points": [[950, 0]], "radius": -3})", R"({"changed":true})",
       {900, 949.99, 1000}},
      {"a circle off the path", R"({"points": [[950, 50]]})", R"({"changed":false})", {900, 1000}},
      {"no points", R"({"radius": 4})", R"({"changed":false})", {900, 1000}},
  };
  for (const Case& c : cases) {
    Engine e = editing(15);
    ASSERT_EQ(vector_answer(e, "vector.edit.select", R"({"vertices": [1], "segments": [0]})"), R"({"ok":true})");
    EXPECT_EQ(vector_answer(e, "vector.edit.erase", c.args), c.answer) << c.name;
    const geom::Transform w = doc::world_transform(document(e), 15);
    std::vector<double> xs;
    for (const doc::Vertex& v : network(e, 15).vertices) xs.push_back(std::round(w.apply({v.x, v.y}).x * 100) / 100);
    std::sort(xs.begin(), xs.end());
    EXPECT_EQ(xs, c.page_ends) << c.name;
    EXPECT_TRUE(session_of(e).vertices.empty() && session_of(e).segments.empty()) << c.name;
  }
  // On a layer drawn twice its size a page radius of 8 is 4 of its own.
  Engine scaled = editing(15);
  scaled.active_tab()->document.make_mut().get_node_mut(15)->transform = {2, 0, 0, 2, 900, 0};
  ASSERT_EQ(vector_answer(scaled, "vector.edit.erase", R"({"points": [[1000, 0]]})"), R"({"changed":true})");
  std::vector<double> local;
  for (const doc::Vertex& v : network(scaled, 15).vertices) local.push_back(std::round(v.x * 100) / 100);
  std::sort(local.begin(), local.end());
  EXPECT_EQ(local, (std::vector<double>{0, 46, 54, 100}));
  Engine plain = testing::vector_edit_engine();
  EXPECT_EQ(vector_answer(plain, "vector.edit.erase", "{}"), kModeError);
}

}  // namespace
}  // namespace sketvane::engine::vectoredit
