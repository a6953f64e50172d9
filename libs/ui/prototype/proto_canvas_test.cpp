// The prototype connections on the canvas: curve geometry, distances and
// arrowheads, the first destination of an action tree, the drop target
// under a point, the source cache's reuse, the handles, what the overlay
// paints, and the pointer rules through a real editor application.

#include "ui/prototype/proto_canvas.hpp"

#include <gtest/gtest.h>
#include <imgui.h>

#include <cmath>
#include <limits>
#include <vector>

#include "doc/tree/tree.hpp"
#include "ui/control/ui_settings.hpp"
#include "ui/editor_app.hpp"
#include "ui/prototype/proto_panel.hpp"

namespace sketvane::ui {
namespace {

using doc::Action;

// A view in which page points are screen points: zoom 1, the page's origin
// at the canvas's top-left corner, the canvas at (0, 0).
engine::ViewState identity_view() {
  engine::ViewState v;
  v.view_width = 1200;
  v.view_height = 800;
  v.center_x = 600;
  v.center_y = 400;
  v.zoom = 1;
  return v;
}

doc::NodeId add(doc::Document& d, doc::NodeId parent, doc::NodeType type, double x, double y, double w = 100,
                double h = 100) {
  return doc::insert_new_node(d, parent, doc::NodeKind::of_type(type), "L", x, y, w, h).value();
}

doc::Interaction with(std::vector<Action> actions) {
  doc::Interaction i;
  i.actions = std::move(actions);
  return i;
}

Action navigate(doc::NodeId dest) { return Action{Action::Navigate{dest, false}}; }
Action conditional(std::vector<Action> inside) {
  return Action{Action::Conditional{{doc::ConditionalBlock{doc::Expr::boolean(true), std::move(inside)}}}};
}

TEST(FirstDestination, DepthFirstThroughConditionalsToSixteenLevels) {
  const Action set{Action::SetVariable{"v", {}, {}}};
  EXPECT_EQ(first_destination({set, conditional({navigate(5)})}), 5u);
  EXPECT_EQ(first_destination({navigate(3), conditional({navigate(4)})}), 3u);
  EXPECT_EQ(first_destination({conditional({Action{Action::Back{}}}), Action{Action::ScrollTo{8, {}}}}), 8u);
  EXPECT_FALSE(first_destination({Action{Action::Back{}}, Action{Action::OpenUrl{"x"}}}));
  // Sixteen conditionals put the action at depth 16, which is still walked;
  // seventeen put it below the deepest list that is.
  const auto nested = [](int levels) {
    std::vector<Action> list{navigate(9)};
    for (int i = 0; i < levels; ++i) list = {conditional(std::move(list))};
    return list;
  };
  EXPECT_EQ(first_destination(nested(16)), 9u);
  EXPECT_FALSE(first_destination(nested(17)));
}

TEST(CurveGeometry, PointsDistancesArrowheadsAndDragCurves) {
  const std::array<Vec2, 4> line{Vec2{0, 0}, Vec2{10, 0}, Vec2{20, 0}, Vec2{30, 0}};
  EXPECT_EQ(curve_point(line, 0), (Vec2{0, 0}));
  EXPECT_EQ(curve_point(line, 1), (Vec2{30, 0}));
  EXPECT_NEAR(curve_distance(line, {15, 5}), 5.0f, 1e-4f);
  EXPECT_NEAR(curve_distance(line, {-3, 4}), 5.0f, 1e-4f) << "past an end: the distance to the end";
  // A curve of one point: every chord has length 0 and counts as its start.
  const std::array<Vec2, 4> dot{Vec2{2, 2}, Vec2{2, 2}, Vec2{2, 2}, Vec2{2, 2}};
  EXPECT_NEAR(curve_distance(dot, {5, 6}), 5.0f, 1e-4f);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const std::array<Vec2, 4> bad{Vec2{nan, 0}, Vec2{nan, 0}, Vec2{nan, 0}, Vec2{nan, 0}};
  EXPECT_TRUE(std::isinf(curve_distance(bad, {0, 0})));

  // The head of a rightward line: tip at P3, base 8 back, 4.5 either side.
  const std::array<Vec2, 3> head = arrowhead(line);
  EXPECT_EQ(head[0], (Vec2{30, 0}));
  EXPECT_NEAR(head[1].x, 22, 1e-4f);
  EXPECT_NEAR(std::abs(head[1].y), 4.5f, 1e-4f);
  EXPECT_NEAR(head[1].y, -head[2].y, 1e-4f);
  // A degenerate curve points right.
  const std::array<Vec2, 3> flat = arrowhead(dot);
  EXPECT_NEAR(flat[1].x, -6, 1e-4f);

  // A drag leftwards bends out to the left, at least 30 points.
  const std::array<Vec2, 4> left = drag_curve({100, 100}, {90, 140});
  EXPECT_EQ(left[1], (Vec2{70, 100}));
  EXPECT_EQ(left[2], (Vec2{120, 140}));
  const std::array<Vec2, 4> right = drag_curve({100, 100}, {300, 100});
  EXPECT_EQ(right[1], (Vec2{200, 100}));
}

TEST(NearestConnection, UnderFivePointsTheNearestAndTheEarlierOnATie) {
  const ConnectionCurve a{{Vec2{0, 0}, Vec2{10, 0}, Vec2{20, 0}, Vec2{30, 0}}, 1, 0};
  const ConnectionCurve b{{Vec2{0, 8}, Vec2{10, 8}, Vec2{20, 8}, Vec2{30, 8}}, 2, 0};
  const std::vector<ConnectionCurve> both{a, b};
  EXPECT_EQ(nearest_connection(both, {15, 3})->source, 1u);
  EXPECT_EQ(nearest_connection(both, {15, 6})->source, 2u);
  EXPECT_EQ(nearest_connection(both, {15, 4})->source, 1u) << "a tie goes to the earlier";
  EXPECT_FALSE(nearest_connection(std::vector<ConnectionCurve>{a}, {15, 5})) << "5 points is not under 5";
  EXPECT_TRUE(nearest_connection(std::vector<ConnectionCurve>{a}, {15, 4.99f}));
}

// Frames A (0..100) and B (300..400) with a rectangle R in A, a frame C on
// a second page, and a section S (0..600 x 500..700) holding no frame.
struct Scene {
  doc::Document d{"Plan"};
  doc::NodeId a = add(d, 1, doc::NodeType::Frame, 0, 0);
  doc::NodeId b = add(d, 1, doc::NodeType::Frame, 300, 0);
  doc::NodeId r = add(d, a, doc::NodeType::Rectangle, 10, 40, 20, 20);
  doc::NodeId s = add(d, 1, doc::NodeType::Section, 0, 500, 600, 200);
  doc::NodeId other_page = doc::add_page(d, "Two").value();
  doc::NodeId c = add(d, other_page, doc::NodeType::Frame, 0, 0);
  engine::ViewState view = identity_view();
  CanvasMapping mapping{&view, {0, 0}};
  void give(doc::NodeId id, std::vector<doc::Interaction> list) {
    d.node_mut(id).value()->rare_mut().interactions = std::move(list);
  }
  std::shared_ptr<const doc::Document> shared() const { return std::make_shared<const doc::Document>(d); }
};

TEST(ConnectionCurves, EdgesHandlesOrderAndPages) {
  Scene s;
  s.give(s.r, {with({navigate(s.b)}), with({navigate(s.c)}), with({Action{Action::Back{}}}), with({navigate(s.a)})});
  s.give(s.b, {with({navigate(s.a)})});
  WidgetMemory memory;
  const std::vector<ConnectionCurve> curves = connection_curves(memory, s.shared(), 1, s.mapping);
  ASSERT_EQ(curves.size(), 3u) << "no curve to another page's frame, none without a destination";
  // R (10..30 x 40..60) to B (300..400 x 0..100): right edge to left edge.
  EXPECT_EQ(curves[0], (ConnectionCurve{{Vec2{30, 50}, Vec2{165, 50}, Vec2{165, 50}, Vec2{300, 50}}, s.r, 0}));
  // R to A, whose centre lies right of R's: handles of at least 40 points.
  EXPECT_EQ(curves[1], (ConnectionCurve{{Vec2{30, 50}, Vec2{70, 50}, Vec2{-40, 50}, Vec2{0, 50}}, s.r, 3}));
  // B to A, entirely left of B: left edge to right edge, leftwards.
  EXPECT_EQ(curves[2], (ConnectionCurve{{Vec2{300, 50}, Vec2{200, 50}, Vec2{200, 50}, Vec2{100, 50}}, s.b, 0}));
}

TEST(ConnectionSources, KeptForTheSameDocumentValueAndPageOnly) {
  Scene s;
  s.give(s.r, {with({navigate(s.b)})});
  WidgetMemory memory;
  const std::shared_ptr<const doc::Document> first = s.shared();
  const auto built = connection_sources(memory, first, 1);
  EXPECT_EQ(*built, (std::vector<doc::NodeId>{s.r}));
  EXPECT_EQ(connection_sources(memory, first, 1), built) << "reused between frames";
  // Equal content in another document value is built again.
  const std::shared_ptr<const doc::Document> copy = s.shared();
  const auto rebuilt = connection_sources(memory, copy, 1);
  EXPECT_NE(rebuilt, built);
  EXPECT_EQ(*rebuilt, *built);
  EXPECT_TRUE(connection_sources(memory, copy, s.other_page)->empty()) << "another page";
  s.give(s.b, {with({navigate(s.a)})});
  EXPECT_EQ(*connection_sources(memory, s.shared(), 1), (std::vector<doc::NodeId>{s.r, s.b})) << "depth first";
}

TEST(ConnectionTargetAt, TopmostFrameThenSectionWithOpenMaxima) {
  Scene s;
  const doc::NodeId over = add(s.d, 1, doc::NodeType::Frame, 50, 50);
  const auto at = [&](float x, float y) { return connection_target_at(s.d, 1, s.mapping, {x, y}); };
  EXPECT_EQ(at(60, 60), over) << "the later frame lies on top";
  EXPECT_EQ(at(20, 20), s.a);
  EXPECT_EQ(at(0, 0), s.a) << "the minimum is inside";
  EXPECT_FALSE(at(400, 50)) << "the right edge is outside";
  EXPECT_FALSE(at(350, 100)) << "the bottom edge is outside";
  EXPECT_EQ(at(100, 600), s.s) << "a section where no frame lies";
  EXPECT_FALSE(at(800, 300));
}

TEST(ConnectionHandles, FirstThirtyTwoIdsElevenPointsRightOfEachLayer) {
  Scene s;
  std::vector<doc::NodeId> selection{s.r, 1, 9999};
  const std::vector<ConnectionHandle> few = connection_handles(s.d, selection, s.mapping);
  ASSERT_EQ(few.size(), 1u) << "pages and missing ids have no handle";
  EXPECT_EQ(few[0], (ConnectionHandle{s.r, {41, 50}}));
  EXPECT_TRUE(handle_at(few, {51, 50})) << "10 points away is a hit";
  EXPECT_FALSE(handle_at(few, {51.01f, 50}));
  std::vector<doc::NodeId> many;
  for (int i = 0; i < 40; ++i) many.push_back(add(s.d, 1, doc::NodeType::Rectangle, 700, i * 10.0, 5, 5));
  many.insert(many.begin() + 5, 424242);  // skipped, but counted
  EXPECT_EQ(connection_handles(s.d, many, s.mapping).size(), 31u);
}

// Shapes of a kind in the list.
template <class S>
std::vector<S> shapes_of(const ShapeList& list) {
  std::vector<S> out;
  for (const Shape& shape : list.shapes())
    if (const S* s = std::get_if<S>(&shape)) out.push_back(*s);
  return out;
}

TEST(ProtoOverlay, LinesByStateOutlinesAndHandles) {
  Scene s;
  s.give(s.r, {with({navigate(s.b)})});
  WidgetMemory memory;
  const std::vector<ConnectionCurve> curves = connection_curves(memory, s.shared(), 1, s.mapping);
  ProtoOverlayInput in{.document = &s.d, .page = 1, .mapping = s.mapping, .curves = curves};
  const Rgba accent = rgba(13, 153, 255);
  {
    ShapeList out;
    paint_proto_overlay(in, out);
    const auto paths = shapes_of<PathShape>(out);
    ASSERT_EQ(paths.size(), 2u) << "the curve and its head";
    EXPECT_EQ(paths[0].stroke, (Stroke{1.5f, with_alpha(accent, 140)})) << "unselected, not hovered";
    EXPECT_TRUE(shapes_of<RectShape>(out).empty()) << "no destination outline";
    EXPECT_EQ(paths[1].fill, with_alpha(accent, 140));
  }
  const std::vector<doc::NodeId> selection{s.r};
  in.selection = selection;
  {
    ShapeList out;
    paint_proto_overlay(in, out);
    EXPECT_EQ(shapes_of<PathShape>(out)[0].stroke, (Stroke{2.0f, accent}));
    const auto rects = shapes_of<RectShape>(out);
    ASSERT_EQ(rects.size(), 1u);
    EXPECT_EQ(rects[0].rect, (Rect{300, 0, 400, 100}));
    EXPECT_EQ(rects[0].stroke, (Stroke{1.0f, with_alpha(accent, 179)}));
    // The handle at rest: radius 7; with the pointer on it, 8.
    const auto circles = shapes_of<CircleShape>(out);
    EXPECT_EQ(circles.back().radius, 7.0f);
    in.pointer = Vec2{41, 50};
    ShapeList pointer_near;
    paint_proto_overlay(in, pointer_near);
    EXPECT_EQ(shapes_of<CircleShape>(pointer_near).back().radius, 8.0f);
  }
  {
    in.pointer = Vec2{165, 52};  // on the curve: hovered
    ShapeList out;
    paint_proto_overlay(in, out);
    EXPECT_EQ(shapes_of<PathShape>(out)[0].stroke, (Stroke{2.5f, accent}));
  }
  {
    in.text_editing = true;
    in.pointer.reset();
    ShapeList out;
    paint_proto_overlay(in, out);
    EXPECT_TRUE(shapes_of<LineShape>(out).empty()) << "no handles while a text is edited";
  }
  {
    // A drag over B outlines it at width 2; over A, R's own frame, nothing.
    in.drag = ConnectionDrag{s.r, {41, 50}, {350, 50}};
    ShapeList out;
    paint_proto_overlay(in, out);
    const auto rects = shapes_of<RectShape>(out);
    ASSERT_EQ(rects.size(), 2u);
    EXPECT_EQ(rects[1].stroke, (Stroke{2.0f, accent}));
    in.drag->current = {50, 50};
    ShapeList own;
    paint_proto_overlay(in, own);
    EXPECT_EQ(shapes_of<RectShape>(own).size(), 1u);
  }
}

// The pointer rules through a real editor: a drag from R's handle, drops,
// curve picks and leaving the tab.
struct Editor {
  Scene s;
  ImGuiContext* context = ImGui::CreateContext();
  std::unique_ptr<EditorApp> app;
  Editor() {
    ImGui::SetCurrentContext(context);
    app = std::make_unique<EditorApp>(engine::Engine::from_document(s.d), HostHooks{});
    engine::OpenDoc& tab = *app->engine.active_tab();
    tab.view = identity_view();
    tab.page = 1;
    tab.selection = {s.r};
    app->canvas_rect = {0, 0, 1200, 800};
    app->ui.right_tab = control::kRightTabPrototype;
  }
  ~Editor() {
    app.reset();
    forget_widget_memory(context);
    ImGui::DestroyContext(context);
  }
  WidgetMemory& memory() { return widget_memory(context); }
  bool step(Vec2 at, bool down, bool pressed, bool released) { return outcome(at, down, pressed, released).taken; }
  ConnectionOutcome outcome(Vec2 at, bool down, bool pressed, bool released) {
    return proto_canvas_connections(*app, memory(), {at, true, down, pressed, released});
  }
  const std::vector<doc::Interaction>& interactions(doc::NodeId id) {
    return app->engine.active_tab()->document->node(id)->rare().interactions;
  }
  // Press on R's handle, move to `to`, release there.
  void drag_to(Vec2 to) {
    ASSERT_TRUE(step({41, 50}, true, true, false));
    EXPECT_TRUE(step({(41 + to.x) / 2, to.y}, true, false, false));
    EXPECT_TRUE(step(to, false, false, true));
  }
};

TEST(ProtoCanvasConnections, DropsAddOneInteractionAndOpenIt) {
  Editor e;
  e.drag_to({20, 90});  // on A, R's own frame
  EXPECT_TRUE(e.interactions(e.s.r).empty());
  e.drag_to({800, 300});  // on empty canvas
  EXPECT_TRUE(e.interactions(e.s.r).empty());
  EXPECT_FALSE(connection_drag(e.memory())) << "the drag ended";
  e.drag_to({350, 50});  // on B
  ASSERT_EQ(e.interactions(e.s.r).size(), 1u);
  EXPECT_EQ(e.interactions(e.s.r)[0].actions, (std::vector<Action>{navigate(e.s.b)}));
  EXPECT_EQ(interaction_editor_target(e.memory()), (InteractionEditorTarget{e.s.r, 0}));
  e.drag_to({100, 600});  // on the section, where no frame lies
  ASSERT_EQ(e.interactions(e.s.r).size(), 2u);
  EXPECT_EQ(interaction_editor_target(e.memory()), (InteractionEditorTarget{e.s.r, 1}));
}

TEST(ProtoCanvasConnections, PicksLeavingTheTabAndTextEditing) {
  Editor e;
  e.drag_to({350, 50});
  set_interaction_editor(e.memory(), std::nullopt);
  e.app->engine.active_tab()->selection = {e.s.b};
  EXPECT_FALSE(e.step({600, 600}, true, true, false)) << "a press elsewhere is the tools'";
  EXPECT_TRUE(e.step({165, 51}, true, true, false)) << "a press on the curve picks it";
  EXPECT_EQ(e.app->engine.active_tab()->selection, (std::vector<doc::NodeId>{e.s.r}));
  EXPECT_EQ(interaction_editor_target(e.memory()), (InteractionEditorTarget{e.s.r, 0}));
  EXPECT_FALSE(e.step({41, 50}, false, false, false)) << "hovering a handle leaves the pointer to the tools";

  // Leaving the Prototype tab mid-drag cancels without a command.
  ASSERT_TRUE(e.step({41, 50}, true, true, false));
  e.app->ui.right_tab = control::kRightTabDesign;
  EXPECT_FALSE(e.step({350, 50}, true, false, false));
  e.app->ui.right_tab = control::kRightTabPrototype;
  EXPECT_FALSE(connection_drag(e.memory()));
  EXPECT_FALSE(e.step({350, 50}, false, false, true));
  EXPECT_EQ(e.interactions(e.s.r).size(), 1u);

  // While a text is edited the handles take no press.
  e.app->engine.active_tab()->edit.text_edit = engine::TextEditSession{};
  EXPECT_FALSE(e.step({41, 50}, true, true, false));
}

// The crosshair shows over a handle and through a drag, never over the
// rest of the canvas or a curve.
TEST(ProtoCanvasConnections, TheCrosshairOverAHandleAndThroughADrag) {
  Editor e;
  e.drag_to({350, 50});
  struct Case {
    Vec2 at;
    bool down, pressed, released;
    bool taken, crosshair;
    const char* what;
  };
  for (const Case& c : std::vector<Case>{
           {{41, 50}, false, false, false, false, true, "resting on R's handle"},
           {{600, 600}, false, false, false, false, false, "resting on the canvas"},
           {{165, 51}, false, false, false, false, false, "resting on the curve"},
           {{41, 50}, true, true, false, true, true, "pressing the handle"},
           {{600, 600}, true, false, false, true, true, "dragging off it"},
           {{800, 300}, false, false, true, true, false, "dropping the drag"},
       }) {
    const ConnectionOutcome got = e.outcome(c.at, c.down, c.pressed, c.released);
    EXPECT_EQ(got.taken, c.taken) << c.what;
    EXPECT_EQ(got.crosshair, c.crosshair) << c.what;
  }
}

}  // namespace
}  // namespace sketvane::ui
