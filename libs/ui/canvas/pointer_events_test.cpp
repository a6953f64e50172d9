#include "ui/canvas/pointer_events.hpp"

#include <gtest/gtest.h>

#include "ui/canvas/canvas_test_fixture.hpp"

namespace sketvane::ui {
namespace {

// Page 1: a group holding two rectangles, and a loose rectangle; the view
// shows page (0, 0) at the canvas's top-left corner (0, 0).
struct ContextMenuFixture : ::testing::Test {
  doc::NodeId group = 0, inner = 0, inner2 = 0, loose = 0;
  engine::Engine engine = make_engine();
  CanvasState canvas;

  engine::Engine make_engine() {
    doc::Document d("Plan");
    group = testing::add_layer(d, 1, doc::NodeType::Group, 0, 0, 100, 100);
    inner = testing::add_layer(d, group, doc::NodeType::Rectangle, 0, 0, 40, 40);
    inner2 = testing::add_layer(d, group, doc::NodeType::Rectangle, 60, 60, 40, 40);
    loose = testing::add_layer(d, 1, doc::NodeType::Rectangle, 200, 0, 40, 40);
    // The edge is the fill's: no stroke width widens it.
    (*d.node_mut(loose))->strokes = {};
    (*d.node_mut(loose))->stroke.mut().weight = 0;
    return testing::engine_with_view(std::move(d), 1000, 1000, 500, 500);
  }
  // Page (0, 0) stays at the canvas's top-left corner.
  static void set_zoom(engine::Engine& e, double zoom) {
    engine::ViewState& v = e.tabs[0].view;
    v.zoom = zoom;
    v.center_x = 500 / zoom;
    v.center_y = 500 / zoom;
  }
  void SetUp() override { canvas.canvas_rect = {0, 0, 1000, 1000}; }
  std::vector<doc::NodeId>& selection() { return engine.tabs[0].selection; }
};

TEST_F(ContextMenuFixture, SelectsWhatAClickThereSelectsUnlessAlreadySelected) {
  struct Case {
    const char* what;
    std::vector<doc::NodeId> before;
    double sx, sy;
    bool deep;
    std::vector<doc::NodeId> after;
  };
  const Case cases[] = {
      {"unselected layer alone becomes selected", {loose}, 20, 20, false, {group}},
      {"deep picks the layer itself", {}, 20, 20, true, {inner}},
      {"part of a multiple selection keeps it whole", {group, loose}, 220, 20, false, {group, loose}},
      {"empty canvas keeps the selection", {group, loose}, 600, 600, false, {group, loose}},
  };
  for (const Case& c : cases) {
    selection() = c.before;
    open_canvas_context_menu(engine, canvas, c.sx, c.sy, c.deep);
    EXPECT_EQ(selection(), c.after) << c.what;
    EXPECT_EQ(canvas.context_menu.layers, c.after) << c.what;
    EXPECT_EQ(canvas.context_menu.position, (std::array<float, 2>{float(c.sx), float(c.sy)})) << c.what;
  }
}

TEST_F(ContextMenuFixture, PicksWithinTwoScreenPoints) {
  // At zoom 10 two screen points are 0.2 page units: 0.15 past the loose
  // rectangle's right edge (x 240) is still on it, 0.3 is not.
  set_zoom(engine, 10);
  selection().clear();
  open_canvas_context_menu(engine, canvas, 240.15 * 10, 200, false);
  EXPECT_EQ(selection(), (std::vector<doc::NodeId>{loose}));
  selection().clear();
  open_canvas_context_menu(engine, canvas, 240.3 * 10, 200, false);
  EXPECT_TRUE(selection().empty());
}

// While the view shows outlines a right click picks as a left click does:
// a rectangle without a stroke is hit on its outline, not inside it, and a
// hidden layer only when hidden layers are outlined too.
TEST_F(ContextMenuFixture, OutlinesPickAsAClickThereDoes) {
  engine.tabs[0].view.outlines = true;
  (*engine.tabs[0].document.make_mut().node_mut(inner2))->visible = false;
  const struct {
    const char* what;
    bool hidden_outlined;
    double sx, sy;
    std::vector<doc::NodeId> after;
  } cases[] = {
      {"inside an outlined rectangle", false, 220, 20, {}},
      {"on its outline", false, 200.5, 20, {loose}},
      {"on a hidden layer's outline", false, 60.5, 80, {}},
      {"on it with hidden layers outlined", true, 60.5, 80, {group}},
  };
  for (const auto& c : cases) {
    engine.tabs[0].view.outline_hidden = c.hidden_outlined;
    selection().clear();
    open_canvas_context_menu(engine, canvas, c.sx, c.sy, false);
    EXPECT_EQ(selection(), c.after) << c.what;
    EXPECT_EQ(canvas.context_menu.layers, c.after) << c.what;
  }
}

TEST(ContextMenuNoTab, MenuGetsNoLayers) {
  engine::Engine engine;
  CanvasState canvas;
  canvas.context_menu.layers = {5};
  open_canvas_context_menu(engine, canvas, 3, 4, false);
  EXPECT_TRUE(canvas.context_menu.layers.empty());
  EXPECT_EQ(canvas.context_menu.position, (std::array<float, 2>{3, 4}));
  const PointerEvent e = pointer_event_at(engine, canvas, PointerKind::Hover, 3, 4, {.shift = true});
  EXPECT_EQ(e.zoom, 1.0);
  EXPECT_EQ(e.x, 0);
  EXPECT_TRUE(e.shift);
}

TEST_F(ContextMenuFixture, PointerEventCarriesPagePointScreenPointAndModifiers) {
  set_zoom(engine, 2);
  canvas.canvas_rect = {100, 10, 1100, 1010};
  canvas.pen_pressure = 0.25f;
  const PointerEvent e =
      pointer_event_at(engine, canvas, PointerKind::Down, 140, 30, {.alt = true, .ctrl = true, .cmd = true});
  EXPECT_EQ(e, (PointerEvent{.pressure = 0.25f,
                             .x = 20,
                             .y = 10,
                             .sx = 140,
                             .sy = 30,
                             .zoom = 2,
                             .shift = false,
                             .alt = true,
                             .cmd = true,
                             .ctrl = true,
                             .kind = PointerKind::Down}));
}

}  // namespace
}  // namespace sketvane::ui
