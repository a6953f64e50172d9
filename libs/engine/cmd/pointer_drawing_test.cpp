// The drawing tools on the canvas: the Pencil's strokes, the Pen's path,
// the Text tool's press and the colour picker, fed as control-protocol
// pointer requests through the real pointer entry and command dispatcher.

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "doc/tree/geometry.hpp"
#include "engine/cmd/pointer_test_fixture.hpp"
#include "engine/cmd/pointer_tools.hpp"
#include "engine/cmd/pointer_tools_p.hpp"
#include "engine/cmd/text_session.hpp"
#include "engine/core/undo.hpp"

namespace sketvane::engine {
namespace {

using doc::NodeType;
using testing::Canvas;

// The layers the page holds, in order.
std::vector<NodeId> page_layers(Canvas& c) { return c.doc().node(c.t.page)->children; }

// std::get throws when the layer isn't a Vector, which fails the test. The reference points into
// the current document, so fetch it again after a step that edits the layer.
const doc::VectorNetwork& network_of(Canvas& c, NodeId id) {
  return std::get<doc::NodeKind::Vector>(c.node(id).kind.get().value).network;
}

// Both kinds of snapping are off so that the points sent are the points drawn, and exact
// coordinates can be expected. A test that needs a layer on the page beforehand makes its own
// Canvas, because layers are added before open().
Canvas fresh_canvas() {
  Canvas c;
  c.open();
  c.tab().view.snap_objects = false;
  c.tab().view.snap_pixel = false;
  return c;
}

// ---- Pencil

TEST(PencilTool, AClickMakesNothingAndAStrokeIsOneVectorLayer) {
  Canvas c = fresh_canvas();
  ASSERT_EQ(c.run("tool.set", R"({"tool":"pencil"})"), "");
  // The press stores one point in a PencilDrag and the release finds no stroke in it, so neither a
  // layer nor an undo step comes of it.
  ASSERT_EQ(c.send(R"({"x":50,"y":50})"), "");
  EXPECT_TRUE(page_layers(c).empty());
  EXPECT_EQ(c.undo_count(), 0u);
  EXPECT_FALSE(pointer_drag_active(c.engine));

  // The 20 steps put many points on one straight line; they are fitted to a curve on release.
  ASSERT_EQ(c.send(R"({"x":50,"y":50,"kind":"drag","to":[150,90],"steps":20})"), "");
  ASSERT_EQ(page_layers(c).size(), 1u);
  const NodeId id = page_layers(c).front();
  const doc::Node& n = c.node(id);
  EXPECT_EQ(n.name, "Vector");
  EXPECT_TRUE(n.fills.empty());
  ASSERT_EQ(n.strokes.size(), 1u);
  EXPECT_EQ(std::get<doc::SolidPaint>(n.strokes[0].kind).color, (doc::Color{0, 0, 0, 1}));
  EXPECT_EQ(n.stroke->weight, 2);
  // A straight drag fits as one curve, whatever the number of moves.
  EXPECT_EQ(network_of(c, id).segments.size(), 1u);
  EXPECT_TRUE(network_of(c, id).regions.empty());
  // The layer's origin is the top left of the stroke's box, here the start point, since the drag
  // runs right and down.
  EXPECT_NEAR(n.transform.e, 50, 1e-9);
  EXPECT_NEAR(n.transform.f, 50, 1e-9);
  // A mouse reports no pressure: an even width.
  EXPECT_EQ(c.node_json(id).find("widthProfile"), std::string::npos) << c.node_json(id);
  EXPECT_TRUE(c.engine.overlay.pen.empty());
  // The click before the stroke left no step behind, so this one belongs to the stroke alone, and
  // one undo empties the page.
  EXPECT_EQ(c.undo_count(), 1u);
  ASSERT_TRUE(undo(c.engine).value_or(false));
  EXPECT_TRUE(page_layers(c).empty());
}

TEST(PencilTool, PenPressureBecomesTheWidthProfile) {
  Canvas c = fresh_canvas();
  ASSERT_EQ(c.run("tool.set", R"({"tool":"pencil"})"), "");
  // Sent as separate events because each needs a pressure of its own. The press stores the first
  // point and its pressure together, and the two lists must stay the same length.
  ASSERT_EQ(c.send(R"({"x":0,"y":0,"kind":"down","pressure":0.25})"), "");
  // Half a screen point adds no point; the pressure goes with the point.
  ASSERT_EQ(c.send(R"({"x":0.5,"y":0,"kind":"move","pressure":0.9})"), "");
  ASSERT_EQ(c.send(R"({"x":10,"y":0,"kind":"move","pressure":0.5})"), "");
  ASSERT_EQ(c.send(R"({"x":20,"y":0,"kind":"move","pressure":1.0})"), "");
  // Points at 0, 10 and 20; the move to 0.5 was dropped along with its 0.9.
  EXPECT_EQ(c.engine.overlay.pen.size(), 3u);
  ASSERT_EQ(c.send(R"({"x":20,"y":0,"kind":"up"})"), "");
  ASSERT_EQ(page_layers(c).size(), 1u);
  const std::string got = c.node_json(page_layers(c).front());
  // Each pair is the place along the stroke, from 0 to 1, and the width factor, which is twice the
  // pressure: 0.25 gives 0.5, 0.5 gives 1 and 1.0 gives 2. A factor for 0.9 would be 1.8 and
  // doesn't appear.
  EXPECT_NE(got.find(R"("points":[[0.0,0.5],[0.5,1.0],[1.0,2.0]])"), std::string::npos) << got;
}

TEST(PencilTool, WidthProfiles) {
  using P = std::optional<float>;
  struct Case {
    const char* what;
    std::vector<geom::Point> points;
    std::vector<P> pressures;
    std::string profile;
  };
  // Entries are evenly spaced along the length, not placed at the points. In the last case the
  // length is 40, so the middle entry is at 20, two thirds of the way from the first point to the
  // second: pressure 0.667, factor 1.333. The floor of 0.1 comes after the interpolation; blending
  // the factors 0.1 and 2.0 instead would give 1.367. A pressure that isn't a number counts as a
  // half, like a missing one.
  const Case cases[] = {
      {"no pressure", {{0, 0}, {10, 0}}, {P{}, P{}}, "none"},
      {"points that coincide", {{5, 5}, {5, 5}, {5, 5}}, {P{0.3f}, P{0.4f}, P{0.5f}}, "none"},
      {"a missing pressure counts as a half", {{0, 0}, {10, 0}}, {P{}, P{1.0f}}, "[[0.0,1.0],[1.0,2.0]]"},
      {"never thinner than a tenth", {{0, 0}, {10, 0}}, {P{0.01f}, P{0.0f}}, "[[0.0,0.1],[1.0,0.1]]"},
      {"pressure past 1 counts as 1", {{0, 0}, {10, 0}}, {P{3.0f}, P{NAN}}, "[[0.0,2.0],[1.0,1.0]]"},
      {"unequal spacing interpolates along the length",
       {{0, 0}, {30, 0}, {40, 0}},
       {P{0.0f}, P{1.0f}, P{1.0f}},
       "[[0.0,0.1],[0.5,1.3333333333333333],[1.0,2.0]]"},
  };
  for (const Case& k : cases) {
    const auto profile = pencil_width_profile(k.points, k.pressures);
    EXPECT_EQ(profile ? base::json::to_string(*profile) : "none", k.profile) << k.what;
  }
  // At most 32 entries along a long stroke.
  std::vector<geom::Point> many;
  std::vector<P> pressed;
  for (int i = 0; i < 100; ++i) many.push_back({i * 1.0, 0}), pressed.push_back(0.5f);
  // One entry for each of the 100 points would be the rule for short strokes; the cap holds it to
  // 32.
  EXPECT_EQ(pencil_width_profile(many, pressed)->as_array().size(), 32u);
}

TEST(PencilTool, AStrokeStartingInAFrameGoesIntoItAndCarriesTheBrush) {
  Canvas c;
  const NodeId frame = c.t.add(NodeType::Frame, c.t.page, 100, 100, 200, 200);
  c.open();
  c.tab().view.snap_pixel = false;
  // The brush is chosen before the tool and has to survive the switch to the Pencil, as the last
  // check shows.
  ASSERT_EQ(c.run("tool.pencilBrush", R"({"preset":"ink"})"), "");
  ASSERT_EQ(c.run("tool.set", R"({"tool":"pencil"})"), "");
  // No tab is needed to start a stroke; the frame under the start point
  // takes it even when it ends outside.
  ASSERT_EQ(c.send(R"({"x":150,"y":160,"kind":"drag","to":[400,160]})"), "");
  // The frame covers 100 to 300, so the stroke ends 100 units past its right edge. Its origin is
  // then stored in the frame's coordinates: 150 - 100 = 50 and 160 - 100 = 60.
  ASSERT_EQ(c.node(frame).children.size(), 1u);
  const NodeId id = c.node(frame).children.front();
  EXPECT_NEAR(c.node(id).transform.e, 50, 1e-9);
  EXPECT_NEAR(c.node(id).transform.f, 60, 1e-9);
  EXPECT_NE(c.node_json(id).find(R"("brush":{)"), std::string::npos) << c.node_json(id);
}

// ---- Pen

TEST(PenTool, ClicksBuildOneVectorLayerAsOneUndoStep) {
  Canvas c = fresh_canvas();
  ASSERT_EQ(c.run("tool.set", R"({"tool":"pen"})"), "");
  ASSERT_EQ(c.send(R"({"x":100,"y":100})"), "");
  // One point: only the anchor shows.
  EXPECT_TRUE(page_layers(c).empty());
  // No gesture is open yet, so giving up after a single press leaves nothing to undo.
  EXPECT_FALSE(c.tab().gesture.has_value());
  EXPECT_EQ(c.engine.overlay.pen, (std::vector<geom::Point>{{100, 100}}));

  ASSERT_EQ(c.send(R"({"x":200,"y":150})"), "");
  ASSERT_EQ(page_layers(c).size(), 1u);
  const NodeId id = page_layers(c).front();
  const doc::Node& n = c.node(id);
  EXPECT_EQ(n.name, "Vector");
  EXPECT_EQ(n.type(), NodeType::Vector);
  EXPECT_TRUE(n.fills.empty());
  ASSERT_EQ(n.strokes.size(), 1u);
  EXPECT_EQ(std::get<doc::SolidPaint>(n.strokes[0].kind).color, (doc::Color{0, 0, 0, 1}));
  // The box spans the two points, (100, 100) to (200, 150), hence a size of 100 by 50.
  EXPECT_EQ(c.origin(id).x, 100);
  EXPECT_EQ(c.origin(id).y, 100);
  EXPECT_EQ(n.width, 100);
  EXPECT_EQ(n.height, 50);
  ASSERT_EQ(network_of(c, id).segments.size(), 1u);
  EXPECT_TRUE(network_of(c, id).segments[0].is_straight());
  EXPECT_EQ(c.tab().selection, std::vector<NodeId>{id});
  EXPECT_EQ(c.undo_count(), 0u) << "the path stays open between presses";

  // Hovering draws the rubber line from the last point.
  ASSERT_EQ(c.send(R"({"x":260,"y":170,"kind":"hover"})"), "");
  // The first pair is the last placed point, the second the pointer.
  EXPECT_EQ(c.engine.overlay.rubber, (Quad{200, 150, 260, 170}));

  ASSERT_EQ(c.send(R"({"x":300,"y":100})"), "");
  // Under the Pen a double click goes straight to end_pointer_drag. It ends the path without
  // adding a segment, so three points keep two segments.
  ASSERT_EQ(c.send(R"({"x":300,"y":100,"kind":"double"})"), "");
  EXPECT_FALSE(pen_path_active(c.engine));
  EXPECT_TRUE(c.engine.overlay.pen.empty());
  EXPECT_EQ(network_of(c, id).segments.size(), 2u);
  // The gesture opened for the path is finished once, which turns all its presses into a single
  // step.
  EXPECT_EQ(c.undo_count(), 1u);
  EXPECT_EQ(c.last_undo_title(), "Pen");
  ASSERT_TRUE(undo(c.engine).value_or(false));
  EXPECT_TRUE(page_layers(c).empty());
}

TEST(PenTool, PressesCloseAddOrJoin) {
  struct Case {
    const char* what;
    std::vector<geom::Point> clicks;
    std::size_t segments;
    bool still_drawing;
    bool grey_fill;
  };
  // Presses count as on a point when they land near it: (3, 3) is about 4.2 from the first point,
  // (99, 2) about 2.2 from the second. Closing needs three points, so with two the same press just
  // draws on. Joining an inner point adds a fourth segment to the three already there and ends the
  // path, but encloses no fill. The last point is no target, so a press beside it adds a point.
  const Case cases[] = {
      {"two points: a press on the first adds a third", {{0, 0}, {100, 0}, {3, 3}}, 2, true, false},
      {"three points: a press on the first closes", {{0, 0}, {100, 0}, {100, 100}, {3, 3}}, 3, false, true},
      {"a press on an inner point joins it",
       {{0, 0}, {100, 0}, {100, 100}, {0, 100}, {99, 2}},
       4,
       false,
       false},
      {"a press on the last point adds a point", {{0, 0}, {100, 0}, {100, 100}, {101, 101}}, 3, true, false},
  };
  for (const Case& k : cases) {
    Canvas c = fresh_canvas();
    ASSERT_EQ(c.run("tool.set", R"({"tool":"pen"})"), "");
    for (const geom::Point& p : k.clicks)
      ASSERT_EQ(c.send(R"({"x":)" + std::to_string(p.x) + R"(,"y":)" + std::to_string(p.y) + "}"), "") << k.what;
    ASSERT_EQ(page_layers(c).size(), 1u) << k.what;
    const NodeId id = page_layers(c).front();
    EXPECT_EQ(network_of(c, id).segments.size(), k.segments) << k.what;
    EXPECT_EQ(pen_path_active(c.engine), k.still_drawing) << k.what;
    // A path still being drawn has its gesture open and no step recorded; closing or joining it
    // finishes the gesture.
    EXPECT_EQ(c.undo_count(), k.still_drawing ? 0u : 1u) << k.what;
    // The grey fill comes only with closing on the first point; the open and the joined paths keep
    // their empty fills.
    const bool grey = c.node(id).fills.size() == 1 &&
                      std::get<doc::SolidPaint>(c.node(id).fills[0].kind).color ==
                          doc::Color{217.0f / 255, 217.0f / 255, 217.0f / 255, 1};
    EXPECT_EQ(grey, k.grey_fill) << k.what;
  }
}

TEST(PenTool, ShiftKeepsFortyFiveDegreesAndADragBendsTheLastSegment) {
  Canvas c = fresh_canvas();
  ASSERT_EQ(c.run("tool.set", R"({"tool":"pen"})"), "");
  ASSERT_EQ(c.send(R"({"x":0,"y":0})"), "");
  // 50 degrees from the last point, 100 away: 45 degrees at the same distance.
  const double a = 50 * std::numbers::pi / 180;
  // The raw point is about (64.3, 76.6). Turned to 45 degrees at the same distance it becomes
  // (70.7, 70.7), which is 100 divided by the square root of 2 on each axis. std::to_string writes
  // six decimals, so the checks allow 1e-4.
  ASSERT_EQ(c.send(R"({"x":)" + std::to_string(100 * std::cos(a)) + R"(,"y":)" + std::to_string(100 * std::sin(a)) +
                   R"(,"shift":true})"),
            "");
  const NodeId id = page_layers(c).front();
  EXPECT_NEAR(c.node(id).width, 100 / std::numbers::sqrt2, 1e-4);
  EXPECT_NEAR(c.node(id).height, 100 / std::numbers::sqrt2, 1e-4);
  // A drag right after a press pulls out the new point's handles.
  ASSERT_EQ(c.send(R"({"x":200,"y":0,"kind":"drag","to":[240,0]})"), "");
  const doc::VectorNetwork& net = network_of(c, id);
  ASSERT_EQ(net.segments.size(), 2u);
  EXPECT_TRUE(net.segments[0].is_straight());
  // The drag pulls the handle 40 to the right of the new point. The handle on the incoming side
  // mirrors it, and being relative to its end point it reads (-40, 0).
  EXPECT_EQ(net.segments[1].tb, (geom::Point{-40, 0}));
}

TEST(PenTool, APathStartedInARotatedFrameIsBuiltInTheFrame) {
  Canvas c;
  const NodeId frame = c.t.add(NodeType::Frame, c.t.page, 0, 0, 400, 400);
  // Turned 90 degrees about its origin, placed at (400, 0).
  c.t.edit(frame).transform = geom::Transform{0, 1, -1, 0, 400, 0};
  c.open();
  c.tab().view.snap_objects = false;
  c.tab().view.snap_pixel = false;
  ASSERT_EQ(c.run("tool.set", R"({"tool":"pen"})"), "");
  ASSERT_EQ(c.send(R"({"x":300,"y":100})"), "");
  // The frame's transform sends its (x, y) to page (400 - y, x), so this point is (200, 100) in
  // the frame. With the start at (100, 100) the path is 100 long and flat, although it runs
  // downwards on the page.
  ASSERT_EQ(c.send(R"({"x":300,"y":200})"), "");
  ASSERT_EQ(c.node(frame).children.size(), 1u);
  const NodeId id = c.node(frame).children.front();
  // Page (300, 100) is (100, 100) in the frame; the path runs along its x.
  EXPECT_NEAR(c.node(id).transform.e, 100, 1e-9);
  EXPECT_NEAR(c.node(id).transform.f, 100, 1e-9);
  EXPECT_NEAR(c.node(id).width, 100, 1e-9);
  EXPECT_NEAR(c.node(id).height, 0, 1e-9);
}

TEST(PenTool, APressOnAnOpenEndContinuesItInVectorEditMode) {
  Canvas c = fresh_canvas();
  ASSERT_EQ(c.run("tool.set", R"({"tool":"pen"})"), "");
  ASSERT_EQ(c.send(R"({"x":0,"y":0})"), "");
  ASSERT_EQ(c.send(R"({"x":100,"y":0})"), "");
  // Ends the path but keeps its layer, selected and with both ends open, ready to be picked up
  // again.
  ASSERT_TRUE(end_pointer_drag(c.engine).has_value());
  const NodeId id = page_layers(c).front();
  ASSERT_EQ(c.tab().selection, std::vector<NodeId>{id});
  // Hovering the open end shows the joining pen.
  ASSERT_EQ(c.send(R"({"x":101,"y":1,"kind":"hover"})"), "");
  EXPECT_EQ(c.engine.overlay.cursor, Cursor{Cursor::Pen{PenCursor::Close}});
  ASSERT_EQ(c.send(R"({"x":101,"y":1,"kind":"down"})"), "");
  // The engine's tool must be Move here: handle_pointer passes events to a vector edit only under
  // Move or Scale, and reset_tool_state drops the edit for the drawing tools. The pen lives on as
  // the edit's own tool.
  EXPECT_EQ(c.engine.tool, Tool::Move);
  ASSERT_TRUE(c.tab().edit.vector_edit.has_value());
  EXPECT_EQ(c.tab().edit.vector_edit->tool, VectorTool::Pen);
  // Vertices count from 0, so 1 is the end at (100, 0), and the next point will be drawn from
  // there.
  EXPECT_EQ(c.tab().edit.vector_edit->anchor, std::optional<std::uint64_t>(1));
  EXPECT_EQ(c.tab().edit.vector_edit->vertices, std::vector<std::uint64_t>{1}) << "the end goes on selected";
  EXPECT_EQ(page_layers(c).size(), 1u);
}

TEST(PenTool, TheHoverFlagNeedsThreePointsToClose) {
  Canvas c = fresh_canvas();
  ASSERT_EQ(c.run("tool.set", R"({"tool":"pen"})"), "");
  ASSERT_EQ(c.send(R"({"x":0,"y":0})"), "");
  ASSERT_EQ(c.send(R"({"x":100,"y":0})"), "");
  ASSERT_EQ(c.send(R"({"x":2,"y":2,"kind":"hover"})"), "");
  // With two points a press here would add a third rather than close, and the cursor has to say
  // the same as the press would do.
  EXPECT_EQ(c.engine.overlay.cursor, Cursor{Cursor::Pen{PenCursor::New}});
  ASSERT_EQ(c.send(R"({"x":100,"y":100})"), "");
  ASSERT_EQ(c.send(R"({"x":2,"y":2,"kind":"hover"})"), "");
  EXPECT_EQ(c.engine.overlay.cursor, Cursor{Cursor::Pen{PenCursor::Close}});
  // With Shift the rubber line follows the raw pointer, with no snap lines.
  c.tab().view.snap_objects = true;
  c.tab().view.snap_pixel = true;
  ASSERT_EQ(c.send(R"({"x":99.6,"y":40.3,"kind":"hover","shift":true})"), "");
  EXPECT_EQ(c.engine.overlay.rubber, (Quad{100, 100, 99.6, 40.3}));
  EXPECT_TRUE(c.engine.overlay.guides.empty());
  ASSERT_EQ(c.send(R"({"x":99.6,"y":40.3,"kind":"hover"})"), "");
  // Without Shift the pointer at (99.6, 40.3) is snapped to (100, 40), and the lines that explain
  // the snap are shown.
  EXPECT_EQ(c.engine.overlay.rubber, (Quad{100, 100, 100, 40}));
  EXPECT_FALSE(c.engine.overlay.guides.empty());
}

TEST(PenTool, SwitchingToolsOrDeletingEndsThePathAsOneStep) {
  for (const char* how : {"tool", "delete"}) {
    Canvas c = fresh_canvas();
    ASSERT_EQ(c.run("tool.set", R"({"tool":"pen"})"), "");
    ASSERT_EQ(c.send(R"({"x":0,"y":0})"), "");
    ASSERT_EQ(c.send(R"({"x":100,"y":0})"), "");
    // Wrapped in std::string so that the text is compared, not the two pointers.
    if (std::string(how) == "tool") {
      ASSERT_EQ(c.run("tool.set", R"({"tool":"rectangle"})"), "");
    } else {
      // Deleting the path is stood in for by the call that ends it, which the tool switch also
      // reaches through reset_tool_state.
      ASSERT_TRUE(end_pointer_drag(c.engine).has_value());
    }
    EXPECT_FALSE(pen_path_active(c.engine)) << how;
    EXPECT_EQ(page_layers(c).size(), 1u) << how;
    EXPECT_EQ(c.undo_count(), 1u) << how;
  }
}

// ---- Text tool

TEST(TextTool, APressOnTheEmptyPageMakesATextLayerAndEditsIt) {
  Canvas c = fresh_canvas();
  ASSERT_EQ(c.run("tool.set", R"({"tool":"text"})"), "");
  ASSERT_EQ(c.send(R"({"x":10.4,"y":20.6})"), "");
  ASSERT_EQ(page_layers(c).size(), 1u);
  const NodeId id = page_layers(c).front();
  EXPECT_EQ(c.node(id).type(), NodeType::Text);
  EXPECT_EQ(c.node(id).name, "Text");
  // The origin is rounded to whole units even though pixel snapping is off. The box starts 7 above
  // the press, so the line of text is centred near the pointer: 20.6 - 7 = 13.6, which rounds to
  // 14.
  EXPECT_EQ(c.origin(id).x, 10);
  EXPECT_EQ(c.origin(id).y, 14);
  ASSERT_TRUE(c.tab().edit.text_edit.has_value());
  EXPECT_EQ(c.tab().edit.text_edit->node, id);
  // Move is one of the two tools, with Text, under which reset_tool_state leaves a text edit open;
  // switching to another one would drop it.
  EXPECT_EQ(c.engine.tool, Tool::Move) << "keep_tool is off";
  ASSERT_TRUE(text_edit_insert(c.engine, "Hi").has_value());
  ASSERT_TRUE(end_text_edit(c.engine).has_value());
  EXPECT_EQ(std::get<doc::NodeKind::Text>(c.node(id).kind.get().value).characters, "Hi");
  // The press opens the step and end_text_edit closes it, so undoing takes away the layer and not
  // only its letters.
  EXPECT_EQ(c.undo_count(), 1u) << "the new layer and its text are one step";
  ASSERT_TRUE(undo(c.engine).value_or(false));
  EXPECT_TRUE(page_layers(c).empty());
}

TEST(TextTool, PressesEditTextOrEndTheEdit) {
  Canvas c;
  const NodeId frame = c.t.add(NodeType::Frame, c.t.page, 300, 300, 200, 200);
  c.open();
  c.engine.prefs.keep_tool = true;
  c.tab().view.snap_pixel = false;
  ASSERT_EQ(c.run("tool.set", R"({"tool":"text"})"), "");
  ASSERT_EQ(c.send(R"({"x":50,"y":50})"), "");
  // The frame is already on the page, so the new text layer is the last child, not the first.
  const NodeId first = page_layers(c).back();
  EXPECT_EQ(c.engine.tool, Tool::Text) << "keep_tool is on";
  // A press elsewhere ends the empty edit, which takes its layer away, and
  // makes the next one inside the frame, in the frame's coordinates.
  ASSERT_EQ(c.send(R"({"x":350,"y":360})"), "");
  EXPECT_EQ(c.doc().node(first), nullptr);
  ASSERT_EQ(c.node(frame).children.size(), 1u);
  const NodeId inner = c.node(frame).children.front();
  EXPECT_EQ(c.node(inner).transform.e, 50);
  // The press is at 60 in the frame and the box starts 7 above it.
  EXPECT_EQ(c.node(inner).transform.f, 53);
  ASSERT_TRUE(text_edit_insert(c.engine, "Hello world").has_value());
  // A press inside the edited text moves the caret and keeps the edit.
  ASSERT_EQ(c.send(R"({"x":351,"y":360})"), "");
  EXPECT_EQ(c.tab().edit.text_edit->node, inner);
  // The text begins at x = 350, and a press 1 unit in is still nearer the front of the first
  // letter than its end.
  EXPECT_EQ(c.tab().edit.text_edit->caret, 0u);
  ASSERT_TRUE(end_text_edit(c.engine).has_value());
  // A press on an existing text layer edits it and makes nothing new.
  const std::size_t layers = page_layers(c).size();
  ASSERT_EQ(c.send(R"({"x":352,"y":360})"), "");
  // The edit was closed above, so an open one here was started by this press, on the layer that
  // was already there.
  ASSERT_TRUE(c.tab().edit.text_edit.has_value());
  EXPECT_EQ(c.tab().edit.text_edit->node, inner);
  EXPECT_EQ(page_layers(c).size(), layers);
  EXPECT_EQ(c.node(frame).children.size(), 1u);
}

// ---- Pick color

TEST(PickColor, TakesTheRenderedColourAsTheFill) {
  Canvas c;
  const NodeId red = c.t.add(NodeType::Rectangle, c.t.page, 0, 0, 100, 100);
  const NodeId target = c.t.add(NodeType::Rectangle, c.t.page, 200, 0, 100, 100);
  // 26, 43 and 60 are 1A, 2B and 3C in hex, the colour the notice should name.
  c.t.edit(red).fills = std::vector<doc::Paint>{doc::Paint{.kind = doc::SolidPaint{{26 / 255.0f, 43 / 255.0f, 60 / 255.0f, 1}}}};
  c.open();
  c.tab().selection = {target};
  ASSERT_EQ(c.run("tool.set", R"({"tool":"eyedropper"})"), "");
  ASSERT_EQ(c.send(R"({"x":50,"y":50,"kind":"down"})"), "");
  EXPECT_EQ(c.engine.notice, std::optional<std::string>("Picked #1A2B3C"));
  // The colour is taken from the layer under the pointer but goes to the selected one.
  EXPECT_EQ(std::get<doc::SolidPaint>(c.node(target).fills[0].kind).color.to_hex(), "#1A2B3C");
  EXPECT_EQ(c.engine.tool, Tool::Move);
  EXPECT_EQ(c.undo_count(), 1u);
  ASSERT_EQ(pointer_state(c.engine).recent_colors.size(), 1u);
  EXPECT_EQ(pointer_state(c.engine).recent_colors[0].a, 1);
}

TEST(PickColor, RecentColoursAndRefusals) {
  Canvas c;
  // With no layers and a clear background the picked pixel has no alpha at all, the case where
  // there is no colour to report.
  c.t.edit(c.t.page).as<doc::NodeKind::Page>()->background = doc::Color{0, 0, 0, 0};
  c.open();
  // Far out: the pixel is drawn at zoom 0.01 at least.
  c.tab().view.zoom = 0.001;
  auto pick = [&](const char* at) {
    EXPECT_EQ(c.run("tool.set", R"({"tool":"eyedropper"})"), "");
    return c.send(at);
  };
  // A transparent pixel is black, and needs no selection.
  ASSERT_EQ(pick(R"({"x":5,"y":5,"kind":"down"})"), "");
  EXPECT_EQ(c.engine.notice, std::optional<std::string>("Picked #000000"));
  // The colour is stored opaque, though the pixel was fully transparent.
  ASSERT_EQ(pointer_state(c.engine).recent_colors, (std::vector<doc::Color>{{0, 0, 0, 1}}));
  // The same colour again stays once, at the front; a 17th pushes out the
  // oldest.
  std::vector<doc::Color>& recent = pointer_state(c.engine).recent_colors;
  // Black plus these 15 reds fills the list to its limit of 16. Picking black again must then move
  // it, not add it, or the last red would be lost.
  for (int i = 1; i <= 15; ++i) recent.push_back({i / 255.0f, 0, 0, 1});
  ASSERT_EQ(pick(R"({"x":5,"y":5,"kind":"down"})"), "");
  ASSERT_EQ(recent.size(), 16u);
  EXPECT_EQ(recent[0], (doc::Color{0, 0, 0, 1}));
  // Taking black out and adding white keeps 16 entries but makes black new again. The next pick
  // therefore pushes out the last entry, white, and leaves the red 15 at the back.
  recent.erase(recent.begin());
  recent.push_back({1, 1, 1, 1});
  ASSERT_EQ(pick(R"({"x":5,"y":5,"kind":"down"})"), "");
  EXPECT_EQ(recent.size(), 16u);
  EXPECT_EQ(recent.front(), (doc::Color{0, 0, 0, 1}));
  EXPECT_EQ(recent.back(), (doc::Color{15 / 255.0f, 0, 0, 1}));
  // A refused "node.set" leaves the recent colours, the notice and the tool.
  c.engine.notice.reset();
  // A pick without a selection sets no fill, so there would be nothing to refuse. The layer is
  // added to the test document, which then replaces the one the engine holds.
  c.tab().selection = {c.t.add(NodeType::Rectangle, c.t.page, 500, 500, 10, 10)};
  c.tab().document = DocHandle(c.t.doc);
  // A guest of a view-only link may not change the file.
  LiveSession guest;
  guest.id = 1;
  guest.kind = LiveKind::Guest;
  guest.view_only = true;
  guest.home_tab = guest.edit_tab = c.tab().id;
  c.engine.live.sessions.emplace(1, guest);
  // A copy, since recent refers to the live list and would change along with it.
  const std::vector<doc::Color> before = recent;
  // Set directly rather than by command, so that the pointer press is the only thing the view-only
  // session can be refused for.
  c.engine.tool = Tool::Eyedropper;
  EXPECT_NE(c.send(R"({"x":5,"y":5,"kind":"down"})").find("View only"), std::string::npos);
  EXPECT_EQ(recent, before);
  // The notice was cleared above, so one found here would come from the refused pick.
  EXPECT_FALSE(c.engine.notice.has_value());
  EXPECT_EQ(c.engine.tool, Tool::Eyedropper);
}

}  // namespace
}  // namespace sketvane::engine
