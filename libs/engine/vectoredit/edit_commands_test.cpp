/*
 * Sends the point, handle and connect commands of vector edit mode through the engine by name and
 * checks the JSON answer, the vector network and the undo stack. Apart from the table of cases, a
 * test starts from editing(), which opens the listed layers and sets the selection, then runs a
 * command and reads the document again. Frames that scale, turn or flatten vector 21 tell commands
 * that take page offsets from those that take local ones. One undo step already stands after
 * editing(), so a single edit brings the count to two.
 */
#include "engine/vectoredit/edit_commands_p.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "doc/tree/geometry.hpp"
#include "engine/core/command_table_test_support.hpp"
#include "engine/core/vector_session.hpp"
#include "engine/vectoredit/vector_test_fixture.hpp"

namespace sketvane::engine::vectoredit {
namespace {

using geom::Point;
using testing::vector_answer;

// The tab pointer is dereferenced unchecked, so a document must be open.
OpenDoc& tab_of(Engine& e) { return *e.active_tab(); }

// The vector edit fixture with the frame around vector 21 given another
// transform, editing the listed layers with the selection given.
Engine editing(std::string_view ids, std::string_view select = "{}",
               std::optional<geom::Transform> frame = std::nullopt) {
  doc::Document d = testing::vector_edit_document();
  if (frame) d.get_node_mut(20)->transform = *frame;
  d.changed.clear();
  Engine e = testing::engine_with(std::move(d));
  // Only the first six characters are compared, as the value after them depends on the layer.
  // These checks are EXPECT and not ASSERT because a fatal gtest check returns without a value and
  // does not compile in a function that returns an Engine.
  EXPECT_EQ(vector_answer(e, "vector.edit.begin", std::string(R"({"ids": )") + std::string(ids) + "}").substr(0, 6),
            R"({"id":)");
  EXPECT_EQ(vector_answer(e, "vector.edit.select", select), R"({"ok":true})");
  return e;
}

// The id must name a vector layer, since the result is dereferenced unchecked. The reference
// points into the present document, so take it again after a command, which may have put another
// document in its place.
const doc::VectorNetwork& network_of(Engine& e, NodeId id) { return *vector_network_of(*tab_of(e).document, id); }

// The page position of a vertex.
Point page_point(Engine& e, NodeId id, std::size_t v) {
  // at() throws for an index out of range, so a wrong vertex fails the test instead of reading
  // past the end.
  const doc::Vertex& p = network_of(e, id).vertices.at(v);
  return doc::world_transform(*tab_of(e).document, id).apply({p.x, p.y});
}

// Inverse transforms and divisions leave small rounding errors, so points are compared to within
// 1e-9 and not exactly.
void expect_near(Point got, Point want, std::string_view what) {
  EXPECT_NEAR(got.x, want.x, 1e-9) << what;
  EXPECT_NEAR(got.y, want.y, 1e-9) << what;
}

TEST(VectorPointCases, Table) {
  const auto cases = testing::load_command_cases("engine/vector_points.cases");
  // Without this check an empty case list would pass with nothing tested.
  ASSERT_FALSE(cases.empty());
  // Each case gets an engine of its own, so no case sees the edits of another.
  for (const auto& c : cases) testing::run_command_case(c, testing::vector_edit_engine());
}

// The same offset of 10 lands differently depending on the space a command takes it in. The
// expected points tell a local offset from a page offset that went through the inverse of the
// frame's transform.
TEST(VectorEditMoves, EachSpaceAsItsCommandNamesIt) {
  struct Case {
    const char* name;
    std::optional<geom::Transform> frame;
    std::string_view command;
    std::string_view args;
    Point local;  // vertex 2 of vector 21 (10, 10) afterwards, before the refit shifts it
    std::size_t steps = 2;  // the edit's own step after the one before it; none for no move
  };
  // The second transform has determinant 0: page x has no counterpart in the layer, so there is no
  // inverse to take an offset through.
  const geom::Transform doubled{2, 0, 0, 2, 0, 0};
  const geom::Transform flat{0, 0, 0, 1, 0, 0};
  // Under the doubled frame a page offset of 10 becomes 10 / 2 = 5 locally, so x goes from 10 to
  // 15, while moveVertices adds the full 10 and gives 20. The text "12px" reads as 12 and gives 10
  // + 6 = 16. Had nudge obeyed the listed vertex 0, vertex 2 would have stayed at 10.
  const Case cases[] = {
      {"moveVertices is local", doubled, "vector.edit.moveVertices", R"({"dx": 10})", {20, 10}},
      {"nudge is page units: a frame scaled by 2 halves it", doubled, "vector.edit.nudge", R"({"dx": 10})",
       {15, 10}},
      {"nudge in a quarter-turned frame turns the offset", std::nullopt, "vector.edit.nudge", R"({"dx": 10})",
       {10, 0}},
      {"nudge in a frame scaled to 0 in x moves nothing", flat, "vector.edit.nudge", R"({"dx": 10})", {10, 10},
       1},
      {"nudge reads 12px text and ignores vertices", doubled, "vector.edit.nudge",
       R"({"dx": "12px", "vertices": [0]})", {16, 10}},
  };
  for (const Case& c : cases) {
    Engine e = editing("[21]", R"({"vertices": [2]})", c.frame);
    ASSERT_EQ(vector_answer(e, c.command, c.args), R"({"ok":true})") << c.name;
    // Undo the refit's shift to compare in the layer's first coordinates.
    const doc::Node* layer = tab_of(e).document->node(21);
    // Adding e and f alone is enough because the layer has no scale or turn of its own within the
    // frame.
    const Point at{network_of(e, 21).vertices[2].x + layer->transform.e,
                   network_of(e, 21).vertices[2].y + layer->transform.f};
    expect_near(at, c.local, c.name);
    // The nudge that moves nothing must leave the one earlier step alone, so its case expects 1.
    EXPECT_EQ(tab_of(e).undo.size(), c.steps) << c.name;
  }
}

// Vertex 0 starts in the top left corner of a 100 by 100 layer at (0, 200). Moving it by (-10, -5)
// takes it outside the box, so the refit has to move the layer's origin and grow its size by the
// same amounts, and shift the stored vertices back to match.
TEST(VectorEditMoves, MovingPastTheOriginRefitsAndKeepsTheOtherPoints) {
  Engine e = editing("[19]", R"({"vertices": [0]})");
  // Kept as a page position because the local coordinates of vertex 2 change in the refit even
  // though the point stays in place.
  const Point far = page_point(e, 19, 2);
  ASSERT_EQ(vector_answer(e, "vector.edit.moveVertices", R"({"dx": -10, "dy": -5})"), R"({"ok":true})");
  const doc::Node* layer = tab_of(e).document->node(19);
  // The origin goes from (0, 200) to (-10, 195), and the size from 100 by 100 to 110 by 105.
  EXPECT_EQ(layer->transform.e, -10);
  EXPECT_EQ(layer->transform.f, 195);
  EXPECT_EQ(layer->width, 110);
  EXPECT_EQ(layer->height, 105);
  expect_near(page_point(e, 19, 0), {-10, 195}, "the moved point");
  expect_near(page_point(e, 19, 2), far, "the other points stay");
  // The moved point is now the leftmost one, so it lies on the left edge of the refitted box, at
  // local x 0.
  EXPECT_EQ(network_of(e, 19).vertices[0].x, 0);
}

TEST(VectorEditMoves, OneNudgeOverSeveralLayersIsOneStep) {
  Engine e = editing("[19, 21]", R"({"vertices": [1]})");
  // The point of the second layer is set straight in the session, so that each layer has a
  // different point selected: vertex 1 in 19 and vertex 0 in 21.
  tab_of(e).edit.vector_edit->others[0].vertices = {0};
  const Point path = page_point(e, 19, 1);
  const Point inner = page_point(e, 21, 0);
  ASSERT_EQ(vector_answer(e, "vector.edit.nudge", R"({"dx": 3, "dy": 4})"), R"({"ok":true})");
  // Both points must move by (3, 4) on the page, although layer 21 sits in a turned frame and
  // needs another local offset than layer 19.
  expect_near(page_point(e, 19, 1), path + Point{3, 4}, "active layer");
  expect_near(page_point(e, 21, 0), inner + Point{3, 4}, "other layer");
  ASSERT_EQ(tab_of(e).undo.size(), 2u);
  EXPECT_EQ(tab_of(e).undo.back().title, "Nudge points");
  // A single undo has to bring back both layers, which shows that the nudge was not recorded per
  // layer.
  ASSERT_EQ(vector_answer(e, "edit.undo"), R"({"undone":true})");
  expect_near(page_point(e, 19, 1), path, "undone");
  expect_near(page_point(e, 21, 0), inner, "undone");
}

// With nothing to act on, the point commands of vector edit mode answer
// as always but keep the very document they found: no undo step that
// changes nothing, so that Undo then takes back the last real change.
// Two layers are edited, neither with a point selected.
TEST(VectorEditNothingSelected, CommandsRecordNoStepThatChangesNothing) {
  struct Case {
    std::string_view command;
    std::string_view args;
    std::string_view answer;
  };
  constexpr std::string_view kOk = R"({"ok":true})";
  // An empty list and indexes that name nothing, such as 99 or -1, count as nothing to act on and
  // are no errors. The two join commands report a count, so they answer 0 joins where the others
  // answer ok.
  const Case cases[] = {
      {"vector.edit.delete", "{}", kOk},
      {"vector.edit.delete", R"({"vertices": []})", kOk},
      {"vector.edit.delete", R"({"vertices": [99], "segments": [99, -1]})", kOk},
      {"vector.deleteHeal", "{}", kOk},
      {"vector.deleteHeal", R"({"vertices": [99]})", kOk},
      {"vector.edit.nudge", R"({"dx": 1})", kOk},
      {"vector.edit.moveVertices", R"({"dx": 1, "dy": 2})", kOk},
      {"vector.edit.mirroring", R"({"mode": "angle"})", kOk},
      {"vector.edit.smooth", "{}", kOk},
      {"vector.edit.smooth", R"({"smooth": false})", kOk},
      {"vector.edit.cornerRadius", R"({"radius": 4})", kOk},
      {"vector.edit.strokeCap", R"({"cap": "round"})", kOk},
      {"vector.edit.strokeJoin", R"({"join": "bevel"})", kOk},
      {"vector.join", "{}", R"({"joins":0})"},
      {"vector.smoothJoin", "{}", R"({"joins":0})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.command) + " " + std::string(c.args));
    Engine e = editing("[19, 21]");
    // Holds on to the document as it was, so that the check below can compare identity and not
    // just content.
    const auto before = tab_of(e).document;
    const std::size_t steps = tab_of(e).undo.size();
    EXPECT_EQ(vector_answer(e, c.command, c.args), c.answer);
    EXPECT_EQ(tab_of(e).undo.size(), steps) << "an undo step for nothing";
    // same_record is stricter than equality: a command that copied the document and changed
    // nothing in the copy would still fail here.
    EXPECT_TRUE(tab_of(e).document.same_record(before)) << "the document was replaced by an equal copy";
    EXPECT_TRUE(tab_of(e).edit.vector_edit.has_value()) << "still in vector edit mode";
  }
}

// The position is that of the top left of the selected points' box, here given in x only. Vertex 1
// ends at x 30, and both points keep their y of 0 and 10 because an axis left out is not moved.
TEST(VectorEditMoves, PositionPlacesTheTopLeftInTheParent) {
  Engine e = editing("[21]", R"({"vertices": [1, 2]})");
  // Vector 21 sits untransformed in its frame: parent and local agree.
  ASSERT_EQ(vector_answer(e, "vector.edit.position", R"({"x": 30})"), R"({"ok":true})");
  const doc::Node* layer = tab_of(e).document->node(21);
  const doc::VectorNetwork& n = network_of(e, 21);
  EXPECT_EQ(n.vertices[1].x + layer->transform.e, 30);
  EXPECT_EQ(n.vertices[1].y + layer->transform.f, 0);
  EXPECT_EQ(n.vertices[2].y + layer->transform.f, 10);
}

TEST(VectorEditHandles, PageOffsetsAndPointsGoThroughTheLayersTransform) {
  struct Case {
    const char* name;
    std::optional<geom::Transform> frame;
    std::string_view command;
    std::string_view args;
    Point ta;  // segment 0's start handle afterwards
  };
  // One frame can be inverted and the other cannot, which separates handle commands that need the
  // inverse from setHandle, which writes local values and works in both.
  const geom::Transform wide{2, 0, 0, 1, 0, 0};
  const geom::Transform flat{0, 0, 0, 1, 0, 0};
  // A page offset of 10 is 5 locally in the wide frame. For the bend, page (10, 2) is local (5,
  // 2), which lies 2 off the middle of the edge from (0, 0) to (10, 0). The middle of a cubic
  // moves by 3/8 of the sum of its handles, so each handle gets 8/3 in y: 3/8 * 16/3 = 2. In x the
  // start handle lies a third along the edge, at 10/3.
  const Case cases[] = {
      {"moveHandles in a frame scaled by 2 in x", wide, "vector.edit.moveHandles",
       R"({"handles": [[0, true]], "dx": 10})", {5, 0}},
      {"moveHandles in a frame scaled to 0 in x", flat, "vector.edit.moveHandles",
       R"({"handles": [[0, true]], "dx": 10})", {0, 0}},
      {"bend in a frame scaled to 0 in x", flat, "vector.edit.bend",
       R"({"segment": 0, "x": 5, "y": 5})", {0, 0}},
      {"bend through the page point (10, 2) at the middle", wide, "vector.edit.bend",
       R"({"segment": 0, "x": 10, "y": 2})", {10.0 / 3, 8.0 / 3}},
      {"setHandle is local", flat, "vector.edit.setHandle", R"({"segment": 0, "x": 4, "y": 3})", {4, 3}},
  };
  for (const Case& c : cases) {
    Engine e = editing("[21]", "{}", c.frame);
    ASSERT_EQ(vector_answer(e, c.command, c.args), R"({"ok":true})") << c.name;
    expect_near(network_of(e, 21).segments[0].ta, c.ta, c.name);
    // Unlike the nudge in a flat frame, these commands record their step even where the handle
    // stays at (0, 0).
    EXPECT_EQ(tab_of(e).undo.size(), 2u) << c.name;
  }
}

TEST(VectorEditHandles, AddingAPointSelectsItAlone) {
  Engine e = editing("[19]", R"({"vertices": [0], "segments": [1]})");
  // The square has vertices 0 to 3, so the new one gets index 4. The parameter is also accepted as
  // text with a unit.
  EXPECT_EQ(vector_answer(e, "vector.edit.addVertex", R"({"segment": 1, "t": "0.25px"})"), R"({"vertex":4})");
  // The earlier selection of vertex 0 and segment 1 must be gone, or the next command would act on
  // those as well.
  EXPECT_EQ(tab_of(e).edit.vector_edit->vertices, (std::vector<std::uint64_t>{4}));
  EXPECT_TRUE(tab_of(e).edit.vector_edit->segments.empty());
  EXPECT_EQ(network_of(e, 19).segments.size(), 5u);
  EXPECT_EQ(tab_of(e).undo.back().title, "Add point");
}

TEST(VectorEditHandles, SmoothAndSharpen) {
  // The square's corner 2 smoothed: handles along the line from 3 to 1.
  Engine e = editing("[19]", R"({"vertices": [2]})");
  ASSERT_EQ(vector_answer(e, "vector.edit.smooth", "{}"), R"({"ok":true})");
  const doc::VectorNetwork& n = network_of(e, 19);
  // Vertex 3 is at (0, 100) and vertex 1 at (100, 0), so the direction is (100, -100) over its
  // length of about 141.42. The handle is a third of the 100 long side, which gives about (23.57,
  // -23.57).
  expect_near(n.segments[1].tb, Point{100, -100} / std::hypot(100, 100) * (100.0 / 3), "towards 1");
  EXPECT_EQ(n.vertices[2].mirror, doc::HandleMirror::Angle);
  // The word "off" is read as false. Sharpening then clears the handles on both sides of the
  // corner and its mirroring too.
  ASSERT_EQ(vector_answer(e, "vector.edit.smooth", R"({"smooth": "off"})"), R"({"ok":true})");
  EXPECT_EQ(network_of(e, 19).segments[1].tb, Point{});
  EXPECT_EQ(network_of(e, 19).segments[2].ta, Point{});
  EXPECT_FALSE(network_of(e, 19).vertices[2].mirror);
}

TEST(VectorEditPointSettings, CapsJoinsAndRadii) {
  struct Case {
    std::string_view command;
    std::string_view args;
    std::optional<doc::StrokeCap> cap;
    double radius;
  };
  // Cap names match whatever their case, with a space or an underscore between words and with
  // blanks around them. Radii are held to the range from 0 to 1,000,000: -5 becomes 0 and 2e6
  // becomes 1,000,000.
  const Case cases[] = {
      {"vector.edit.strokeCap", R"({"cap": "Line Arrow"})", doc::StrokeCap::LineArrow, 0},
      {"vector.edit.strokeCap", R"({"cap": "line_arrow"})", doc::StrokeCap::LineArrow, 0},
      {"vector.edit.strokeCap", R"({"cap": "LINE_ARROW"})", doc::StrokeCap::LineArrow, 0},
      {"vector.edit.strokeCap", R"({"cap": " round "})", doc::StrokeCap::Round, 0},
      {"vector.edit.cornerRadius", R"({"radius": -5})", std::nullopt, 0},
      {"vector.edit.cornerRadius", R"({"radius": 2e6})", std::nullopt, 1'000'000},
      {"vector.edit.cornerRadius", R"({"radius": "8px"})", std::nullopt, 8},
  };
  for (const Case& c : cases) {
    // One segment selected and no point: both its ends change.
    Engine e = editing("[19]", R"({"segments": [1]})");
    ASSERT_EQ(vector_answer(e, c.command, c.args), R"({"ok":true})") << c.args;
    const doc::VectorNetwork& n = network_of(e, 19);
    // Segment 1 runs between vertices 1 and 2. Vertex 0 lies outside the selection and is checked
    // below to have kept no cap.
    for (std::size_t v : {1, 2}) {
      EXPECT_EQ(n.vertices[v].cap, c.cap) << c.args;
      EXPECT_EQ(n.vertices[v].radius, c.radius) << c.args;
    }
    EXPECT_FALSE(n.vertices[0].cap);
  }
  // null gives the points back the layer's own setting.
  Engine e = editing("[19]", R"({"vertices": [0]})");
  ASSERT_EQ(vector_answer(e, "vector.edit.strokeJoin", R"({"join": "BEVEL"})"), R"({"ok":true})");
  EXPECT_EQ(network_of(e, 19).vertices[0].join, doc::StrokeJoin::Bevel);
  // Vertex 77 does not exist and is passed over, so the command still succeeds for vertex 0.
  ASSERT_EQ(vector_answer(e, "vector.edit.strokeJoin", R"({"join": null, "vertices": [0, 77]})"), R"({"ok":true})");
  EXPECT_FALSE(network_of(e, 19).vertices[0].join);
}

TEST(VectorEditConnect, ClosingAnOpenPathAddsItsRegion) {
  Engine e = editing("[15]");  // the line, now a vector of one segment without regions
  ASSERT_EQ(network_of(e, 15).segments.size(), 1u);
  ASSERT_EQ(vector_answer(e, "vector.edit.addVertex", R"({"segment": 0})"), R"({"vertex":2})");
  // Pulling the new middle point 40 down turns the straight line into two sides of a triangle.
  // Without this the closed path would enclose no area.
  ASSERT_EQ(vector_answer(e, "vector.edit.moveVertices", R"({"vertices": [2], "dy": 40})"), R"({"ok":true})");
  // The index 1.5 is cut down to 1, so the new segment joins the line's two ends, and it gets
  // index 2 after the two halves 0 and 1.
  EXPECT_EQ(vector_answer(e, "vector.edit.connect", R"({"a": 1.5, "b": 0})"), R"({"segment":2})");
  const doc::VectorNetwork& n = network_of(e, 15);
  ASSERT_EQ(n.regions.size(), 1u);
  EXPECT_EQ(n.regions[0].loops, (std::vector<std::vector<std::uint64_t>>{{2, 0, 1}}));
  EXPECT_EQ(tab_of(e).undo.back().title, "Connect points");
}

}  // namespace
}  // namespace sketvane::engine::vectoredit
