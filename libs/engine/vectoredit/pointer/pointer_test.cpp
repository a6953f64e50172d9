// The vector edit pointer through `handle_pointer`, as the canvas and the
// control protocol drive it: presses, drags and releases of each drag kind,
// checked in the document, the vector edit selection, the overlay and the
// undo stack.

#include "engine/vectoredit/pointer/pointer.hpp"

#include <fmt/core.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include "engine/core/pointer_state.hpp"
#include "engine/core/undo.hpp"
#include "engine/vectoredit/pointer/drag_edits.hpp"
#include "engine/vectoredit/pointer/pointer_p.hpp"
#include "engine/vectoredit/pointer/pointer_test_fixture.hpp"
#include "engine/vectoredit/pointer/session_updates.hpp"
#include "engine/vectoredit/region_hatching.hpp"
#include "engine/vectoredit/vector_hits.hpp"

namespace sketvane::engine::vectoredit {
namespace {

using testing::VectorCanvas;
using Indices = std::vector<std::uint64_t>;

TEST(VectorPointer, DraggingAPointMovesItAsOneUndoStep) {
  VectorCanvas c;
  const std::size_t before = c.undo_count();
  EXPECT_EQ(c.send(R"({"kind":"drag","x":100,"y":200,"to":[130,210],"steps":4})"), "");
  EXPECT_AT(c.page(1), 130, 210);
  EXPECT_AT(c.page(0), 0, 200);
  EXPECT_AT(c.page(2), 100, 300);
  EXPECT_EQ(c.undo_count(), before + 1);
  EXPECT_EQ(c.last_undo_title(), "Move points");
  EXPECT_EQ(c.session().vertices, Indices{1});
  EXPECT_FALSE(c.tab().gesture.has_value());
  EXPECT_TRUE(std::holds_alternative<std::monostate>(pointer_state(c.engine).drag));

  EXPECT_EQ(c.run("edit.undo"), R"({"undone":true})");
  EXPECT_AT(c.page(1), 100, 200);
}

TEST(VectorPointer, StepsAreAbsoluteAndNearThePressKeepTheLastMove) {
  VectorCanvas c;
  EXPECT_EQ(c.send(R"({"kind":"down","x":100,"y":200})"), "");
  EXPECT_EQ(c.send(R"({"kind":"move","x":100.5,"y":200.5})"), "");
  EXPECT_AT(c.page(1), 100, 200);
  EXPECT_EQ(c.send(R"({"kind":"move","x":130,"y":210})"), "");
  EXPECT_EQ(c.send(R"({"kind":"move","x":120,"y":205})"), "");
  EXPECT_AT(c.page(1), 120, 205);
  // Back within a screen point of the press: the last larger move stays.
  EXPECT_EQ(c.send(R"({"kind":"move","x":100.5,"y":200})"), "");
  EXPECT_AT(c.page(1), 120, 205);

  // Shift keeps the larger component (the vertical one on a tie); a move
  // that gives the same result installs nothing.
  EXPECT_EQ(c.send(R"({"kind":"move","x":110,"y":210,"shift":true})"), "");
  EXPECT_AT(c.page(1), 100, 210);
  EXPECT_EQ(c.send(R"({"kind":"move","x":140,"y":203,"shift":true})"), "");
  EXPECT_AT(c.page(1), 140, 200);
  const std::uint64_t counter = c.tab().change_counter;
  EXPECT_EQ(c.send(R"({"kind":"move","x":140,"y":201,"shift":true})"), "");
  EXPECT_EQ(c.tab().change_counter, counter);
  EXPECT_EQ(c.send(R"({"kind":"up","x":140,"y":201,"shift":true})"), "");
  EXPECT_EQ(c.last_undo_title(), "Move points");
}

TEST(VectorPointer, ClicksWithoutMovement) {
  struct Case {
    const char* what;
    const char* tool;
    const char* select;
    const char* click;
    std::size_t undo_steps;
    std::string title;
    Indices vertices;
    std::size_t points;
  };
  const std::vector<Case> cases{
      {"a point is selected, nothing recorded", "move", "[]", R"("x":100,"y":200)", 0, "", {1}, 4},
      {"Shift adds a point", "move", "[0]", R"("x":100,"y":200,"shift":true)", 0, "", {0, 1}, 4},
      {"Shift takes a selected point away", "move", "[0,1]", R"("x":100,"y":200,"shift":true)", 0, "", {0}, 4},
      {"Alt on a segment adds a point and keeps it", "move", "[0]", R"("x":100,"y":250,"alt":true)", 1, "Add point",
       {4}, 5},
      {"inside the box of points, the selection goes", "move", "[0,2]", R"("x":50,"y":250)", 0, "", {}, 4},
      {"a bend click on a curved point takes its handles", "bend", "[]", R"("x":0,"y":200)", 1, "Bend", {0}, 4},
      {"a bend click on a sharp point records nothing", "bend", "[]", R"("x":100,"y":300)", 0, "", {2}, 4},
  };
  for (const Case& k : cases) {
    VectorCanvas c;
    c.run("vector.edit.tool", std::string(R"({"tool":")") + k.tool + "\"}");
    c.run("vector.edit.select", std::string(R"({"vertices":)") + k.select + "}");
    const std::size_t before = c.undo_count();
    EXPECT_EQ(c.send(std::string(R"({"kind":"click",)") + k.click + "}"), "") << k.what;
    EXPECT_EQ(c.undo_count(), before + k.undo_steps) << k.what;
    if (k.undo_steps) { EXPECT_EQ(c.last_undo_title(), k.title) << k.what; }
    EXPECT_EQ(c.session().vertices, k.vertices) << k.what;
    EXPECT_EQ(c.points(), k.points) << k.what;
    EXPECT_FALSE(c.tab().gesture.has_value()) << k.what;
  }
  // The bend click left the point without handles.
  VectorCanvas bent;
  bent.run("vector.edit.tool", R"({"tool":"bend"})");
  EXPECT_EQ(bent.send(R"({"kind":"click","x":0,"y":200})"), "");
  EXPECT_EQ(bent.segment(0).ta, (geom::Point{0, 0}));
}

TEST(VectorPointer, AltDragAddsAPointAndDragsIt) {
  VectorCanvas c;
  const std::size_t before = c.undo_count();
  EXPECT_EQ(c.send(R"({"kind":"drag","x":100,"y":250,"alt":true,"to":[130,250],"steps":3})"), "");
  ASSERT_EQ(c.points(), 5u);
  EXPECT_AT(c.page(4), 130, 250);
  EXPECT_AT(c.page(1), 100, 200);
  EXPECT_EQ(c.undo_count(), before + 1);
  EXPECT_EQ(c.last_undo_title(), "Add point");
}

TEST(VectorPointer, DraggingASegmentMovesBothEnds) {
  VectorCanvas c;
  EXPECT_EQ(c.send(R"({"kind":"drag","x":100,"y":250,"to":[110,260]})"), "");
  EXPECT_AT(c.page(1), 110, 210);
  EXPECT_AT(c.page(2), 110, 310);
  EXPECT_AT(c.page(0), 0, 200);
  EXPECT_EQ(c.last_undo_title(), "Move segment");
  EXPECT_EQ(c.session().segments, Indices{1});
  EXPECT_TRUE(c.session().vertices.empty());
}

TEST(VectorPointer, MarqueeAndLassoSelectPointsWithoutAnUndoStep) {
  VectorCanvas c;
  const std::size_t before = c.undo_count();
  EXPECT_EQ(c.send(R"({"kind":"down","x":-10,"y":190})"), "");
  EXPECT_EQ(c.send(R"({"kind":"move","x":110,"y":250})"), "");
  EXPECT_EQ(c.engine.overlay.marquee, (Quad{-10, 190, 110, 250}));
  EXPECT_EQ(c.session().vertices, (Indices{0, 1}));
  EXPECT_EQ(c.send(R"({"kind":"up","x":110,"y":250})"), "");
  EXPECT_FALSE(c.engine.overlay.marquee.has_value());
  EXPECT_EQ(c.undo_count(), before);

  c.run("vector.edit.tool", R"({"tool":"lasso"})");
  for (const char* step : {R"({"kind":"down","x":-20,"y":180})", R"({"kind":"move","x":130,"y":180})",
                           R"({"kind":"move","x":130,"y":320})", R"({"kind":"move","x":50,"y":320})"})
    EXPECT_EQ(c.send(step), "");
  EXPECT_EQ(c.engine.overlay.lasso.size(), 4u);
  EXPECT_EQ(c.session().vertices, (Indices{0, 1, 2}));
  EXPECT_EQ(c.send(R"({"kind":"up","x":50,"y":320})"), "");
  EXPECT_TRUE(c.engine.overlay.lasso.empty());
  EXPECT_EQ(c.undo_count(), before);
}

TEST(VectorPointer, MarqueeTakesTheLeftAndTopEdgesButNotTheRightAndBottom) {
  VectorCanvas c;
  const std::vector<EditedLayer> bases{EditedLayer{.id = 19}};
  ASSERT_TRUE(marquee_select_points(c.engine, bases, {0, 200, 100, 300}).has_value());
  EXPECT_EQ(c.session().vertices, Indices{0});
  // The base points come first, then the new ones, each once.
  const std::vector<EditedLayer> kept{EditedLayer{.vertices = {2, 0}, .id = 19}};
  ASSERT_TRUE(marquee_select_points(c.engine, kept, {-1, 199, 101, 201}).has_value());
  EXPECT_EQ(c.session().vertices, (Indices{2, 0, 1}));
}

TEST(VectorPointer, EmptyCanvasNearTheLayersStartsAMarqueeFartherAwayLeavesTheMode) {
  VectorCanvas c;
  c.run("vector.edit.select", R"({"vertices":[2]})");
  // 24 screen points around the layer's extent count as near.
  EXPECT_EQ(c.send(R"({"kind":"down","x":-20,"y":250})"), "");
  EXPECT_TRUE(c.editing());
  EXPECT_TRUE(c.session().vertices.empty());
  EXPECT_EQ(c.send(R"({"kind":"up","x":-20,"y":250})"), "");

  c.run("vector.edit.select", R"({"vertices":[2]})");
  EXPECT_EQ(c.send(R"({"kind":"click","x":-400,"y":-300,"shift":true})"), "");
  EXPECT_TRUE(c.editing());
  EXPECT_EQ(c.session().vertices, Indices{2});

  // Far away the press leaves vector edit mode and goes on as a press of
  // the move tool on the page.
  EXPECT_EQ(c.send(R"({"kind":"click","x":-400,"y":-300})"), "");
  EXPECT_FALSE(c.editing());
}

TEST(VectorPointer, HandleAndBendDrags) {
  VectorCanvas c;
  c.run("vector.edit.select", R"({"vertices":[0]})");
  // The start handle of segment 0 shows at (30, 200) once point 0 is selected.
  EXPECT_EQ(c.send(R"({"kind":"drag","x":30,"y":200,"to":[30,180]})"), "");
  EXPECT_EQ(c.last_undo_title(), "Edit handle");
  EXPECT_EQ(c.segment(0).ta, (geom::Point{30, -20}));
  EXPECT_EQ(c.session().handles, (std::vector<HandleRef>{{0, true}}));

  // Cmd with the move tool bends the segment through the pointer.
  EXPECT_EQ(c.send(R"({"kind":"drag","x":100,"y":250,"cmd":true,"to":[130,250]})"), "");
  EXPECT_EQ(c.last_undo_title(), "Bend");
  const doc::Segment& s = c.segment(1);
  const geom::Point a = c.page(1), b = c.page(2);
  // The curve's middle lies on the pointer.
  const double mx = 0.125 * a.x + 0.375 * (a.x + s.ta.x) + 0.375 * (b.x + s.tb.x) + 0.125 * b.x;
  EXPECT_NEAR(mx, 130, 1e-6);
  EXPECT_AT(a, 100, 200);
}

TEST(VectorPointer, BoxOfSelectedPointsMovesTurnsAndScales) {
  {
    VectorCanvas c;
    c.run("vector.edit.select", R"({"vertices":[0,2]})");
    EXPECT_EQ(c.send(R"({"kind":"drag","x":50,"y":250,"to":[60,250]})"), "");
    EXPECT_AT(c.page(0), 10, 200);
    EXPECT_AT(c.page(2), 110, 300);
    EXPECT_AT(c.page(1), 100, 200);
    EXPECT_EQ(c.last_undo_title(), "Move points");
  }
  {
    // Outside a corner the box turns about its centre, by 15° steps with
    // Shift; the box drawn turns with it.
    VectorCanvas c;
    c.run("vector.edit.select", R"({"vertices":[0,2]})");
    const double r = std::hypot(60, 60);
    const double to = (45 + 91) * std::numbers::pi / 180;
    const std::string x = std::to_string(50 + r * std::cos(to)), y = std::to_string(250 + r * std::sin(to));
    EXPECT_EQ(c.send(R"({"kind":"down","x":110,"y":310,"shift":true})"), "");
    EXPECT_EQ(c.send(R"({"kind":"move","x":)" + x + R"(,"y":)" + y + R"(,"shift":true})"), "");
    const auto* drag = std::get_if<VectorEditDrag>(&pointer_state(c.engine).drag);
    ASSERT_TRUE(drag && std::holds_alternative<RotatePointsDrag>(drag->drag));
    EXPECT_DOUBLE_EQ(std::get<RotatePointsDrag>(drag->drag).angle, 90);
    const auto* cursor = std::get_if<Cursor::Rotate>(&c.engine.overlay.cursor.value);
    ASSERT_NE(cursor, nullptr);
    EXPECT_NEAR(cursor->angle, 136, 1e-6);
    const auto box = vector_points_box(c.engine);
    ASSERT_TRUE(box.has_value());
    EXPECT_AT((*box)[0], 100, 200);
    EXPECT_EQ(c.send(R"({"kind":"up","x":)" + x + R"(,"y":)" + y + R"(,"shift":true})"), "");
    EXPECT_AT(c.page(0), 100, 200);
    EXPECT_AT(c.page(2), 0, 300);
    EXPECT_EQ(c.last_undo_title(), "Rotate points");
  }
  {
    // A corner on a point scales the box from the opposite corner; with
    // Shift and no movement it only toggles that point.
    VectorCanvas c;
    c.run("vector.edit.select", R"({"vertices":[0,2]})");
    EXPECT_EQ(c.send(R"({"kind":"drag","x":100,"y":300,"to":[150,350]})"), "");
    EXPECT_AT(c.page(2), 150, 350);
    EXPECT_AT(c.page(0), 0, 200);
    EXPECT_EQ(c.last_undo_title(), "Scale points");
    const std::size_t before = c.undo_count();
    EXPECT_EQ(c.send(R"({"kind":"click","x":150,"y":350,"shift":true})"), "");
    EXPECT_EQ(c.undo_count(), before);
    EXPECT_EQ(c.session().vertices, Indices{0});
  }
}

TEST(VectorPointer, APressOnAnotherEditedLayerMakesItActive) {
  VectorCanvas c("[19,21]");
  c.run("vector.edit.select", R"({"vertices":[3]})");
  // Inner's point 0 lies at (100, 400) on the page (its frame is turned).
  EXPECT_EQ(c.send(R"({"kind":"drag","x":100,"y":400,"to":[100,420]})"), "");
  EXPECT_EQ(c.session().id, 21u);
  ASSERT_EQ(c.session().others.size(), 1u);
  EXPECT_EQ(c.session().others[0].id, 19u);
  EXPECT_TRUE(c.session().others[0].vertices.empty()) << "a press on an unselected point selects only it";
  EXPECT_AT(c.page(0, 21), 100, 420);

  // A press on a selected point moves the other layer's selection too.
  c.tab().edit.vector_edit->others[0].vertices = {3};
  EXPECT_EQ(c.send(R"({"kind":"drag","x":100,"y":420,"to":[110,420]})"), "");
  EXPECT_AT(c.page(0, 21), 110, 420);
  EXPECT_AT(c.page(3, 19), 10, 300);
}

TEST(VectorPointer, PenClicksAndDrags) {
  VectorCanvas c;
  c.run("vector.edit.tool", R"({"tool":"pen"})");
  const std::size_t before = c.undo_count();
  // A press on a point with no path open continues from it; nothing to undo.
  EXPECT_EQ(c.send(R"({"kind":"click","x":100,"y":200})"), "");
  EXPECT_EQ(c.session().anchor, std::optional<std::uint64_t>{1});
  EXPECT_EQ(c.undo_count(), before);
  // A drag places a point joined from the open end and pulls its handle.
  EXPECT_EQ(c.send(R"({"kind":"drag","x":150,"y":150,"to":[170,150]})"), "");
  ASSERT_EQ(c.points(), 5u);
  EXPECT_AT(c.page(4), 150, 150);
  EXPECT_EQ(c.session().anchor, std::optional<std::uint64_t>{4});
  EXPECT_EQ(c.session().pen_handle, (std::optional<std::pair<double, double>>{{20, 0}}));
  EXPECT_EQ(c.undo_count(), before + 1);
  EXPECT_EQ(c.last_undo_title(), "Pen");
  // The hover's rubber band runs from the open end to the pointer.
  EXPECT_EQ(c.send(R"({"kind":"hover","x":200,"y":120})"), "");
  EXPECT_EQ(c.engine.overlay.rubber, (Quad{150, 150, 200, 120}));
  // A double click ends the path anywhere and stays in the mode.
  EXPECT_EQ(c.send(R"({"kind":"double","x":100,"y":250})"), "");
  EXPECT_FALSE(c.session().anchor.has_value());
  EXPECT_TRUE(c.editing());
}

TEST(VectorPointer, HoverShowsWhatAPressWouldDo) {
  struct Case {
    const char* what;
    const char* tool;
    const char* hover;
    Cursor cursor;
    bool hit;
  };
  const std::vector<Case> cases{
      {"Cmd over empty canvas", "move", R"("x":-50,"y":250,"cmd":true)", {Cursor::Crosshair{}}, false},
      {"Cmd over a point", "move", R"("x":100,"y":200,"cmd":true)", {Cursor::Pen{PenCursor::Bend}}, true},
      {"Alt over a segment", "move", R"("x":100,"y":250,"alt":true)", {Cursor::Pen{PenCursor::Add}}, true},
      {"the pen over a point", "pen", R"("x":100,"y":200)", {Cursor::Pen{PenCursor::Close}}, true},
      {"the pen over a segment", "pen", R"("x":100,"y":250)", {Cursor::Pen{PenCursor::Add}}, true},
      {"the lasso", "lasso", R"("x":100,"y":200)", {Cursor::Crosshair{}}, true},
      {"the width tool shows no point", "width", R"("x":100,"y":200)", {Cursor::Crosshair{}}, false},
  };
  for (const Case& k : cases) {
    VectorCanvas c;
    c.run("vector.edit.tool", std::string(R"({"tool":")") + k.tool + "\"}");
    const std::uint64_t counter = c.tab().change_counter;
    EXPECT_EQ(c.send(std::string(R"({"kind":"hover",)") + k.hover + "}"), "") << k.what;
    EXPECT_EQ(c.engine.overlay.cursor, k.cursor) << k.what;
    EXPECT_EQ(c.engine.overlay.vector_hover.has_value(), k.hit) << k.what;
    EXPECT_GT(c.tab().change_counter, counter) << k.what;
  }
}

TEST(VectorPointer, DoubleClickOnEmptyCanvasLeavesTheModeOnlyWithTheMoveTool) {
  VectorCanvas c;
  c.run("vector.edit.tool", R"({"tool":"lasso"})");
  EXPECT_EQ(c.send(R"({"kind":"double","x":-300,"y":-300})"), "");
  EXPECT_TRUE(c.editing());
  c.run("vector.edit.tool", R"({"tool":"move"})");
  EXPECT_EQ(c.send(R"({"kind":"double","x":100,"y":200})"), "");
  EXPECT_TRUE(c.editing()) << "a point lies under the pointer";
  EXPECT_EQ(c.send(R"({"kind":"double","x":-300,"y":-300})"), "");
  EXPECT_FALSE(c.editing());
}

TEST(VectorPointer, AStepAfterTheGestureWasCancelledElsewhereFails) {
  VectorCanvas c;
  EXPECT_EQ(c.send(R"({"kind":"down","x":100,"y":200})"), "");
  EXPECT_EQ(c.send(R"({"kind":"move","x":120,"y":200})"), "");
  ASSERT_TRUE(cancel_gesture(c.engine).has_value());
  EXPECT_EQ(c.send(R"({"kind":"move","x":140,"y":200})"), "no gesture in progress");
  EXPECT_AT(c.page(1), 100, 200);
  // The drag is still there; its release takes it out and records nothing.
  EXPECT_TRUE(std::holds_alternative<VectorEditDrag>(pointer_state(c.engine).drag));
  const std::size_t before = c.undo_count();
  EXPECT_EQ(c.send(R"({"kind":"up","x":140,"y":200})"), "");
  EXPECT_EQ(c.undo_count(), before);
  EXPECT_TRUE(std::holds_alternative<std::monostate>(pointer_state(c.engine).drag));
}

TEST(VectorPointer, AStepWhoseResultIsNotFiniteInstallsNothing) {
  VectorCanvas c;
  // Points 0 and 3 far to the left: the refit carries them into the layer's
  // transform, so the layer sits at x = -1.7e308 and spans 1.7e308.
  ASSERT_EQ(c.run("vector.edit.moveVertices", R"({"vertices":[0,3],"dx":-1.7e308})"), R"({"ok":true})");
  ASSERT_TRUE(begin_gesture(c.engine, "Move points").has_value());
  ASSERT_TRUE(apply_move_points(c.engine, 19, std::nullopt, Indices{1}, {}, {5, 0}, {5, 0}).has_value());
  const DocHandle shown = c.tab().document;
  const struct {
    const char* what;
    Indices points;
    geom::Point delta;
    const char* error;
  } cases[] = {
      {"a point past the largest number", {1}, {1.7e308, 0}, "the move would take the points out of range"},
      {"a layer wider than the largest number",
       {0},
       {-1e308, 0},
       "the points would take the layer out of range"},
  };
  for (const auto& k : cases) {
    auto step = apply_move_points(c.engine, 19, std::nullopt, k.points, {}, k.delta, k.delta);
    ASSERT_FALSE(step.has_value()) << k.what;
    EXPECT_EQ(step.error().to_string(), k.error) << k.what;
    EXPECT_TRUE(c.tab().document.same_record(shown)) << k.what << ": the last good step stays";
  }
  EXPECT_TRUE(c.doc().node(19)->transform.is_finite());
}

TEST(VectorPointer, GestureStepChecksAndSkipsEqualResults) {
  VectorCanvas c;
  EXPECT_EQ(apply_move_points(c.engine, 19, std::nullopt, Indices{1}, {}, {5, 0}, {5, 0}).error().to_string(),
            "no gesture in progress");
  ASSERT_TRUE(begin_gesture(c.engine, "Move points").has_value());
  EXPECT_EQ(apply_move_points(c.engine, 13, std::nullopt, Indices{1}, {}, {5, 0}, {5, 0}).error().to_string(),
            "not a vector");
  // A point listed twice moves once.
  ASSERT_TRUE(apply_move_points(c.engine, 19, std::nullopt, Indices{1, 1}, {}, {5, 0}, {5, 0}).has_value());
  EXPECT_AT(c.page(1), 105, 200);
  const std::uint64_t counter = c.tab().change_counter;
  const DocHandle shown = c.tab().document;
  ASSERT_TRUE(apply_move_points(c.engine, 19, std::nullopt, Indices{1, 1}, {}, {5, 0}, {5, 0}).has_value());
  EXPECT_EQ(c.tab().change_counter, counter);
  EXPECT_TRUE(c.tab().document.same_record(shown));
  // Three selected handles: the grabbed one goes to the pointer, the
  // others keep their offsets plus the same change.
  const std::vector<HandleAtPress> others{{0, false, {-30, 0}}, {2, true, {0, 0}}};
  ASSERT_TRUE(apply_edit_handle(c.engine, 19, 0, true, {40, 10}, {30, 0}, others, true).has_value());
  EXPECT_EQ(c.segment(0).ta, (geom::Point{40, 10}));
  EXPECT_EQ(c.segment(0).tb, (geom::Point{-20, 10}));
  EXPECT_EQ(c.segment(2).ta, (geom::Point{10, 10}));
}

}  // namespace
}  // namespace sketvane::engine::vectoredit

namespace sketvane::engine::vectoredit {
namespace {

TEST(VectorPointer, GuidesComeInScreenCoordinatesCutToTheVisibleRectangle) {
  testing::VectorCanvas c;
  c.engine.overlay.guides = {MeasureLine{.x0 = 0, .y0 = 10, .x1 = 100, .y1 = 10},
                             MeasureLine{.x0 = 500, .y0 = 500, .x1 = 600, .y1 = 600},
                             MeasureLine{.x0 = 5, .y0 = -50, .x1 = 5, .y1 = 50, .dashed = true}};
  // Twice the page, shifted by (10, 20); the screen shows 0..150 by 0..100.
  const geom::Transform view{2, 0, 0, 2, 10, 20};
  const std::vector<MeasureLine> lines = vector_edit_guides(c.engine, view, {0, 0, 150, 100});
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], (MeasureLine{.x0 = 10, .y0 = 40, .x1 = 150, .y1 = 40}));
  EXPECT_EQ(lines[1], (MeasureLine{.x0 = 20, .y0 = 0, .x1 = 20, .y1 = 100, .dashed = true}));
  ASSERT_TRUE(exit_vector_edit(c.engine).has_value());
  c.engine.overlay.guides = {MeasureLine{.x0 = 0, .y0 = 10, .x1 = 100, .y1 = 10}};
  EXPECT_TRUE(vector_edit_guides(c.engine, view, {0, 0, 150, 100}).empty());
}

}  // namespace
}  // namespace sketvane::engine::vectoredit

namespace sketvane::engine::vectoredit {
namespace {

TEST(VectorPointer, CutClickSplitsCutDragCutsAlongTheLine) {
  {
    // A release 2.9 screen points from the press is a click: the point
    // comes apart into two, both selected.
    testing::VectorCanvas c;
    c.run("vector.edit.tool", R"({"tool":"cut"})");
    const std::size_t before = c.undo_count();
    EXPECT_EQ(c.send(R"({"kind":"down","x":100,"y":200})"), "");
    EXPECT_EQ(c.engine.overlay.rubber, (Quad{100, 200, 100, 200}));
    EXPECT_EQ(c.send(R"({"kind":"up","x":102.9,"y":200})"), "");
    EXPECT_EQ(c.points(), 5u);
    EXPECT_EQ(c.session().vertices, (Indices{1, 4}));
    EXPECT_EQ(c.undo_count(), before + 1);
    EXPECT_EQ(c.last_undo_title(), "Cut");
    EXPECT_FALSE(c.engine.overlay.rubber.has_value());
  }
  {
    // A line across the square cuts it into two layers, one undo step.
    testing::VectorCanvas c;
    c.run("vector.edit.tool", R"({"tool":"cut"})");
    const std::size_t before = c.undo_count();
    const std::size_t layers = c.doc().node(1)->children.size();
    EXPECT_EQ(c.send(R"({"kind":"drag","x":50,"y":150,"to":[50,350]})"), "");
    EXPECT_EQ(c.undo_count(), before + 1);
    EXPECT_EQ(c.last_undo_title(), "Cut");
    EXPECT_EQ(c.doc().node(1)->children.size(), layers + 1) << "a copy of the layer holds the other half";
  }
  {
    // A line that crosses nothing ends without an undo step or an error.
    testing::VectorCanvas c;
    c.run("vector.edit.tool", R"({"tool":"cut"})");
    const std::size_t before = c.undo_count();
    EXPECT_EQ(c.send(R"({"kind":"drag","x":-100,"y":-100,"to":[-50,-50]})"), "");
    EXPECT_EQ(c.undo_count(), before);
    EXPECT_FALSE(c.tab().gesture.has_value());
  }
}

TEST(VectorPointer, EraserSamplesAlongTheDragAndErases) {
  testing::VectorCanvas c;
  c.run("vector.edit.tool", R"({"tool":"eraser"})");
  const std::size_t before = c.undo_count();
  EXPECT_EQ(c.send(R"({"kind":"down","x":-1000,"y":250})"), "");
  // 8 screen points at zoom 1 on an unscaled layer; samples a third apart.
  const double spacing = 8.0 / 3;
  const std::string to = std::to_string(-1000 + 1000 * spacing);
  EXPECT_EQ(c.send(R"({"kind":"move","x":)" + to + R"(,"y":250})"), "");
  const auto* drag = std::get_if<VectorEditDrag>(&pointer_state(c.engine).drag);
  ASSERT_TRUE(drag);
  const auto& samples = std::get<EraserDrag>(drag->drag).samples;
  ASSERT_EQ(samples.size(), 501u) << "at most 500 samples a move";
  EXPECT_NEAR(samples.back().x, std::stod(to), 1e-6);
  EXPECT_NEAR(samples.back().y, 50, 1e-6) << "local: the layer sits at y 200";
  ASSERT_TRUE(c.engine.overlay.brush.has_value());
  EXPECT_EQ((*c.engine.overlay.brush)[2], 8);
  EXPECT_EQ(c.send(R"({"kind":"up","x":)" + to + R"(,"y":250})"), "");
  // The brush ran across the square at y 250 and cut both sides.
  EXPECT_EQ(vector_network_of(c.doc(), 19)->segments.size(), 6u);
  EXPECT_EQ(c.points(), 8u);
  EXPECT_EQ(c.undo_count(), before + 1);
  EXPECT_EQ(c.last_undo_title(), "Eraser");
}

TEST(VectorPointer, PaintBucketPressOutsideAnAreaStillDragsIntoOne) {
  testing::VectorCanvas c;
  c.run("vector.edit.tool", R"({"tool":"paint"})");
  ASSERT_EQ(vector_network_of(c.doc(), 19)->regions.size(), 1u);
  const std::size_t before = c.undo_count();
  EXPECT_EQ(c.send(R"({"kind":"click","x":-300,"y":-300})"), "");
  EXPECT_EQ(c.undo_count(), before) << "nothing painted, nothing recorded";
  // From outside into the square: its area is emptied (the first area met
  // decides), as one step.
  EXPECT_EQ(c.send(R"({"kind":"drag","x":-50,"y":250,"to":[50,250],"steps":4})"), "");
  EXPECT_TRUE(vector_network_of(c.doc(), 19)->regions.empty());
  EXPECT_EQ(c.undo_count(), before + 1);
  EXPECT_EQ(c.last_undo_title(), "Paint bucket");
}

TEST(VectorPointer, SessionUpdatesActOnTheLiveSessionAndAlwaysRedraw) {
  using Update = std::function<std::expected<void, CommandError>(Engine&)>;
  const std::vector<std::pair<const char*, Update>> updates{
      {"select_only_vertex", [](Engine& e) { return select_only_vertex(e, 2); }},
      {"select_only_segment", [](Engine& e) { return select_only_segment(e, 1); }},
      {"clear_vector_selection", [](Engine& e) { return clear_vector_selection(e); }},
      {"toggle_segment_selection", [](Engine& e) { return toggle_segment_selection(e, 1); }},
      {"set_handle_selection", [](Engine& e) { return set_handle_selection(e, {{0, true}}); }},
      {"set_point_selection", [](Engine& e) { return set_point_selection(e, true, {0}, 0, false); }},
      {"start_pen_from_vertex", [](Engine& e) { return start_pen_from_vertex(e, 3); }},
      {"set_width_point_selection", [](Engine& e) { return set_width_point_selection(e, 1); }},
      {"select_added_vertex", [](Engine& e) { return select_added_vertex(e, 3); }},
      {"select_cut_points", [](Engine& e) { return select_cut_points(e, {1, 4}); }},
      {"clear_segment_selection", [](Engine& e) { return clear_segment_selection(e); }},
  };
  for (const auto& [name, update] : updates) {
    Engine none;
    EXPECT_EQ(update(none).error().to_string(), "no open document") << name;
    Engine plain = testing::vector_edit_engine();
    const std::uint64_t counter = plain.active_tab()->change_counter;
    EXPECT_TRUE(update(plain).has_value()) << name;
    EXPECT_EQ(plain.active_tab()->change_counter, counter + 1) << name << ": no session, still a redraw";
  }

  testing::VectorCanvas c("[19,21]");
  c.tab().edit.vector_edit->others[0].vertices = {1};
  c.tab().edit.vector_edit->handles = {{0, true}};
  ASSERT_TRUE(select_only_vertex(c.engine, 2).has_value());
  EXPECT_EQ(c.session().vertices, Indices{2});
  ASSERT_EQ(c.session().others.size(), 1u) << "the other layer stays edited";
  EXPECT_TRUE(c.session().others[0].vertices.empty());
  EXPECT_TRUE(c.session().handles.empty());
  ASSERT_TRUE(toggle_segment_selection(c.engine, 3).has_value());
  ASSERT_TRUE(toggle_segment_selection(c.engine, 3).has_value());
  EXPECT_TRUE(c.session().segments.empty());
  c.tab().edit.vector_edit->handles = {{0, true}};
  c.tab().edit.vector_edit->region_vertices = {0, 2};
  ASSERT_TRUE(set_point_selection(c.engine, true, {0, 2}, 2, true).has_value());
  EXPECT_TRUE(c.session().handles.empty()) << "handles go even when the rest is kept";
  EXPECT_EQ(c.session().region_vertices, Indices{0});
}

TEST(VectorPointer, ApplySetHandleRefitsEvenWithoutASegment) {
  doc::Document d = testing::vector_edit_document();
  d.get_node_mut(19)->transform.e = 7;
  const doc::Node before = *d.node(19);
  ASSERT_TRUE(apply_set_handle(d, 19, 99, true, 5, 5, false).has_value());
  EXPECT_EQ(d.node(19)->kind, before.kind);
  ASSERT_TRUE(apply_set_handle(d, 19, 1, true, 130, 20, true).has_value());
  EXPECT_EQ(vector_network_of(d, 19)->segments[1].ta, (geom::Point{30, 20}));
  EXPECT_EQ(apply_set_handle(d, 13, 0, true, 0, 0, false).error().to_string(), "not a vector");
}

TEST(VectorPointer, APressInsideAFilledRegionSelectsAndMovesIt) {
  testing::VectorCanvas c;
  c.tab().document.make_mut().get_node_mut(19)->fills = {doc::solid_paint(doc::Color{0.5f, 0.5f, 0.5f, 1})};
  EXPECT_EQ(c.send(R"({"kind":"drag","x":50,"y":250,"to":[60,250]})"), "");
  EXPECT_EQ(c.session().regions, Indices{0});
  EXPECT_EQ(c.session().region_vertices.size(), 4u);
  EXPECT_AT(c.page(0), 10, 200);
  EXPECT_AT(c.page(2), 110, 300);
  EXPECT_EQ(c.last_undo_title(), "Move points");
  // Shift on the selected region lets it go with its points.
  EXPECT_EQ(c.send(R"({"kind":"click","x":60,"y":250,"shift":true})"), "");
  EXPECT_TRUE(c.session().regions.empty());
  EXPECT_TRUE(c.session().vertices.empty());
  // Within 3.5 screen points of a point (now at (10, 200)) it is no
  // region press; nor at a zoom of 0.
  EXPECT_FALSE(hovered_region(c.doc(), c.session(), 12, 202, 1).has_value());
  EXPECT_TRUE(hovered_region(c.doc(), c.session(), 15, 205, 1).has_value());
  EXPECT_FALSE(hovered_region(c.doc(), c.session(), 15, 205, 0).has_value());
}

}  // namespace
}  // namespace sketvane::engine::vectoredit

namespace sketvane::engine::vectoredit {
namespace {

TEST(VectorPointer, WidthToolSlidesAndWidensWidthPoints) {
  // The line (900, 0)..(1000, 0) as a vector with a stroke 4 wide and the
  // points t 0, 0.5 and 1.
  testing::VectorCanvas c("[15]");
  {
    doc::Node& line = *c.tab().document.make_mut().get_node_mut(15);
    line.stroke.mut().weight = 4;
    line.stroke.mut().width_profile = doc::WidthProfile{{{0, 1, 0}, {0.5, 1, 0}, {1, 1, 0}}};
  }
  c.run("vector.edit.tool", R"({"tool":"width"})");
  auto profile = [&] { return c.doc().node(15)->stroke->width_profile->points; };
  // The middle point slides toward the end and stops at its neighbour.
  const std::size_t before = c.undo_count();
  EXPECT_EQ(c.send(R"({"kind":"drag","x":950,"y":0,"to":[1200,0]})"), "");
  EXPECT_DOUBLE_EQ(profile()[1].t, 1);
  EXPECT_EQ(c.undo_count(), before + 1);
  EXPECT_EQ(c.last_undo_title(), "Variable width");
  EXPECT_EQ(c.run("edit.undo"), R"({"undone":true})");
  EXPECT_DOUBLE_EQ(profile()[1].t, 0.5);

  // A drag from the stroke at t 0.25 makes a point there; 10 units from
  // the centre line on a stroke 4 wide is a scale of 5, symmetric.
  EXPECT_EQ(c.send(R"({"kind":"drag","x":925,"y":1,"to":[925,10]})"), "");
  ASSERT_EQ(profile().size(), 4u);
  EXPECT_NEAR(profile()[1].t, 0.25, 1e-9);
  EXPECT_NEAR(profile()[1].scale, 5, 1e-9);
  EXPECT_EQ(profile()[1].bias, 0);
  EXPECT_EQ(c.session().width_point, std::optional<std::uint64_t>{1});
  // Far out the scale stops at 1,000.
  EXPECT_EQ(c.send(R"({"kind":"drag","x":925,"y":10,"to":[925,3000]})"), "");
  EXPECT_NEAR(profile()[1].scale, 1000, 1e-9);
}

// The width tool's hover picks the width point under the pointer within six
// screen points: a point exactly that far counts, one a hair further does
// not, and of two centres at the same distance the earlier point wins. The
// line (900, 0)..(1000, 0) has a stroke 40 wide, so the handle ends stand 20
// off the line, out of reach of the pointers below.
TEST(VectorPointer, WidthHoverPicksTheNearestPointWithinSixScreenPoints) {
  using H = WidthHover;
  struct Case {
    const char* what;
    double zoom;
    double x;
    std::optional<H> expected;
  };
  const std::vector<Case> cases{
      {"exactly 6 / zoom from the centre at t 0.5", 2, 947, H{H::Point{1}}},
      {"a hair beyond", 2, 946.99999, std::nullopt},
      {"at zoom 0.5 the reach is 12", 0.5, 938, H{H::Point{1}}},
      {"halfway between the two centres the earlier wins", 1, 955, H{H::Point{1}}},
      {"nearer the later centre", 1, 955.5, H{H::Point{2}}},
  };
  for (const Case& k : cases) {
    testing::VectorCanvas c("[15]");
    {
      doc::Node& line = *c.tab().document.make_mut().get_node_mut(15);
      line.stroke.mut().weight = 40;
      line.stroke.mut().width_profile = doc::WidthProfile{{{0, 1, 0}, {0.5, 1, 0}, {0.6, 1, 0}, {1, 1, 0}}};
    }
    c.tab().view.zoom = k.zoom;
    c.run("vector.edit.tool", R"({"tool":"width"})");
    EXPECT_EQ(c.send(fmt::format(R"({{"kind":"hover","x":{},"y":0}})", k.x)), "") << k.what;
    const std::optional<H>& hover = c.engine.overlay.width_hover;
    if (k.expected) {
      EXPECT_EQ(hover, k.expected) << k.what;
    } else {
      // Off the marks the stroke itself is under the pointer.
      EXPECT_TRUE(hover && std::holds_alternative<H::Path>(hover->value)) << k.what;
    }
  }
}

// With Alt only one side of a width point changes: the side of the handle
// pressed (or of the stroke, for a new point) follows the pointer out, and
// the pointer on the other side leaves that side no width. Down the line
// (900, 0)..(1000, 0) the right-hand side is +y; at zoom 1 the handles of
// the point at t 0.5 stand 8 units off the line.
TEST(VectorPointer, AltWidensOneSideOfAWidthPoint) {
  struct Case {
    const char* what;
    const char* drag;
    double t;
    double left, right;
  };
  const Case cases[] = {
      {"a new point on the right, out to the right", R"({"kind":"drag","x":925,"y":1,"to":[925,10],"alt":true})",
       0.25, 1, 5},
      {"a new point on the left, out to the left", R"({"kind":"drag","x":925,"y":-1,"to":[925,-6],"alt":true})",
       0.25, 3, 1},
      {"the right handle, out to the right", R"({"kind":"drag","x":950,"y":8,"to":[950,12],"alt":true})", 0.5, 1, 6},
      {"the right handle, across to the left", R"({"kind":"drag","x":950,"y":8,"to":[950,-10],"alt":true})", 0.5, 1,
       0},
      {"the left handle, out to the left", R"({"kind":"drag","x":950,"y":-8,"to":[950,-14],"alt":true})", 0.5, 7, 1},
  };
  for (const Case& k : cases) {
    testing::VectorCanvas c("[15]");
    {
      doc::Node& line = *c.tab().document.make_mut().get_node_mut(15);
      line.stroke.mut().weight = 4;
      line.stroke.mut().width_profile = doc::WidthProfile{{{0, 1, 0}, {0.5, 1, 0}, {1, 1, 0}}};
    }
    c.run("vector.edit.tool", R"({"tool":"width"})");
    EXPECT_EQ(c.send(k.drag), "") << k.what;
    const std::vector<doc::WidthPoint> points = c.doc().node(15)->stroke->width_profile->points;
    const auto point = std::find_if(points.begin(), points.end(),
                                    [&](const doc::WidthPoint& p) { return std::abs(p.t - k.t) < 1e-6; });
    ASSERT_NE(point, points.end()) << k.what;
    EXPECT_NEAR(point->scale * (1 - point->bias), k.left, 1e-9) << k.what;
    EXPECT_NEAR(point->scale * (1 + point->bias), k.right, 1e-9) << k.what;
  }
}

// A stroke of weight 0 has no widths to set: the step still writes the
// profile, with the point that a drag on the stroke inserts, and marks the
// drag moved.
TEST(VectorPointer, AZeroWeightWidthStepWritesOnlyTheProfile) {
  testing::VectorCanvas c("[15]");
  {
    doc::Node& line = *c.tab().document.make_mut().get_node_mut(15);
    line.stroke.mut().weight = 0;
    line.stroke.mut().width_profile = doc::WidthProfile{{{0, 1, 0}, {1, 2, 0}}};
  }
  doc::WidthProfile inserted{{{0, 1, 0}, {1, 2, 0}}};
  (void)inserted.split_at(0.25);
  ASSERT_TRUE(begin_gesture(c.engine, "Variable width"));
  const PointerEvent to{.x = 925, .y = 10, .sx = 925, .sy = 10, .kind = PointerKind::Move};
  for (const bool alt : {false, true}) {
    WidthDrag drag{.mode = 1, .t = 0.25, .index = 0, .moved = false, .side = 1};
    PointerEvent event = to;
    event.alt = alt;
    ASSERT_TRUE(width_drag_step(c.engine, 15, drag, event)) << alt;
    EXPECT_TRUE(drag.moved);
    EXPECT_EQ(drag.index, 1u);
    ASSERT_EQ(inserted.points.size(), 3u);
    EXPECT_EQ(c.doc().node(15)->stroke->width_profile->points, inserted.points) << (alt ? "with Alt" : "without");
  }
}

}  // namespace
}  // namespace sketvane::engine::vectoredit
