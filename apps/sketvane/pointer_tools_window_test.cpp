// The canvas tools in the real editor, driven as a user drives them: draw a
// rectangle with the Rectangle tool, select it with a click, move it by
// dragging (snapping to a neighbour), resize it by a corner handle with
// Shift, select two layers with a marquee and undo a drag in one step. The
// pointer comes through "ui.pointer" and, for one drag, as toolkit input
// that passes the canvas panel; the document is read back with "node.get".

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "sketvane/panel_window_test_support.hpp"

namespace sketvane::app {
namespace {

using namespace testing;

class PointerToolsWindowTest : public PanelWindowTest {
 protected:
  // A selected rectangle and a second one below and right of it, for the
  // distance measuring tests.
  void two_layers_for_measuring() {
    exec("file.new");
    exec("view.set", R"({"zoom":1,"cx":400,"cy":300})");
    const std::string a = create(R"({"type":"rectangle","x":100,"y":100,"width":120,"height":80,"select":false})");
    create(R"({"type":"rectangle","x":360,"y":220,"width":100,"height":60,"select":false})");
    exec("select.set", R"({"ids":[)" + a + "]}");
  }
  // The measured box of the second rectangle and the gap lines from the
  // selection to it, with their labels.
  void expect_distances_to_the_second_layer(const json::Value& overlay) {
    EXPECT_EQ(json::to_string(member(overlay, "measure_box")), "[360.0,220.0,460.0,280.0]") << json::to_string(overlay);
    const json::Value lines = member(overlay, "guides");
    ASSERT_TRUE(lines.is_array() && lines.as_array().size() == 4) << json::to_string(overlay);
    EXPECT_EQ(json::to_string(member(lines.as_array()[0], "label")), R"("140")") << json::to_string(lines);
    EXPECT_EQ(json::to_string(member(lines.as_array()[2], "label")), R"("40")") << json::to_string(lines);
  }
  std::string node_text(const std::string& id) { return json::to_string(node(id)); }
  // The one selected layer's id.
  std::string selected() {
    const std::string s = selection();
    EXPECT_TRUE(s.size() > 2 && s.find(',') == std::string::npos) << s;
    return s.size() > 2 ? s.substr(1, s.size() - 2) : "0";
  }
  // One undo takes the layer away and one redo brings it back.
  void expect_one_undo_step(const std::string& id) {
    exec("edit.undo");
    EXPECT_EQ(node_text(id), "null") << "one undo step takes the layer away";
    exec("edit.redo");
    EXPECT_NE(node_text(id).find(R"("id":)" + id), std::string::npos) << node_text(id);
  }
};

TEST_F(PointerToolsWindowTest, DrawSelectMoveAndResizeARectangle) {
  EditorProcess& c = *editor_;
  exec("file.new");
  exec("view.set", R"({"zoom":1,"cx":400,"cy":300})");

  // Draw: the Rectangle tool, a drag from (100, 100) to (300, 250).
  exec("tool.set", R"({"tool":"rectangle"})");
  const json::Value drawn = pointer(R"({"x":100,"y":100,"kind":"drag","to":[300,250]})");
  EXPECT_EQ(json::to_string(member(drawn, "tool")), R"("move")") << "the tool goes back to Move";
  const json::Value ids = member(drawn, "selection");
  ASSERT_TRUE(ids.is_array() && ids.as_array().size() == 1) << json::to_string(drawn);
  const std::string rect = std::to_string(ids.as_array()[0].as_u64());
  EXPECT_EQ(json::to_string(member(node(rect), "type")), R"("RECTANGLE")");
  EXPECT_EQ(box(rect), (std::array<double, 4>{100, 100, 200, 150}));

  // A neighbour to snap to, placed by the same tool through "tool.place".
  const json::Value placed = exec("tool.place", R"({"tool":"rectangle","x":650,"y":500})");
  const json::Value placed_ids = member(placed, "ids");
  ASSERT_TRUE(placed_ids.is_array() && placed_ids.as_array().size() == 1) << json::to_string(placed);
  const std::string other = std::to_string(placed_ids.as_array()[0].as_u64());
  EXPECT_EQ(box(other), (std::array<double, 4>{600, 450, 100, 100}));

  // Select by click, on empty canvas to clear.
  pointer(R"({"x":50,"y":50})");
  EXPECT_EQ(selection(), "[]");
  pointer(R"({"x":200,"y":175})");
  EXPECT_EQ(selection(), "[" + rect + "]");

  // Move by dragging: 297 → 300 puts the right edge on the neighbour's
  // left edge (600), within the 5-point snap distance.
  pointer(R"({"x":200,"y":175,"kind":"drag","to":[497,205]})");
  EXPECT_EQ(box(rect), (std::array<double, 4>{400, 130, 200, 150}));
  // The same drag with Cmd does not snap.
  exec("edit.undo");
  EXPECT_EQ(box(rect), (std::array<double, 4>{100, 100, 200, 150})) << "one undo undoes the whole drag";
  pointer(R"({"x":200,"y":175,"kind":"drag","to":[497,205],"cmd":true})");
  EXPECT_EQ(box(rect), (std::array<double, 4>{397, 130, 200, 150}));

  // Resize by the bottom-right corner with Shift: proportions kept.
  pointer(R"({"x":597,"y":280,"kind":"drag","to":[797,290],"shift":true,"cmd":true})");
  EXPECT_EQ(box(rect), (std::array<double, 4>{397, 130, 400, 300}));

  // A marquee over both layers selects both.
  pointer(R"({"x":300,"y":50,"kind":"drag","to":[900,600]})");
  const std::string both = selection();
  EXPECT_NE(both.find(rect), std::string::npos) << both;
  EXPECT_NE(both.find(other), std::string::npos) << both;
  EXPECT_EQ(json::to_string(member(member(c.result("ui.inspect"), "tool"), "busy")), "false");
}

// Alt-drag a copy into a frame, drag the copy's rotation origin onto a
// corner of its box, turn the original with Shift in 15-degree steps, and
// drop a layer into the cell of a grid frame under the pointer.
TEST_F(PointerToolsWindowTest, CopyIntoAFrameRotationOriginRotateAndGridCell) {
  exec("file.new");
  exec("view.set", R"({"zoom":1,"cx":400,"cy":300})");
  exec("view.snapPixel", R"({"on":false})");
  const std::string frame = create(R"({"type":"frame","x":500,"y":100,"width":250,"height":250,"select":false})");
  const std::string rect = create(R"({"type":"rectangle","x":100,"y":100,"width":100,"height":100,"select":false})");
  pointer(R"({"x":150,"y":150})");
  ASSERT_EQ(selection(), "[" + rect + "]");

  // Alt-drag: a copy goes into the frame, the original stays.
  pointer(R"({"x":150,"y":150,"kind":"drag","to":[600,200],"alt":true,"cmd":true})");
  EXPECT_EQ(box(rect), (std::array<double, 4>{100, 100, 100, 100}));
  const json::Value kids = member(node(frame), "children");
  ASSERT_TRUE(kids.is_array() && kids.as_array().size() == 1) << json::to_string(node(frame));
  const std::string copy = json::to_string(member(kids.as_array()[0], "id"));
  EXPECT_NE(copy, rect);
  EXPECT_EQ(selection(), "[" + copy + "]");
  exec("edit.undo");
  EXPECT_TRUE(member(node(frame), "children").is_null()) << "one undo step takes the copy away";
  exec("edit.redo");
  EXPECT_TRUE(member(node(frame), "children").is_array());

  // The copy's rotation origin, dragged from its centre near its top-right
  // corner, lands on the corner.
  const json::Value shown = exec("transform.rotationOrigin", R"({"on":true})");
  EXPECT_EQ(json::to_string(member(shown, "x")) + "," + json::to_string(member(shown, "y")), "600.0,200.0")
      << json::to_string(shown);
  pointer(R"({"x":600,"y":200,"kind":"drag","to":[647,153]})");
  const json::Value placed = exec("transform.rotationOrigin", R"({"on":true})");
  EXPECT_EQ(json::to_string(member(placed, "moved")), "true") << json::to_string(placed);
  EXPECT_EQ(json::to_string(member(placed, "x")) + "," + json::to_string(member(placed, "y")), "650.0,150.0");
  exec("transform.rotationOrigin", R"({"on":false})");

  // Rotate the original with Shift from outside its bottom-right corner,
  // 37 degrees about its centre: 30 with Shift.
  pointer(R"({"x":150,"y":150})");
  ASSERT_EQ(selection(), "[" + rect + "]");
  const double r = std::hypot(60.0, 60.0);
  const double angle = (45.0 + 37.0) * 3.14159265358979323846 / 180;
  pointer(R"({"x":210,"y":210,"kind":"drag","to":[)" + std::to_string(150 + r * std::cos(angle)) + "," +
          std::to_string(150 + r * std::sin(angle)) + R"(],"shift":true})");
  const double turned = number(member(node(rect), "rotation"));
  EXPECT_NEAR(std::abs(turned), 30, 1e-6) << json::to_string(node(rect));

  // A grid frame takes a layer dropped on it into the cell under the
  // pointer; mid-drag the cell is shown.
  const std::string grid = create(R"({"type":"frame","x":100,"y":400,"width":300,"height":200,"select":false})");
  set_props(grid, R"({"layoutMode":"grid"})");
  const std::string small = create(R"({"type":"rectangle","x":500,"y":450,"width":40,"height":40,"select":false})");
  pointer(R"({"x":520,"y":470})");
  ASSERT_EQ(selection(), "[" + small + "]");
  pointer(R"({"x":520,"y":470,"kind":"down"})");
  pointer(R"({"x":350,"y":550,"kind":"move"})");
  const json::Value overlay = member(member(editor_->result("ui.inspect"), "tool"), "overlay");
  EXPECT_FALSE(member(overlay, "drop_cell").is_null()) << json::to_string(overlay);
  EXPECT_EQ(json::to_string(member(overlay, "drop_target")), grid) << json::to_string(overlay);
  pointer(R"({"x":350,"y":550,"kind":"up"})");
  const json::Value cells = member(node(grid), "children");
  ASSERT_TRUE(cells.is_array() && cells.as_array().size() == 1) << json::to_string(node(grid));
  EXPECT_EQ(json::to_string(member(cells.as_array()[0], "id")), small);
}

// Pointer input from the toolkit goes through the canvas panel to the same
// tools: a press, moves and a release on the window move the layer.
TEST_F(PointerToolsWindowTest, ToolkitPointerInputMovesALayer) {
  EditorProcess& c = *editor_;
  exec("file.new");
  exec("view.set", R"({"zoom":1,"cx":400,"cy":300})");
  exec("view.snapPixel", R"({"on":false})");
  const json::Value made = exec("node.create", R"({"type":"rectangle","x":100,"y":100,"width":200,"height":150})");
  const std::string rect = std::to_string(member(made, "id").as_u64());
  exec("select.set", R"({"ids":[]})");
  const auto from = page_on_screen(c, 200, 175);
  const auto mid = page_on_screen(c, 230, 185);
  const auto to = page_on_screen(c, 260, 195);
  // One toolkit event per request, with frames between them as a hand
  // gives them: each request is answered after a frame ran.
  auto send = [&](const std::string& event) {
    c.result("ui.input", R"({"events":[)" + event + "]}");
    for (int i = 0; i < 3; ++i) c.result("window.list");
  };
  send(R"({"move":)" + at(from) + "}");
  send(R"({"down":)" + at(from) + "}");
  send(R"({"move":)" + at(mid) + "}");
  send(R"({"move":)" + at(to) + "}");
  send(R"({"up":)" + at(to) + "}");
  EXPECT_EQ(box(rect)[0], 160);
  EXPECT_EQ(box(rect)[1], 120);
  EXPECT_EQ(selection(), "[" + rect + "]");
}

// What the canvas shows in the middle of two drags: a marquee (a press and
// a move without the release), and a child of an auto-layout row dragged
// to its end with the insertion line.
TEST_F(PointerToolsWindowTest, MarqueeAndInsertionLineMidDrag) {
  exec("file.new");
  exec("view.set", R"({"zoom":1,"cx":400,"cy":300})");
  exec("node.create", R"({"type":"rectangle","x":100,"y":80,"width":120,"height":80,"select":false})");
  exec("node.create", R"({"type":"ellipse","x":300,"y":120,"width":120,"height":80,"select":false})");
  pointer(R"({"x":60,"y":40,"kind":"down"})");
  const json::Value moved = pointer(R"({"x":360,"y":180,"kind":"move"})");
  EXPECT_EQ(member(moved, "selection").as_array().size(), 2u) << json::to_string(moved);
  expect_reference("pointer_marquee");
  pointer(R"({"x":360,"y":180,"kind":"up"})");

  const json::Value row =
      exec("node.create", R"({"type":"frame","x":100,"y":300,"width":400,"height":120,"select":false})");
  const std::string frame = std::to_string(member(row, "id").as_u64());
  std::vector<std::string> kids;
  for (int i = 0; i < 3; ++i) {
    const json::Value kid = exec("node.create", R"({"type":"rectangle","width":80,"height":80,"select":false,"parent":)" +
                                                   frame + "}");
    kids.push_back(std::to_string(member(kid, "id").as_u64()));
  }
  exec("layout.add", R"({"ids":[)" + frame + "]}");
  exec("select.set", R"({"ids":[)" + kids[0] + "]}");
  // Children report their place in the frame; the pointer goes in page
  // units.
  const std::array<double, 4> origin = box(frame);
  std::array<double, 4> first = box(kids[0]);
  std::array<double, 4> last = box(kids[2]);
  for (auto* b : {&first, &last}) {
    (*b)[0] += origin[0];
    (*b)[1] += origin[1];
  }
  const double y = first[1] + first[3] / 2;
  pointer(R"({"x":)" + std::to_string(first[0] + 10) + R"(,"y":)" + std::to_string(y) + R"(,"kind":"down"})");
  pointer(R"({"x":)" + std::to_string(last[0] + last[2] - 5) + R"(,"y":)" + std::to_string(y) + R"(,"kind":"move"})");
  const json::Value overlay = member(member(editor_->result("ui.inspect"), "tool"), "overlay");
  EXPECT_FALSE(member(overlay, "insert_line").is_null()) << json::to_string(overlay);
  const json::Value children = member(node(frame), "children");
  ASSERT_TRUE(children.is_array()) << json::to_string(node(frame));
  EXPECT_EQ(json::to_string(member(children.as_array().back(), "id")), kids[0]) << json::to_string(children) << ": reordered live";
  // The line stands before the moved square at its new place, halfway into
  // the gap from the square now in front of it, and at least 3 units off.
  const json::Value line = member(overlay, "insert_line");
  ASSERT_TRUE(line.is_array() && line.as_array().size() == 4) << json::to_string(line);
  const std::array<double, 4> at_end = box(kids[0]), before = box(kids[2]);
  const double gap = at_end[0] - (before[0] + before[2]);
  const double x = origin[0] + at_end[0] - std::clamp(gap / 2, 3.0, 24.0);
  EXPECT_NEAR(number(line.as_array()[0]), x, 1e-6) << json::to_string(line) << " gap " << gap;
  EXPECT_NEAR(number(line.as_array()[2]), x, 1e-6) << json::to_string(line) << " gap " << gap;
  EXPECT_NEAR(number(line.as_array()[1]), origin[1] + at_end[1], 1e-6) << "across the moved square";
  EXPECT_NEAR(number(line.as_array()[3]), origin[1] + at_end[1] + at_end[3], 1e-6) << "across the moved square";
  expect_reference("pointer_insert_line");
  pointer(R"({"x":)" + std::to_string(last[0] + last[2] - 5) + R"(,"y":)" + std::to_string(y) + R"(,"kind":"up"})");
}

// The sweep handle of a half ellipse dragged a quarter turn back: the
// document's arc follows, and one undo takes the whole drag back.
TEST_F(PointerToolsWindowTest, DraggingAnEllipsesArcHandle) {
  exec("file.new");
  exec("view.set", R"({"zoom":1,"cx":400,"cy":300})");
  const std::string ellipse = create(R"({"type":"ellipse","x":100,"y":100,"width":200,"height":200})");
  set_props(ellipse, R"({"arcSweep":180})");
  exec("select.set", R"({"ids":[)" + ellipse + "]}");
  // From 0° through 180°: the sweep handle lies 10 points inside the
  // outline's left end.
  const json::Value handles = member(member(editor_->result("ui.inspect"), "tool"), "arcHandles");
  ASSERT_TRUE(handles.is_object()) << json::to_string(handles);
  const json::Value sweep = member(handles, "sweep");
  ASSERT_TRUE(sweep.is_array()) << json::to_string(handles);
  EXPECT_NEAR(number(sweep.as_array()[0]), 110, 1e-6) << json::to_string(handles);
  EXPECT_NEAR(number(sweep.as_array()[1]), 200, 1e-6) << json::to_string(handles);
  const auto swept = [&] { return number(member(member(node(ellipse), "arc"), "sweep")); };
  ASSERT_NEAR(swept(), 180, 1e-9) << json::to_string(node(ellipse));

  // To the bottom of the outline: a quarter turn.
  pointer(R"({"x":110,"y":200,"kind":"drag","to":[200,300]})");
  EXPECT_NEAR(swept(), 90, 1e-9) << json::to_string(node(ellipse));
  EXPECT_EQ(json::to_string(member(member(editor_->result("ui.inspect"), "tool"), "busy")), "false");
  exec("edit.undo");
  EXPECT_NEAR(swept(), 180, 1e-9) << "one undo step takes the whole drag back";
  exec("edit.redo");
  EXPECT_NEAR(swept(), 90, 1e-9);
}

// A double click on a selected rectangle opens vector edit mode on it; Enter
// with two shapes selected opens it on both.
TEST_F(PointerToolsWindowTest, DoubleClickAndEnterOpenVectorEditMode) {
  exec("file.new");
  exec("view.set", R"({"zoom":1,"cx":400,"cy":300})");
  const std::string rect = create(R"({"type":"rectangle","x":100,"y":100,"width":200,"height":150})");
  pointer(R"({"x":200,"y":175})");
  ASSERT_EQ(selection(), "[" + rect + "]");
  pointer(R"({"x":200,"y":175,"kind":"double"})");
  const json::Value state = exec("vector.edit.state");
  EXPECT_EQ(json::to_string(member(state, "id")), rect) << json::to_string(state);
  EXPECT_EQ(json::to_string(member(state, "others")), "[]") << json::to_string(state);
  EXPECT_EQ(json::to_string(member(node(rect), "type")), R"("VECTOR")");
  exec("vector.edit.end");

  const std::string star = create(R"({"type":"star","x":400,"y":100,"width":150,"height":150,"select":false})");
  const std::string ellipse = create(R"({"type":"ellipse","x":400,"y":300,"width":150,"height":100,"select":false})");
  exec("select.set", R"({"ids":[)" + star + "," + ellipse + "]}");
  editor_->result("ui.key", R"({"key":"Enter"})");
  const json::Value both = exec("vector.edit.state");
  EXPECT_EQ(json::to_string(member(both, "id")), star) << json::to_string(both);
  const json::Value others = member(both, "others");
  ASSERT_TRUE(others.is_array() && others.as_array().size() == 1) << json::to_string(both);
  EXPECT_EQ(json::to_string(member(others.as_array()[0], "id")), ellipse);
}

// Holding Alt over another layer measures the distances from the
// selection to it: the gap lines with their labels and the measured box.
TEST_F(PointerToolsWindowTest, AltHoverMeasuresTheDistanceToAnotherLayer) {
  two_layers_for_measuring();
  // The canvas sends a hover every frame from the window's pointer, so the
  // pointer goes there with Alt held, as a hand does.
  const auto over = page_on_screen(*editor_, 410, 250);
  editor_->result("ui.input", R"({"events":[{"hold":{"alt":true}},{"move":)" + at(over) + R"(,"alt":true}]})");
  for (int i = 0; i < 3; ++i) editor_->result("window.list");
  const json::Value overlay = member(member(editor_->result("ui.inspect"), "tool"), "overlay");
  expect_distances_to_the_second_layer(overlay);
  expect_reference("pointer_alt_distances");
  editor_->result("ui.input", R"({"events":[{"hold":{}}]})");
}

// In the Inspect tab of the right panel the pointer
// over another layer measures the distances without Alt; back in the
// Design tab it measures nothing.
TEST_F(PointerToolsWindowTest, TheInspectTabMeasuresWithoutAlt) {
  two_layers_for_measuring();
  ASSERT_EQ(json::to_string(member(editor_->result("ui.set", R"({"rightTab":"inspect"})"), "rightTab")),
            R"("Inspect")");
  const auto overlay_at = [&](double x, double y) {
    input(R"({"move":)" + at(page_on_screen(*editor_, x, y)) + "}");
    // The canvas hovers from the window's pointer as it draws a frame.
    frames(3);
    return member(member(inspect(), "tool"), "overlay");
  };
  const json::Value overlay = overlay_at(410, 250);
  expect_distances_to_the_second_layer(overlay);
  expect_reference("pointer_inspect_distances");

  editor_->result("ui.set", R"({"rightTab":"design"})");
  const json::Value design = overlay_at(411, 250);
  EXPECT_EQ(json::to_string(member(design, "guides")), "[]") << json::to_string(design);
}

// The pointer over a frame's name hovers the frame, even where another
// layer lies under the name, and leaving the name hovers what lies there.
TEST_F(PointerToolsWindowTest, HoveringAFramesNameHoversTheFrame) {
  exec("file.new");
  exec("view.set", R"({"zoom":1,"cx":400,"cy":300})");
  const std::string frame = create(R"({"type":"frame","x":100,"y":100,"width":200,"height":150,"select":false})");
  const std::string above = create(R"({"type":"rectangle","x":100,"y":60,"width":60,"height":36,"select":false})");
  const auto hovered_at = [&](double x, double y) {
    editor_->result("ui.input", R"({"events":[{"move":)" + at(page_on_screen(*editor_, x, y)) + "}]}");
    // The canvas hovers from the window's pointer as it draws a frame.
    for (int i = 0; i < 3; ++i) editor_->result("window.list");
    return json::to_string(member(member(editor_->result("ui.inspect"), "tool"), "hovered"));
  };
  // The name is drawn from 16 to 4 screen points above the frame's top
  // left corner.
  EXPECT_EQ(hovered_at(106, 90), frame) << "the name, over the rectangle";
  EXPECT_EQ(hovered_at(150, 70), above) << "the rectangle above the name";
  EXPECT_EQ(hovered_at(200, 200), frame) << "inside the frame";
  EXPECT_EQ(hovered_at(600, 500), "null");
}

// The drawing tools as a user uses them: a pen path drawn by clicks and
// ended by a double click, a pencil stroke drawn by a drag with pen
// pressure, a text layer placed with the Text tool and typed into (keys
// and text through "ui.key" and "ui.type"), a colour picked from the
// canvas, and Escape stepping back; each drawing is one undo step.
TEST_F(PointerToolsWindowTest, PenPencilTextAndPickColour) {
  exec("file.new");
  exec("view.set", R"({"zoom":1,"cx":400,"cy":300})");
  exec("view.snapPixel", R"({"on":false})");
  exec("view.snapObjects", R"({"on":false})");

  // The Pen: three clicks and a double click on the last point.
  exec("tool.set", R"({"tool":"pen"})");
  pointer(R"({"x":100,"y":100})");
  pointer(R"({"x":200,"y":100})");
  pointer(R"({"x":200,"y":180})");
  pointer(R"({"x":200,"y":180,"kind":"double"})");
  const std::string path = selected();
  const std::string drawn = node_text(path);
  EXPECT_NE(drawn.find(R"("type":"VECTOR")"), std::string::npos) << drawn;
  EXPECT_NE(drawn.find(R"("name":"Vector")"), std::string::npos) << drawn;
  EXPECT_NE(drawn.find(R"("width":100.0)"), std::string::npos) << drawn;
  EXPECT_NE(drawn.find(R"("height":80.0)"), std::string::npos) << drawn;
  expect_one_undo_step(path);

  // The Pencil: a drag with the pen's pressure rising from 0.2 to 1.
  exec("tool.set", R"({"tool":"pencil"})");
  pointer(R"({"x":100,"y":300,"kind":"drag","to":[300,340],"steps":20,"pressure":0.2,"pressureTo":1})");
  const std::string stroke = selected();
  ASSERT_NE(stroke, path);
  const std::string stroked = node_text(stroke);
  EXPECT_NE(stroked.find(R"("type":"VECTOR")"), std::string::npos) << stroked;
  EXPECT_NE(stroked.find(R"("widthProfile":{)"), std::string::npos) << stroked;
  EXPECT_NE(stroked.find("[0.0,0.4"), std::string::npos) << "the first entry is twice the first pressure: "
                                                            << stroked;
  expect_one_undo_step(stroke);

  // The Text tool: a click places a text layer, typing fills it, Escape
  // ends the edit.
  exec("tool.set", R"({"tool":"text"})");
  pointer(R"({"x":500,"y":100})");
  EXPECT_EQ(tool(), R"("move")");
  const std::string text = selected();
  EXPECT_EQ(json::to_string(editor_->result("ui.type", R"({"text":"Hello"})")), R"({"ok":true})");
  editor_->result("ui.key", R"({"key":"Escape"})");
  const std::string typed = node_text(text);
  EXPECT_NE(typed.find(R"("type":"TEXT")"), std::string::npos) << typed;
  EXPECT_NE(typed.find(R"("characters":"Hello")"), std::string::npos) << typed;
  EXPECT_NE(typed.find(R"("x":500.0)"), std::string::npos) << typed;
  expect_one_undo_step(text);

  // Pick color: the colour of a rectangle on the canvas becomes the fill
  // of the selected layer.
  create(R"({"type":"rectangle","x":500,"y":300,"width":100,"height":100,"props":{"fill":"#1A2B3C"}})");
  const std::string target = create(R"({"type":"rectangle","x":700,"y":300,"width":50,"height":50})");
  ASSERT_EQ(selected(), target);
  exec("tool.set", R"({"tool":"eyedropper"})");
  pointer(R"({"x":550,"y":350})");
  EXPECT_EQ(tool(), R"("move")");
  EXPECT_NE(node_text(target).find("1A2B3C"), std::string::npos) << node_text(target);
  exec("edit.undo");
  EXPECT_EQ(node_text(target).find("1A2B3C"), std::string::npos) << "one undo step: " << node_text(target);

  // Escape steps back one level per press: the Rectangle tool goes back
  // to Move and keeps the selection, then the selection's parents (none
  // for a top-level layer) are selected.
  exec("tool.set", R"({"tool":"rectangle"})");
  editor_->result("ui.key", R"({"key":"Escape"})");
  EXPECT_EQ(tool(), R"("move")");
  EXPECT_EQ(selection(), "[" + target + "]");
  editor_->result("ui.key", R"({"key":"Escape"})");
  EXPECT_EQ(selection(), "[]");
}

// A double click on a plugin widget's click target is a click of the
// widget, not a step into its layers. The widget's plugin is not
// installed, so the editor's notice says so, and the file, the selection
// and the undo history stay as they were.
TEST_F(PointerToolsWindowTest, ADoubleClickOnAPluginWidgetShowsTheRefusal) {
  exec("file.new");
  exec("view.set", R"({"zoom":1,"cx":400,"cy":300})");
  const std::string widget = create(
      R"({"type":"frame","x":100,"y":100,"width":300,"height":200,"select":false,)"
      R"("props":{"pluginData":{"sketvane.widget":"{}"}}})");
  const std::string button = create(R"({"type":"rectangle","parent":)" + widget +
                                    R"(,"x":20,"y":20,"width":120,"height":60,"select":false,)"
                                    R"("props":{"pluginData":{"sketvane.widget.target":"ok"}}})");
  const std::string before = node_text(widget) + node_text(button);
  const std::uint64_t steps = undo_depth();
  ASSERT_EQ(selection(), "[]");

  pointer(R"({"x":180,"y":150,"kind":"double"})");
  expect_notice("invalid parameters for `widget.click`: no plugin `{}` is installed");
  EXPECT_EQ(selection(), "[]") << "the double click does not select into the widget";
  EXPECT_EQ(node_text(widget) + node_text(button), before);
  EXPECT_EQ(undo_depth(), steps);

  // As the canvas sends it: a click, the second press, the double click and
  // the release. The click selects the widget; the double click leaves it
  // so and does not step into it.
  pointer(R"({"x":180,"y":150,"kind":"click"})");
  const std::string clicked = selection();
  pointer(R"({"x":180,"y":150,"kind":"down"})");
  pointer(R"({"x":180,"y":150,"kind":"double"})");
  pointer(R"({"x":180,"y":150,"kind":"up"})");
  expect_notice("invalid parameters for `widget.click`: no plugin `{}` is installed");
  EXPECT_EQ(selection(), clicked);
  EXPECT_EQ(node_text(widget) + node_text(button), before);
  EXPECT_EQ(undo_depth(), steps);
}

// The bottom toolbar's buttons are found by their names in the window's
// accessibility tree and pressed there as a user presses them: the Inspect
// switch shows the Inspect tab, a tool button takes its tool, and the tree
// then reports which are on.
TEST_F(PointerToolsWindowTest, TheToolbarsButtonsArePressedThroughTheirAccessibilityNodes) {
  exec("file.new");
  const auto on = [&](std::string_view label) {
    const std::optional<Widget> w = find_in(a11y(), "button", label);
    return w ? json::to_string(member(w->node, "toggled")) : "absent";
  };
  const Widget inspect_switch = wait_for("button", "Inspect");
  EXPECT_EQ(on("Inspect"), "false");
  click(inspect_switch.centre());
  EXPECT_EQ(json::to_string(member(inspect(), "rightTab")), R"("Inspect")");
  EXPECT_EQ(on("Inspect"), "true");

  const Widget rectangle = wait_for("button", "Rectangle");
  EXPECT_EQ(json::to_string(member(rectangle.node, "shortcut")), R"("R")");
  EXPECT_EQ(on("Rectangle"), "false");
  click(rectangle.centre());
  EXPECT_EQ(tool(), R"("rectangle")");
  EXPECT_EQ(on("Rectangle"), "true");
  EXPECT_EQ(on("Move"), "false");

  // The Draw switch takes the Pencil and goes back to the Design tab.
  click(wait_for("button", "Draw").centre());
  EXPECT_EQ(tool(), R"("pencil")");
  EXPECT_EQ(json::to_string(member(inspect(), "rightTab")), R"("Design")");
}

}  // namespace
}  // namespace sketvane::app
