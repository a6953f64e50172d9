#include "engine/vectoredit/pen_paths.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/vectoredit/vector_test_fixture.hpp"

namespace sketvane::engine::vectoredit {
namespace {

using testing::vector_answer;

Engine editing(std::string_view ids) {
  Engine e = testing::vector_edit_engine();
  EXPECT_EQ(vector_answer(e, "vector.edit.begin", std::string(R"({"ids": )") + std::string(ids) + "}").substr(0, 6),
            R"({"id":)");
  EXPECT_EQ(vector_answer(e, "vector.edit.tool", R"({"tool": "pen"})"), R"({"tool":"pen"})");
  return e;
}

const VectorEditSession& session_of(Engine& e) { return *e.active_tab()->edit.vector_edit; }
const doc::VectorNetwork& network(Engine& e, NodeId id) {
  return e.active_tab()->document->node(id)->as<doc::NodeKind::Vector>()->network;
}
std::size_t undo_steps(Engine& e) { return e.active_tab()->undo.size(); }

using Pair = std::pair<double, double>;

TEST(PenPaths, NewPointsContinueFromTheOpenEnd) {
  // Layer 19 is the square at (0, 200); points 0..3, one region.
  Engine e = editing("[19]");
  const std::size_t before = undo_steps(e);
  // First click away from the path with a drag: a lone point that keeps a
  // symmetric handle pair and remembers the drag for the next segment.
  EXPECT_EQ(vector_answer(e, "vector.edit.pen", R"({"x": 300, "y": 250, "dx": 10, "dy": 0})"), R"({"vertex":4})");
  EXPECT_EQ(network(e, 19).vertices.size(), 5u);
  EXPECT_EQ(network(e, 19).segments.size(), 4u);
  EXPECT_EQ(network(e, 19).vertices[4].mirror, doc::HandleMirror::AngleAndLength);
  EXPECT_EQ(session_of(e).anchor, 4u);
  EXPECT_EQ(session_of(e).pen_handle, (Pair{10, 0}));
  EXPECT_EQ(session_of(e).vertices, (std::vector<std::uint64_t>{4}));
  EXPECT_EQ(undo_steps(e), before + 1);
  // Second click with a drag: the segment leaves along the first drag and
  // arrives against the second.
  EXPECT_EQ(vector_answer(e, "vector.edit.pen", R"({"x": 400, "y": 250, "dx": 0, "dy": 20})"), R"({"vertex":5})");
  const doc::Segment& s = network(e, 19).segments.back();
  EXPECT_EQ(s.a, 4u);
  EXPECT_EQ(s.b, 5u);
  EXPECT_EQ(s.ta, (geom::Point{10, 0}));
  EXPECT_EQ(s.tb, (geom::Point{0, -20}));
  EXPECT_EQ(session_of(e).pen_handle, (Pair{0, 20}));
  // A click without a drag clears the remembered handle.
  EXPECT_EQ(vector_answer(e, "vector.edit.pen", R"({"x": 400, "y": 350, "dx": 1e-12})"), R"({"vertex":6})");
  EXPECT_EQ(network(e, 19).vertices[6].mirror, std::nullopt);
  EXPECT_EQ(session_of(e).pen_handle, std::nullopt);
  EXPECT_EQ(undo_steps(e), before + 3);
  // "vector.edit.penEnd" ends the path and edits nothing.
  EXPECT_EQ(vector_answer(e, "vector.edit.penEnd"), R"({"ok":true})");
  EXPECT_EQ(session_of(e).anchor, std::nullopt);
  EXPECT_EQ(vector_answer(e, "vector.edit.penEnd"), R"({"ok":true})");
  EXPECT_EQ(undo_steps(e), before + 3);
}

TEST(PenPaths, ClosingOntoTheFirstPointMakesALoop) {
  for (const bool dragged : {false, true}) {
    // The line (900, 0)..(1000, 0) becomes an open path without regions.
    Engine e = editing("[15]");
    ASSERT_TRUE(network(e, 15).regions.empty());
    // A click on an end point with no open end continues from it.
    EXPECT_EQ(vector_answer(e, "vector.edit.pen", R"({"x": 1000, "y": 0})"), R"({"vertex":1})");
    EXPECT_EQ(session_of(e).anchor, 1u);
    EXPECT_EQ(vector_answer(e, "vector.edit.pen", R"({"x": 1000, "y": 100})"), R"({"vertex":2})");
    const std::string close = dragged ? R"({"x": 900, "y": 0, "dx": 0, "dy": -30})" : R"({"x": 900, "y": 0})";
    EXPECT_EQ(vector_answer(e, "vector.edit.pen", close), R"({"vertex":0})");
    const doc::VectorNetwork& n = network(e, 15);
    ASSERT_EQ(n.segments.size(), 3u);
    EXPECT_EQ(n.regions.size(), 1u);
    EXPECT_EQ(session_of(e).anchor, std::nullopt);
    EXPECT_EQ(session_of(e).vertices, (std::vector<std::uint64_t>{0}));
    if (dragged) {
      // The old segment leaves along the drag, the new one arrives against it.
      EXPECT_EQ(n.segments[0].ta, (geom::Point{0, -30}));
      EXPECT_EQ(n.segments[2].tb, (geom::Point{0, 30}));
      EXPECT_EQ(n.vertices[0].mirror, doc::HandleMirror::AngleAndLength);
    } else {
      EXPECT_EQ(n.segments[0].ta, (geom::Point{0, 0}));
      EXPECT_EQ(n.vertices[0].mirror, std::nullopt);
    }
  }
}

TEST(PenPaths, ClicksOnTheOpenEndAndOnSegments) {
  Engine e = editing("[15]");
  ASSERT_EQ(vector_answer(e, "vector.edit.pen", R"({"x": 1000, "y": 0})"), R"({"vertex":1})");
  ASSERT_EQ(vector_answer(e, "vector.edit.pen", R"({"x": 1000, "y": 100})"), R"({"vertex":2})");
  // A click on the open end ends the path and changes nothing else.
  const doc::VectorNetwork kept = network(e, 15);
  const std::size_t steps = undo_steps(e);
  EXPECT_EQ(vector_answer(e, "vector.edit.pen", R"({"x": 1002, "y": 101})"), R"({"vertex":null})");
  EXPECT_EQ(network(e, 15), kept);
  EXPECT_EQ(session_of(e).anchor, std::nullopt);
  EXPECT_EQ(undo_steps(e), steps);
  // Continue from point 2 and click the middle of the first segment: it is
  // split and the open end joins the new point with no end handle.
  ASSERT_EQ(vector_answer(e, "vector.edit.pen", R"({"x": 1000, "y": 100})"), R"({"vertex":2})");
  EXPECT_EQ(vector_answer(e, "vector.edit.pen", R"({"x": 950, "y": 3, "dx": 40, "dy": 40})"), R"({"vertex":3})");
  const doc::VectorNetwork& n = network(e, 15);
  EXPECT_EQ(n.vertices.size(), 4u);
  ASSERT_EQ(n.segments.size(), 4u);
  EXPECT_EQ(n.segments.back().a, 2u);
  EXPECT_EQ(n.segments.back().b, 3u);
  EXPECT_EQ(n.segments.back().tb, (geom::Point{0, 0}));
  EXPECT_EQ(session_of(e).anchor, std::nullopt);
}

TEST(PenPaths, APageDragBecomesALocalHandle) {
  // The layer is drawn twice its size: a page drag of 10 is 5 of its own.
  Engine e = editing("[19]");
  e.active_tab()->document.make_mut().get_node_mut(19)->transform = {2, 0, 0, 2, 0, 200};
  EXPECT_EQ(vector_answer(e, "vector.edit.pen", R"({"x": 500, "y": 500, "dx": 10, "dy": "0"})"), R"({"vertex":4})");
  EXPECT_EQ(session_of(e).pen_handle, (Pair{5, 0}));
  // Half of 1e-9 on the page is under the shortest drag in the layer.
  EXPECT_EQ(vector_answer(e, "vector.edit.pen", R"({"x": 600, "y": 500, "dx": 1.5e-9})"), R"({"vertex":5})");
  EXPECT_EQ(session_of(e).pen_handle, std::nullopt);
  EXPECT_EQ(network(e, 19).vertices[5].mirror, std::nullopt);
}

TEST(PenPaths, Errors) {
  Engine e = editing("[19]");
  EXPECT_EQ(vector_answer(e, "vector.edit.pen", R"({"y": 1})"),
            "invalid parameters for `vector.edit.pen`: `x` must be a number");
  EXPECT_EQ(vector_answer(e, "vector.edit.pen", R"({"x": 1, "y": null})"),
            "invalid parameters for `vector.edit.pen`: `y` must be a number");
  Engine outside = testing::vector_edit_engine();
  for (std::string_view id : {"vector.edit.pen", "vector.edit.penEnd"})
    EXPECT_EQ(vector_answer(outside, id, R"({"x": 1, "y": 1})"),
              "command `vector` is not available right now: not in vector edit mode");
}

TEST(PenPaths, NetworkStepRefusedConnections) {
  // Joining a point to itself is refused: nothing changes.
  doc::VectorNetwork n = doc::VectorNetwork::from_points(std::vector<geom::Point>{{0, 0}, {10, 0}}, false);
  const doc::VectorNetwork kept = n;
  EXPECT_EQ(pen_add_point(n, PenExistingPoint{1, 1}, std::nullopt, Pair{1, 1}), (std::pair{false, std::uint64_t{1}}));
  EXPECT_EQ(n, kept);
  EXPECT_FALSE(pen_add_point(n, PenOnSegment{7, 0.5, 0}, std::nullopt, std::nullopt).first);
  EXPECT_EQ(n, kept);
}

}  // namespace
}  // namespace sketvane::engine::vectoredit
