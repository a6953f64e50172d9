// What the canvas shows between presses and how it steps back: the hover
// feedback (cursors, the hovered layer, Alt distances), Escape one level
// at a time, and the snapping of gestures with its cached targets.

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "doc/vector/vector_network.hpp"
#include "engine/canvas/gesture_snap.hpp"
#include "engine/canvas/hit_testing.hpp"
#include "engine/cmd/pointer_test_fixture.hpp"
#include "engine/cmd/pointer_tools.hpp"
#include "engine/cmd/text_session.hpp"
#include "engine/core/registry.hpp"
#include "engine/core/undo.hpp"

namespace sketvane::engine {
namespace {

using doc::NodeType;
using testing::Canvas;

double resize_angle(const Cursor& c) {
  const auto* r = std::get_if<Cursor::Resize>(&c.value);
  return r ? r->angle : NAN;
}

// ---- hover

TEST(PointerHover, CursorsOverHandlesFollowTheRotation) {
  double angles[2] = {};
  for (int turned = 0; turned < 2; ++turned) {
    Canvas c;
    const NodeId a = c.t.add(NodeType::Rectangle, c.t.page, 100, 100, 100, 100);
    if (turned) {
      // 30 degrees about the top-left corner.
      const double r = 30 * std::numbers::pi / 180;
      c.t.edit(a).transform = geom::Transform{std::cos(r), std::sin(r), -std::sin(r), std::cos(r), 100, 100};
    }
    c.open();
    c.tab().selection = {a};
    ASSERT_EQ(c.send(R"({"x":100,"y":100,"kind":"hover"})"), "");
    angles[turned] = resize_angle(c.engine.overlay.cursor);
    ASSERT_FALSE(std::isnan(angles[turned])) << "a corner handle resizes";
    // Just outside the corner lies the rotate zone.
    ASSERT_EQ(c.send(R"({"x":90,"y":90,"kind":"hover"})"), "");
    EXPECT_TRUE(std::holds_alternative<Cursor::Rotate>(c.engine.overlay.cursor.value) || turned);
  }
  EXPECT_NEAR(std::abs(std::remainder(angles[1] - angles[0], 180)), 30, 1e-6);
}

TEST(PointerHover, AltShowsCopyAndMeasures) {
  Canvas c;
  const NodeId a = c.t.add(NodeType::Rectangle, c.t.page, 100, 100, 50, 50);
  const NodeId b = c.t.add(NodeType::Rectangle, c.t.page, 300, 100, 50, 50);
  const NodeId locked = c.t.add(NodeType::Rectangle, c.t.page, 500, 100, 50, 50);
  c.t.edit(locked).locked = true;
  const NodeId row = c.t.add(NodeType::Frame, c.t.page, 100, 400, 300, 100);
  c.t.edit(row).layout = doc::AutoLayout{};
  const NodeId child = c.t.add(NodeType::Rectangle, row, 20, 20, 40, 40);
  c.open();
  c.tab().selection = {a, locked};
  ASSERT_EQ(c.send(R"({"x":120,"y":120,"kind":"hover","alt":true})"), "");
  EXPECT_EQ(c.engine.overlay.cursor, Cursor{Cursor::Copy{}});
  ASSERT_EQ(c.send(R"({"x":520,"y":120,"kind":"hover","alt":true})"), "");
  EXPECT_EQ(c.engine.overlay.cursor, Cursor{Cursor::Default{}}) << "a locked layer is not copied";

  // Alt over another layer: the gap between the selection and it.
  c.tab().selection = {a};
  ASSERT_EQ(c.send(R"({"x":320,"y":120,"kind":"hover","alt":true})"), "");
  EXPECT_EQ(hovered_layer(c.engine), std::optional<NodeId>(b));
  ASSERT_EQ(c.engine.overlay.guides.size(), 1u);
  EXPECT_EQ(c.engine.overlay.guides[0], (MeasureLine{150, 125, 300, 125, "150", false}));
  EXPECT_EQ(c.engine.overlay.measure_box, (Quad{300, 100, 350, 150}));
  // Without Alt nothing is measured.
  ASSERT_EQ(c.send(R"({"x":321,"y":120,"kind":"hover"})"), "");
  EXPECT_TRUE(c.engine.overlay.guides.empty());
  EXPECT_FALSE(c.engine.overlay.measure_box.has_value());

  // Alt and Shift over an auto-layout child measure its frame's padding.
  ASSERT_EQ(c.send(R"({"x":130,"y":430,"kind":"hover","alt":true,"shift":true})"), "");
  EXPECT_EQ(c.engine.overlay.measure_box, (Quad{100, 400, 400, 500}));
  EXPECT_EQ(c.engine.overlay.guides.size(), 4u) << "one child: the four paddings";
  (void)child;
}

// The Inspect tab measures as Alt does, but only Alt shows the copy
// cursor; leaving the tab ends the measuring.
TEST(PointerHover, TheInspectTabMeasuresWithoutAlt) {
  Canvas c;
  const NodeId a = c.t.add(NodeType::Rectangle, c.t.page, 100, 100, 50, 50);
  const NodeId b = c.t.add(NodeType::Rectangle, c.t.page, 300, 100, 50, 50);
  c.open();
  c.tab().selection = {a};
  bool& inspect = pointer_state(c.engine).inspect_mode;
  struct Case {
    bool inspect;
    const char* hover;
    std::size_t lines;
    std::optional<Quad> box;
    Cursor cursor;
  };
  const Case cases[] = {
      {true, R"({"x":320,"y":120,"kind":"hover"})", 1, Quad{300, 100, 350, 150}, Cursor{Cursor::Default{}}},
      // Over the selected layer itself its parent, the page, is not measured.
      {true, R"({"x":120,"y":120,"kind":"hover"})", 0, std::nullopt, Cursor{Cursor::Default{}}},
      {true, R"({"x":121,"y":120,"kind":"hover","alt":true})", 0, std::nullopt, Cursor{Cursor::Copy{}}},
      {false, R"({"x":321,"y":120,"kind":"hover"})", 0, std::nullopt, Cursor{Cursor::Default{}}},
      {false, R"({"x":322,"y":120,"kind":"hover","alt":true})", 1, Quad{300, 100, 350, 150}, Cursor{Cursor::Default{}}},
  };
  for (const Case& k : cases) {
    inspect = k.inspect;
    ASSERT_EQ(c.send(k.hover), "") << k.hover;
    EXPECT_EQ(c.engine.overlay.guides.size(), k.lines) << k.inspect << " " << k.hover;
    EXPECT_EQ(c.engine.overlay.measure_box, k.box) << k.inspect << " " << k.hover;
    EXPECT_EQ(c.engine.overlay.cursor, k.cursor) << k.inspect << " " << k.hover;
  }
  inspect = true;
  ASSERT_EQ(c.send(R"({"x":330,"y":120,"kind":"hover"})"), "");
  ASSERT_EQ(c.engine.overlay.guides.size(), 1u);
  EXPECT_EQ(c.engine.overlay.guides[0], (MeasureLine{150, 125, 300, 125, "150", false}));
  // Other tools measure nothing, in the Inspect tab too.
  ASSERT_EQ(c.run("tool.set", R"({"tool":"rectangle"})"), "");
  ASSERT_EQ(c.send(R"({"x":331,"y":120,"kind":"hover"})"), "");
  EXPECT_TRUE(c.engine.overlay.guides.empty());
  (void)b;
}

TEST(PointerHover, TheHoveredLayerRepaintsOnlyWhenItChanges) {
  Canvas c;
  const NodeId a = c.t.add(NodeType::Rectangle, c.t.page, 100, 100, 50, 50);
  c.open();
  ASSERT_EQ(c.send(R"({"x":110,"y":110,"kind":"hover"})"), "");
  EXPECT_EQ(hovered_layer(c.engine), std::optional<NodeId>(a));
  const std::uint64_t counter = c.tab().change_counter;
  ASSERT_EQ(c.send(R"({"x":120,"y":130,"kind":"hover"})"), "");
  EXPECT_EQ(c.tab().change_counter, counter);
  ASSERT_EQ(c.send(R"({"x":20,"y":20,"kind":"hover"})"), "");
  EXPECT_FALSE(hovered_layer(c.engine).has_value());
  EXPECT_EQ(c.tab().change_counter, counter + 1);
}

// Hovering a vector of many points keeps its outline from one hover to the
// next, in the normal and the outline view, and the hover follows the
// vector when a command moves it and when that is undone.
TEST(PointerHover, ALongVectorIsOutlinedOnceAndFollowedThroughEdits) {
  Canvas c;
  const NodeId v = c.t.add(NodeType::Vector, c.t.page, 100, 200, 100, 0);
  std::vector<geom::Point> points;
  for (int i = 0; i <= 1000; ++i) points.push_back({i * 0.1, 0});
  c.t.edit(v).as<doc::kinds::Vector>()->network = doc::VectorNetwork::from_points(points, false);
  c.t.edit(v).strokes = std::vector<doc::Paint>{doc::solid_paint({0, 0, 0, 1})};
  c.t.edit(v).stroke.mut().weight = 2;
  c.open();
  const auto hover = [&](double x, double y) {
    EXPECT_EQ(c.send(R"({"x":)" + std::to_string(x) + R"(,"y":)" + std::to_string(y) + R"(,"kind":"hover"})"),
              "");
    return hovered_layer(c.engine);
  };
  EXPECT_EQ(hover(150, 200.5), v);
  EXPECT_EQ(hover(120, 199.5), v);
  EXPECT_EQ(hover(150, 205), std::nullopt);
  EXPECT_EQ(hover(190, 200.5), v);
  EXPECT_EQ(pointer_state(c.engine).hit_outlines.made(), 1u);
  ASSERT_EQ(c.run("node.set", R"({"ids":[)" + std::to_string(v) + R"(],"props":{"y":250}})"), "");
  EXPECT_EQ(hover(150, 200.5), std::nullopt);
  EXPECT_EQ(hover(150, 250.5), v);
  ASSERT_EQ(c.run("edit.undo", "{}"), "");
  EXPECT_EQ(hover(150, 200.5), v);
  EXPECT_EQ(hover(150, 250.5), std::nullopt);
  // The outline view keeps outlines too: the moved layer's once.
  const std::uint64_t made = pointer_state(c.engine).hit_outlines.made();
  c.tab().view.outlines = true;
  ASSERT_EQ(c.run("node.set", R"({"ids":[)" + std::to_string(v) + R"(],"props":{"y":300}})"), "");
  EXPECT_EQ(hover(150, 300.5), v);
  EXPECT_EQ(hover(150, 303), std::nullopt);
  EXPECT_EQ(hover(110, 299.5), v);
  EXPECT_EQ(pointer_state(c.engine).hit_outlines.made(), made + 1);
}

// A frame's drawn name hovers the frame, over a layer lying under the
// label; the topmost label wins, a label of a deleted layer is passed
// over, and other tools hover nothing.
TEST(PointerHover, AFramesNameHoversTheFrame) {
  Canvas c;
  const NodeId low = c.t.add(NodeType::Frame, c.t.page, 0, 100, 200, 200);
  const NodeId high = c.t.add(NodeType::Frame, c.t.page, 300, 100, 200, 200);
  const NodeId under = c.t.add(NodeType::Rectangle, c.t.page, 0, 0, 100, 100);
  const NodeId gone = c.t.add(NodeType::Frame, c.t.page, 600, 100, 50, 50);
  c.open();
  // A tilted label of `low` from (0, 80) to (100, 96), overlapped by an
  // upright label of `high` drawn after it, and a label of `gone`.
  std::vector<NameLabel>& hits = pointer_state(c.engine).name_labels;
  hits = {{low, {{{0, 80}, {100, 84}, {100, 96}, {0, 92}}}},
          {high, {{{60, 85}, {160, 85}, {160, 95}, {60, 95}}}},
          {gone, {{{600, 80}, {650, 80}, {650, 96}, {600, 96}}}}};
  ASSERT_EQ(c.run("edit.delete", "{\"ids\":[" + std::to_string(gone) + "]}"), "");
  struct Case {
    double x, y;
    std::optional<NodeId> hovered;
  };
  const Case cases[] = {
      {20, 88, low},    // inside the tilted label only
      {20, 80.5, under},  // above the tilted label's slanted top edge: the rectangle
      {80, 90, high},   // both labels: the one drawn last
      {620, 90, std::nullopt},
  };
  for (const Case& k : cases) {
    ASSERT_EQ(c.send("{\"x\":" + std::to_string(k.x) + ",\"y\":" + std::to_string(k.y) + ",\"kind\":\"hover\"}"), "");
    EXPECT_EQ(hovered_layer(c.engine), k.hovered) << k.x << "," << k.y;
  }
  ASSERT_EQ(c.run("tool.set", R"({"tool":"rectangle"})"), "");
  ASSERT_EQ(c.send(R"({"x":20,"y":88,"kind":"hover"})"), "");
  EXPECT_FALSE(hovered_layer(c.engine).has_value());
}

// A press on a frame's drawn name selects the frame and drags it, though
// the name lies outside the frame; a locked frame's name is passed over
// for the layer beneath it, and without a name there the press is a
// marquee on empty canvas.
TEST(PointerPress, AFramesNameSelectsTheFrame) {
  Canvas c;
  const NodeId frame = c.t.add(NodeType::Frame, c.t.page, 0, 100, 200, 200);
  c.t.add(NodeType::Rectangle, frame, 20, 20, 50, 50);
  const NodeId under = c.t.add(NodeType::Rectangle, c.t.page, 300, 0, 100, 100);
  const NodeId locked = c.t.add(NodeType::Frame, c.t.page, 300, 100, 200, 200);
  c.t.edit(locked).locked = true;
  c.open();
  pointer_state(c.engine).name_labels = {{frame, {{{0, 84}, {60, 84}, {60, 96}, {0, 96}}}},
                                         {locked, {{{300, 84}, {360, 84}, {360, 96}, {300, 96}}}}};
  const std::size_t steps = c.undo_count();
  ASSERT_EQ(c.send(R"({"x":10,"y":90,"kind":"drag","to":[30,100]})"), "");
  EXPECT_EQ(c.tab().selection, std::vector<NodeId>{frame});
  EXPECT_EQ(c.origin(frame).x, 20);
  EXPECT_EQ(c.undo_count(), steps + 1) << "the drag moved the frame";
  ASSERT_EQ(c.send(R"({"x":320,"y":90})"), "");
  EXPECT_EQ(c.tab().selection, std::vector<NodeId>{under}) << "the locked frame's name is passed over";
  pointer_state(c.engine).name_labels.clear();
  ASSERT_EQ(c.send(R"({"x":30,"y":90})"), "");
  EXPECT_TRUE(c.tab().selection.empty());
}

// The pointer going away from the canvas ends what it hovered: the layer,
// and the Alt distances to it.
TEST(PointerHover, ThePointerGoingAwayEndsTheHover) {
  Canvas c;
  const NodeId a = c.t.add(NodeType::Rectangle, c.t.page, 100, 100, 100, 100);
  c.t.add(NodeType::Rectangle, c.t.page, 300, 100, 100, 100);
  c.open();
  c.tab().selection = {a};
  ASSERT_EQ(c.send(R"({"x":320,"y":120,"kind":"hover","alt":true})"), "");
  ASSERT_TRUE(hovered_layer(c.engine).has_value());
  ASSERT_FALSE(c.engine.overlay.guides.empty());
  const auto counter = c.tab().change_counter;
  pointer_away(c.engine);
  EXPECT_FALSE(hovered_layer(c.engine).has_value());
  EXPECT_TRUE(c.engine.overlay.guides.empty());
  EXPECT_GT(c.tab().change_counter, counter) << "the canvas draws again";
}

TEST(PointerHover, ToolCursors) {
  Canvas c;
  c.t.add(NodeType::Rectangle, c.t.page, 100, 100, 50, 50);
  const NodeId text = c.t.add(NodeType::Text, c.t.page, 300, 100, 100, 20);
  c.open();
  struct Case {
    const char* tool;
    const char* hover;
    Cursor cursor;
  };
  const Case cases[] = {
      {"text", R"({"x":120,"y":120,"kind":"hover"})", Cursor{Cursor::Crosshair{}}},
      {"text", R"({"x":320,"y":110,"kind":"hover"})", Cursor{Cursor::Text{}}},
      {"eyedropper", R"({"x":120,"y":120,"kind":"hover"})", Cursor{Cursor::Eyedropper{}}},
      {"pencil", R"({"x":120,"y":120,"kind":"hover"})", Cursor{Cursor::Crosshair{}}},
      {"hand", R"({"x":120,"y":120,"kind":"hover"})", Cursor{Cursor::Grab{}}},
  };
  for (const Case& k : cases) {
    ASSERT_EQ(c.run("tool.set", std::string(R"({"tool":")") + k.tool + "\"}"), "");
    ASSERT_EQ(c.send(k.hover), "") << k.tool;
    EXPECT_EQ(c.engine.overlay.cursor, k.cursor) << k.tool << " " << k.hover;
  }
  (void)text;
}

// ---- plugin widgets

// A widget frame with a button, a row holding a smaller target, a hidden
// target and, outside it, a layer that names a target but belongs to no
// widget.
struct WidgetCanvas : Canvas {
  NodeId widget = 0, button = 0, row = 0, inner = 0, hidden = 0, stray = 0;
  WidgetCanvas() {
    widget = t.add(NodeType::Frame, t.page, 500, 100, 200, 200);
    button = t.add(NodeType::Rectangle, widget, 20, 20, 80, 40);
    row = t.add(NodeType::Frame, widget, 20, 100, 160, 60);
    inner = t.add(NodeType::Rectangle, row, 10, 10, 40, 40);
    hidden = t.add(NodeType::Rectangle, widget, 120, 20, 60, 40);
    stray = t.add(NodeType::Rectangle, t.page, 800, 100, 50, 50);
    t.edit(widget).rare_mut().plugin_data["sketvane.widget"] = "{}";
    const std::pair<NodeId, const char*> targets[] = {
        {button, "ok"}, {row, "row"}, {inner, "inner"}, {hidden, "hidden"}, {stray, "stray"}};
    for (const auto& [id, name] : targets) t.edit(id).rare_mut().plugin_data["sketvane.widget.target"] = name;
    t.edit(hidden).visible = false;
    open();
  }
};

TEST(PointerHover, APluginWidgetsClickTargetShowsThePointer) {
  WidgetCanvas c;
  struct Case {
    const char* what;
    double x, y;
    std::optional<std::string> target;
  };
  const Case cases[] = {
      {"the button", 530, 130, "ok"},
      {"the row's inner target, drawn over the row", 535, 215, "inner"},
      {"the row beside it", 600, 220, "row"},
      {"a hidden target", 650, 130, std::nullopt},
      {"the widget's own background", 650, 280, std::nullopt},
      {"a target outside any widget", 820, 120, std::nullopt},
  };
  for (const char* tool : {"move", "scale"}) {
    ASSERT_EQ(c.run("tool.set", std::string(R"({"tool":")") + tool + R"("})"), "");
    for (const Case& k : cases) {
      ASSERT_EQ(c.send("{\"x\":" + std::to_string(k.x) + ",\"y\":" + std::to_string(k.y) + ",\"kind\":\"hover\"}"),
                "");
      const Cursor want = k.target ? Cursor{Cursor::Pointer{}} : Cursor{Cursor::Default{}};
      EXPECT_EQ(c.engine.overlay.cursor, want) << tool << ": " << k.what;
      const std::optional<NodeId> hit = layer_at_point(c.engine, {k.x, k.y}, 2);
      ASSERT_TRUE(hit.has_value()) << k.what;
      const std::optional<WidgetTarget> under = widget_target_under(c.doc(), {k.x, k.y}, *hit);
      EXPECT_EQ(under ? std::optional(under->target) : std::nullopt, k.target) << k.what;
      if (under) {
        EXPECT_EQ(under->widget, c.widget) << k.what;
      }
    }
  }
  // Other tools keep their own cursor over a widget.
  ASSERT_EQ(c.run("tool.set", R"({"tool":"text"})"), "");
  ASSERT_EQ(c.send(R"({"x":531,"y":130,"kind":"hover"})"), "");
  EXPECT_EQ(c.engine.overlay.cursor, Cursor{Cursor::Crosshair{}});
}

// A click on a target hands the widget and the target's name to
// "widget.click"; what that command refuses becomes the notice, and the
// document stays as it was.
std::string g_widget_clicks;
CommandResult record_widget_click(Engine&, const base::json::Value& args) {
  g_widget_clicks += base::json::to_string(args);
  if (args.find("target") && args.find("target")->as_string() == "row")
    return std::unexpected(CommandError::failed("the widget could not handle the click"));
  return base::json::Value();
}

// A registry whose only command, "widget.click", records its arguments.
const CommandRegistry& widget_click_recorder() {
  static const CommandRegistry registry = [] {
    CommandRegistry r;
    r.add({.id = "widget.click", .label = "Widget click", .handler = record_widget_click});
    return r;
  }();
  return registry;
}

TEST(PointerPress, AClickOnAWidgetTargetRunsTheWidgetsClick) {
  WidgetCanvas c;
  const CommandRegistry& registry = widget_click_recorder();
  c.engine.commands = &registry;
  const std::string w = std::to_string(c.widget);
  struct Case {
    const char* click;
    std::string runs;
    std::optional<std::string> notice;
  };
  const Case cases[] = {
      {R"({"x":530,"y":130})", R"({"id":)" + w + R"(,"target":"ok"})", std::nullopt},
      {R"({"x":535,"y":215})", R"({"id":)" + w + R"(,"target":"inner"})", std::nullopt},
      {R"({"x":600,"y":220})", R"({"id":)" + w + R"(,"target":"row"})", "the widget could not handle the click"},
      {R"({"x":531,"y":130,"shift":true})", "", std::nullopt},
      {R"({"x":650,"y":280})", "", std::nullopt},
      {R"({"x":820,"y":120})", "", std::nullopt},
  };
  for (const Case& k : cases) {
    g_widget_clicks.clear();
    c.engine.notice.reset();
    const DocHandle before = c.tab().document;
    ASSERT_EQ(c.send(k.click), "") << k.click;
    EXPECT_EQ(g_widget_clicks, k.runs) << k.click;
    EXPECT_EQ(c.engine.notice, k.notice) << k.click;
    EXPECT_TRUE(c.tab().document.same_record(before)) << k.click;
    EXPECT_EQ(c.undo_count(), 0u) << k.click;
  }
}

// A selected widget's handles lie over what its plugin drew: its
// corner-radius handles inside its frame, and at a far zoom the resize
// handles over the targets near its edges. A plain press on a target
// there is still the widget's click, which changes nothing of the frame;
// the hover says so with the pointing hand. With Shift the handle takes
// the press.
TEST(PointerPress, AClickOnAWidgetTargetUnderTheSelectedWidgetsHandlesClicksTheWidget) {
  const CommandRegistry& registry = widget_click_recorder();
  struct Case {
    const char* what;
    double zoom;
    std::vector<std::string> events;
    bool clicks;
  };
  // The corner-radius handle of a 30-point corner lies 30 points in on
  // each axis: on the button.
  const std::string at = R"("x":530,"y":130)";
  const std::string near = R"("x":521,"y":121)";
  const Case cases[] = {
      {"on the corner-radius handle", 1, {"{" + at + "}"}, true},
      {"as the editor sends it, with a move on the spot", 1,
       {"{" + at + R"(,"kind":"down"})", "{" + at + R"(,"kind":"move"})", "{" + at + R"(,"kind":"up"})"}, true},
      {"on the resize handle at a far zoom", 0.1, {"{" + near + "}"}, true},
      {"with Shift on the corner-radius handle", 1, {"{" + at + R"(,"shift":true})"}, false},
      {"with Shift on the resize handle", 0.1, {"{" + near + R"(,"shift":true})"}, false},
  };
  for (const Case& k : cases) {
    WidgetCanvas c;
    c.t.edit(c.widget).cold_mut().corners.radii = {30, 30, 30, 30};
    // As a plugin's drawing is: locked inside the unlocked widget frame.
    c.t.edit(c.button).locked = true;
    c.open();
    c.engine.commands = &registry;
    c.tab().view.zoom = k.zoom;
    c.tab().selection = {c.widget};
    const DocHandle before = c.tab().document;
    g_widget_clicks.clear();
    const std::string hover = k.events.front().substr(0, k.events.front().size() - 1) + R"(,"kind":"hover"})";
    ASSERT_EQ(c.send(hover), "") << k.what;
    EXPECT_EQ(c.engine.overlay.cursor == Cursor{Cursor::Pointer{}}, k.clicks) << k.what;
    EXPECT_EQ(c.engine.overlay.shape_hover.has_value(), !k.clicks && k.zoom == 1) << k.what;
    for (const std::string& e : k.events) ASSERT_EQ(c.send(e), "") << k.what << ": " << e;
    EXPECT_EQ(g_widget_clicks, k.clicks ? R"({"id":)" + std::to_string(c.widget) + R"(,"target":"ok"})" : "")
        << k.what;
    if (k.clicks) {
      EXPECT_TRUE(c.tab().document.same_record(before)) << k.what;
      EXPECT_EQ(c.undo_count(), 0u) << k.what;
      EXPECT_EQ(c.tab().selection, std::vector<NodeId>{c.widget}) << k.what << ": the widget stays selected";
    }
    EXPECT_FALSE(pointer_drag_active(c.engine)) << k.what;
  }
}

// A double click on a target is the widget's second click: each click of
// the pair runs "widget.click", what the second press began is undone, and
// the double click neither steps into the widget's layers nor opens vector
// edit mode on a selected target. With a modifier, another tool or off the
// targets it is the ordinary double click.
TEST(PointerDouble, ADoubleClickOnAWidgetTargetClicksTheWidget) {
  const CommandRegistry& registry = widget_click_recorder();
  struct Case {
    const char* what;
    Tool tool;
    bool select_button;
    std::vector<const char*> events;
    int clicks;  // of the "ok" target, or of "row" when `notice`
    bool notice;
    bool steps_in;  // the selection goes one level into the widget
  };
  const char* down = R"({"x":530,"y":130,"kind":"down"})";
  const char* up = R"({"x":530,"y":130,"kind":"up"})";
  const char* dbl = R"({"x":530,"y":130,"kind":"double"})";
  const Case cases[] = {
      {"a double click alone", Tool::Move, false, {dbl}, 1, false, false},
      {"as the canvas sends it: two presses and the double click", Tool::Move, false, {down, up, down, dbl, up}, 2,
       false, false},
      {"on a selected target rectangle", Tool::Move, true, {down, up, down, dbl, up}, 2, false, false},
      {"with the Scale tool", Tool::Scale, false, {dbl}, 1, false, false},
      {"a refusing target", Tool::Move, false, {R"({"x":600,"y":220,"kind":"double"})"}, 1, true, false},
      {"with Shift", Tool::Move, false, {R"({"x":530,"y":130,"kind":"double","shift":true})"}, 0, false, true},
      {"with Alt", Tool::Move, false, {R"({"x":530,"y":130,"kind":"double","alt":true})"}, 0, false, true},
      {"the widget's own background", Tool::Move, false, {R"({"x":650,"y":280,"kind":"double"})"}, 0, false, true},
  };
  for (const Case& k : cases) {
    WidgetCanvas c;
    c.engine.commands = &registry;
    c.engine.tool = k.tool;
    if (k.select_button) c.tab().selection = {c.button};
    const std::vector<NodeId> selected = c.tab().selection;
    const DocHandle before = c.tab().document;
    g_widget_clicks.clear();
    for (const char* e : k.events) ASSERT_EQ(c.send(e), "") << k.what << ": " << e;
    std::string want;
    const std::string one =
        R"({"id":)" + std::to_string(c.widget) + R"(,"target":")" + (k.notice ? "row" : "ok") + R"("})";
    for (int i = 0; i < k.clicks; ++i) want += one;
    EXPECT_EQ(g_widget_clicks, want) << k.what;
    EXPECT_EQ(c.engine.notice, k.notice ? std::optional<std::string>("the widget could not handle the click")
                                        : std::nullopt)
        << k.what;
    EXPECT_TRUE(c.tab().document.same_record(before)) << k.what;
    EXPECT_EQ(c.undo_count(), 0u) << k.what;
    EXPECT_FALSE(pointer_drag_active(c.engine)) << k.what;
    EXPECT_FALSE(c.tab().edit.vector_edit.has_value()) << k.what;
    if (k.steps_in) {
      EXPECT_NE(c.tab().selection, selected) << k.what << ": the ordinary double click steps in";
    } else if (k.select_button) {
      EXPECT_EQ(c.tab().selection, selected) << k.what;
    }
  }
}

// ---- Escape

TEST(CanvasEscape, StepsOutOneLevelPerPress) {
  Canvas c;
  const NodeId frame = c.t.add(NodeType::Frame, c.t.page, 0, 0, 400, 400);
  const NodeId a = c.t.add(NodeType::Rectangle, frame, 10, 10, 50, 50);
  const NodeId b = c.t.add(NodeType::Rectangle, frame, 100, 10, 50, 50);
  const NodeId top = c.t.add(NodeType::Rectangle, c.t.page, 500, 10, 50, 50);
  c.open();
  c.tab().selection = {a, b};
  ASSERT_TRUE(select_none_key(c.engine).has_value());
  EXPECT_EQ(c.tab().selection, std::vector<NodeId>{frame}) << "two children select their frame once";
  c.tab().selection = {top};
  ASSERT_TRUE(select_none_key(c.engine).has_value());
  EXPECT_TRUE(c.tab().selection.empty()) << "a top-level layer has no parent to select";

  // Another tool goes back to Move and keeps the selection.
  c.tab().selection = {top};
  ASSERT_EQ(c.run("tool.set", R"({"tool":"rectangle"})"), "");
  ASSERT_TRUE(select_none_key(c.engine).has_value());
  EXPECT_EQ(c.engine.tool, Tool::Move);
  EXPECT_EQ(c.tab().selection, std::vector<NodeId>{top});

  // A shown rotation origin is hidden first; the origin itself stays.
  ASSERT_EQ(c.run("transform.rotationOrigin", R"({"on":true})"), "");
  ASSERT_TRUE(select_none_key(c.engine).has_value());
  ASSERT_TRUE(c.tab().edit.rotation_origin.has_value());
  EXPECT_FALSE(c.tab().edit.rotation_origin->shown);
  EXPECT_EQ(c.tab().selection, std::vector<NodeId>{top});

  // A resize drag is cancelled: the layer as before the press, no step.
  c.tab().selection = {top};
  ASSERT_EQ(c.send(R"({"x":550,"y":60,"kind":"down"})"), "");
  ASSERT_EQ(c.send(R"({"x":600,"y":90,"kind":"move"})"), "");
  ASSERT_NE(c.node(top).width, 50);
  ASSERT_TRUE(select_none_key(c.engine).has_value());
  EXPECT_EQ(c.node(top).width, 50);
  EXPECT_FALSE(pointer_drag_active(c.engine));
  EXPECT_EQ(c.undo_count(), 0u);

  // Text editing ends.
  ASSERT_EQ(c.run("tool.set", R"({"tool":"text"})"), "");
  ASSERT_EQ(c.send(R"({"x":700,"y":300})"), "");
  ASSERT_TRUE(c.tab().edit.text_edit.has_value());
  ASSERT_TRUE(text_edit_insert(c.engine, "A").has_value());
  ASSERT_TRUE(select_none_key(c.engine).has_value());
  EXPECT_FALSE(c.tab().edit.text_edit.has_value());
  EXPECT_EQ(c.undo_count(), 1u);

  // The pen path ends as one undo step instead of being thrown away.
  c.tab().view.snap_objects = false;
  ASSERT_EQ(c.run("tool.set", R"({"tool":"pen"})"), "");
  ASSERT_EQ(c.send(R"({"x":700,"y":500})"), "");
  ASSERT_EQ(c.send(R"({"x":800,"y":500})"), "");
  ASSERT_TRUE(select_none_key(c.engine).has_value());
  EXPECT_FALSE(pen_path_active(c.engine));
  EXPECT_EQ(c.undo_count(), 2u);
  EXPECT_EQ(c.last_undo_title(), "Pen");
  EXPECT_EQ(c.engine.tool, Tool::Pen) << "one level per press";
  ASSERT_TRUE(select_none_key(c.engine).has_value());
  EXPECT_EQ(c.engine.tool, Tool::Move);
}

LiveSession live_session(SessionId id, std::optional<TabId> home, std::optional<std::uint32_t> following,
                         std::optional<FollowedView> view) {
  LiveSession s;
  s.id = id;
  s.home_tab = home;
  s.following = following;
  s.followed_view = view;
  return s;
}

// While the user follows a peer in the tab's live session, the first
// Escape only stops following (and forgets the view taken from the peer),
// whatever else is in progress; the second acts on that.
TEST(CanvasEscape, StopsFollowingAPeerFirst) {
  struct Case {
    const char* what;
    void (*start)(Canvas&, NodeId frame, NodeId a);
    bool (*still)(Canvas&, NodeId frame, NodeId a);  // holds after the first Escape, not after the second
  };
  const Case cases[] = {
      {"a selection inside a frame", [](Canvas& c, NodeId, NodeId a) { c.tab().selection = {a}; },
       [](Canvas& c, NodeId, NodeId a) { return c.tab().selection == std::vector<NodeId>{a}; }},
      {"a pen path",
       [](Canvas& c, NodeId, NodeId) {
         c.tab().view.snap_objects = false;
         ASSERT_EQ(c.run("tool.set", R"({"tool":"pen"})"), "");
         ASSERT_EQ(c.send(R"({"x":700,"y":500})"), "");
         ASSERT_EQ(c.send(R"({"x":800,"y":500})"), "");
       },
       [](Canvas& c, NodeId, NodeId) { return pen_path_active(c.engine); }},
      {"a resize drag",
       [](Canvas& c, NodeId, NodeId a) {
         c.tab().selection = {a};
         ASSERT_EQ(c.send(R"({"x":60,"y":60,"kind":"down"})"), "");
         ASSERT_EQ(c.send(R"({"x":90,"y":90,"kind":"move"})"), "");
       },
       [](Canvas& c, NodeId, NodeId a) { return pointer_drag_active(c.engine) && c.node(a).width != 50; }},
      {"the Rectangle tool", [](Canvas& c, NodeId, NodeId) { ASSERT_EQ(c.run("tool.set", R"({"tool":"rectangle"})"), ""); },
       [](Canvas& c, NodeId, NodeId) { return c.engine.tool == Tool::Rectangle; }},
  };
  for (const Case& k : cases) {
    Canvas c;
    const NodeId frame = c.t.add(NodeType::Frame, c.t.page, 0, 0, 400, 400);
    const NodeId a = c.t.add(NodeType::Rectangle, frame, 10, 10, 50, 50);
    c.open();
    const TabId tab = c.tab().id;
    // The session of another tab follows too, and keeps following.
    c.engine.live.sessions[1] = live_session(1, tab, 7, FollowedView{c.t.page, 100, 50, 2});
    c.engine.live.sessions[2] = live_session(2, tab + 1, 9, std::nullopt);
    k.start(c, frame, a);
    ASSERT_TRUE(k.still(c, frame, a)) << k.what;
    ASSERT_TRUE(select_none_key(c.engine).has_value()) << k.what;
    EXPECT_FALSE(c.engine.live.sessions[1].following.has_value()) << k.what;
    EXPECT_FALSE(c.engine.live.sessions[1].followed_view.has_value()) << k.what;
    EXPECT_TRUE(k.still(c, frame, a)) << k.what << ": the first Escape only stops following";
    ASSERT_TRUE(select_none_key(c.engine).has_value()) << k.what;
    EXPECT_FALSE(k.still(c, frame, a)) << k.what << ": the second acts on it";
    EXPECT_EQ(c.engine.live.sessions[2].following, std::optional<std::uint32_t>(9)) << k.what;
  }

  // A view kept from a peer no longer followed is forgotten on the way to
  // the next level, in the same press.
  {
    Canvas c;
    const NodeId frame = c.t.add(NodeType::Frame, c.t.page, 0, 0, 400, 400);
    const NodeId a = c.t.add(NodeType::Rectangle, frame, 10, 10, 50, 50);
    c.open();
    c.engine.live.sessions[3] =
        live_session(3, c.tab().id, std::nullopt, FollowedView{c.t.page, 0, 0, 1});
    c.tab().selection = {a};
    ASSERT_TRUE(select_none_key(c.engine).has_value());
    EXPECT_FALSE(c.engine.live.sessions[3].followed_view.has_value());
    EXPECT_EQ(c.tab().selection, std::vector<NodeId>{frame});
  }

  // Without an open tab, the session bound to no tab is the one stopped;
  // past that level Escape needs a document.
  {
    Engine none;
    none.live.sessions[4] = live_session(4, std::nullopt, 3, std::nullopt);
    ASSERT_TRUE(select_none_key(none).has_value());
    EXPECT_FALSE(none.live.sessions[4].following.has_value());
    EXPECT_EQ(select_none_key(none).error().to_string(), "no open document");
  }

  // Outside a session there is nobody to follow, and a refused follow
  // makes no session.
  {
    Canvas c;
    c.open();
    EXPECT_NE(c.run("collab.follow", R"({"client":7})"), "");
    EXPECT_TRUE(c.engine.live.sessions.empty());
  }
}

// ---- gesture snapping

TEST(GestureSnap, TargetsAreKeptForTheSameDocumentPageLayerAndPoints) {
  Canvas c;
  const NodeId a = c.t.add(NodeType::Rectangle, c.t.page, 100, 100, 50, 50);
  c.open();
  OpenDoc& tab = c.tab();
  const std::uint64_t& fills = pointer_state(c.engine).snap_cache_fills;
  PointerEvent e{.pressure = std::nullopt, .x = 102.6, .y = 40.4, .zoom = 1};
  const std::vector<geom::Point> none;

  // Objects on, pixels off, Cmd held: nothing snaps and nothing is built.
  tab.view.snap_pixel = false;
  PointerEvent cmd = e;
  cmd.cmd = true;
  auto plain = snap_gesture(c.engine, cmd, std::nullopt, none);
  ASSERT_TRUE(plain.has_value());
  EXPECT_EQ(plain->point, (geom::Point{102.6, 40.4}));
  EXPECT_TRUE(plain->lines.empty());
  EXPECT_EQ(fills, 0u);
  // Pixel rounding still applies with Cmd.
  tab.view.snap_pixel = true;
  EXPECT_EQ(snap_gesture(c.engine, cmd, std::nullopt, none)->point, (geom::Point{103, 40}));

  // The left edge at x = 100 is within 5 screen points.
  auto snapped = snap_gesture(c.engine, e, std::nullopt, none);
  EXPECT_EQ(snapped->point.x, 100);
  EXPECT_FALSE(snapped->lines.empty());
  const std::uint64_t built = fills;
  (void)snap_gesture(c.engine, e, std::nullopt, none);
  EXPECT_EQ(fills, built) << "the same key reuses the targets";

  const std::vector<geom::Point> extra{{7, 7}};
  (void)snap_gesture(c.engine, e, std::nullopt, extra);
  EXPECT_EQ(fills, built + 1);
  const std::vector<geom::Point> nudged{{7, std::nextafter(7.0, 8.0)}};
  (void)snap_gesture(c.engine, e, std::nullopt, nudged);
  EXPECT_EQ(fills, built + 2) << "a point one bit off recomputes";
  (void)snap_gesture(c.engine, e, a, none);
  (void)snap_gesture(c.engine, e, std::nullopt, none);
  EXPECT_EQ(fills, built + 4) << "with and then without a layer recomputes";
  // An edit makes a new document instance, even one that looks the same.
  ASSERT_EQ(c.run("node.set", R"({"ids":[)" + std::to_string(a) + R"(],"props":{"opacity":0.5}})"), "");
  (void)snap_gesture(c.engine, e, std::nullopt, none);
  EXPECT_EQ(fills, built + 5);

  Engine no_tab;
  EXPECT_EQ(snap_gesture(no_tab, e, std::nullopt, none).error().to_string(), "no open document");
}

}  // namespace
}  // namespace sketvane::engine
