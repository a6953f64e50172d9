/*
 * Exercises the canvas input step, the view sizing and the dropped-file arguments without a
 * window. The tests of the step build frames of CanvasInput, run them in order, and then look at
 * the tab's view, at the CanvasState carried from frame to frame and at the calls Recorder
 * collected through the hooks. An open press, pan or zoom drag lives in that state between steps,
 * so the order of the steps is part of what is tested. In the fixture a page position at zoom 1 is
 * the screen position minus the canvas corner: (300, 200) lies on page point (200, 150).
 */
#include "ui/canvas/canvas_panel.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>

#include "base/json/writer.hpp"
#include "ui/canvas/canvas_test_fixture.hpp"

namespace sketvane::ui {
namespace {

namespace json = base::json;

// Records what the panel asks of the rest of the editor.
struct Recorder {
  std::vector<PointerEvent> events;
  std::vector<std::pair<std::string, json::Value>> commands;
  std::vector<std::string> notices;
  int vector_hover_clears = 0, menus_closed = 0, context_menus = 0, keyboard_selection_ends = 0;
  // This and pointer_error are read when a hook runs, not when it is made, so a test can set them
  // after the fixture has built its hooks.
  bool overlay_takes = false;
  std::optional<std::string> pointer_error;

  // The lambdas hold a pointer to this Recorder, so it must outlive the hooks and stay at the same
  // address. Hooks not set here stay empty, and the step leaves those parts out.
  CanvasHooks hooks() {
    CanvasHooks h;
    h.run_command = [this](std::string_view id, const json::Value& args) { commands.emplace_back(id, args); };
    // The event is recorded before the error is returned, so an event the engine refuses still
    // shows up in events. An empty pointer_error stands for success.
    h.handle_pointer = [this](const PointerEvent& e) {
      events.push_back(e);
      return pointer_error;
    };
    h.set_notice = [this](std::string t) { notices.push_back(std::move(t)); };
    h.clear_vector_hover = [this] { ++vector_hover_clears; };
    h.close_menus = [this] { ++menus_closed; };
    h.open_context_menu = [this] { ++context_menus; };
    h.end_keyboard_selection = [this] { ++keyboard_selection_ends; };
    h.guides_panel = [this](float, float) { return overlay_takes; };
    return h;
  }
  std::vector<PointerKind> kinds() const {
    std::vector<PointerKind> k;
    for (const auto& e : events) k.push_back(e.kind);
    return k;
  }
};

// A canvas at (100, 50)–(900, 650) on a tab whose view already matches it.
struct PanelFixture : ::testing::Test {
  engine::Engine engine = make_engine();
  CanvasState state;
  Recorder rec;
  // Must stay below rec: members are initialised in order of declaration, and these hooks point
  // into rec.
  CanvasHooks hooks = rec.hooks();

  // One 400 by 300 frame at the page origin, seen through an 800 by 600 view centred on (400,
  // 300). The view's top left corner is therefore page point (0, 0) at zoom 1.
  static engine::Engine make_engine() {
    doc::Document d("Plan");
    testing::add_layer(d, 1, doc::NodeType::Frame, 0, 0, 400, 300);
    return testing::engine_with_view(std::move(d), 800, 600, 400, 300);
  }
  // The step gets no rectangle as an argument; it finds the canvas through the state, so this has
  // to be set before the first step.
  void SetUp() override { state.canvas_rect = {100, 50, 900, 650}; }
  engine::OpenDoc& tab() { return engine.tabs[0]; }
  // Tests read this before and after a step to see that a view change was counted exactly once.
  std::uint64_t changes() { return tab().change_counter; }

  static CanvasInput at(float x, float y) {
    CanvasInput in;
    in.pointer = std::array<float, 2>{x, y};
    in.hovered = true;
    return in;
  }
  // The frame in which the button goes down: the press flags are set for this frame alone, while
  // buttons_down tells that the button is still down at its end.
  static CanvasInput press(float x, float y) {
    CanvasInput in = at(x, y);
    in.any_press = in.primary_pressed = true;
    in.buttons_down[0] = true;
    return in;
  }
  // A later frame of the same press: the button is down, but no press is reported again.
  static CanvasInput held(float x, float y) {
    CanvasInput in = at(x, y);
    in.buttons_down[0] = true;
    return in;
  }
  // The release flag comes with buttons_down already false, as the button is up by the end of the
  // frame.
  static CanvasInput release(float x, float y) {
    CanvasInput in = at(x, y);
    in.primary_released = true;
    return in;
  }
  CanvasStepOutcome step(const CanvasInput& in) { return canvas_input_step(engine, state, in, hooks); }
};

TEST_F(PanelFixture, NewTabIsFittedOnceTheCanvasHasAnotherSize) {
  engine::OpenDoc fresh = engine::open_document(doc::Document(*tab().document));
  fresh.view = engine::ViewState{};  // 1200 × 800: never shown
  engine.tabs.push_back(fresh);
  engine.active = 1;
  sync_view_size(engine, 1200.4f, 799.6f);  // within half a point: left alone
  EXPECT_EQ(engine.tabs[1].view.zoom, 1);
  EXPECT_EQ(engine.tabs[1].view.center_x, 0);
  // The canvas is 128 points larger than the frame both ways, and the fit leaves that as margin:
  // zoom stays 1 and the view centres on the middle of the frame, (200, 150).
  sync_view_size(engine, 528, 428);  // the 400 × 300 frame fits at zoom 1
  EXPECT_EQ(engine.tabs[1].view.view_width, 528);
  EXPECT_EQ(engine.tabs[1].view.center_x, 200);
  EXPECT_EQ(engine.tabs[1].view.center_y, 150);
  // Later size changes keep the view where it is.
  engine.tabs[1].view.center_x = 7;
  // The new size is taken over, but the fit does not run again because the view has left its
  // initial 1200 by 800. The hand-set centre survives.
  sync_view_size(engine, 900, 700);
  EXPECT_EQ(engine.tabs[1].view.center_x, 7);
  EXPECT_EQ(engine.tabs[1].view.view_height, 700);
}

TEST_F(PanelFixture, PinchZoomKeepsThePointUnderThePointerAndWinsOverScroll) {
  const ScreenPoint canvas{100, 50};
  CanvasInput in = at(300, 200);
  in.zoom_factor = 1.5f;
  // Given in the same frame as the pinch. Had the scroll been applied too, the page point noted
  // below would no longer sit under the pointer.
  in.scroll = {30, 40};
  const PagePoint under = screen_to_page(tab().view, canvas, {300, 200});
  const auto before = changes();
  step(in);
  EXPECT_DOUBLE_EQ(tab().view.zoom, 1.5);
  const ScreenPoint s = page_to_screen(tab().view, canvas, under);
  EXPECT_NEAR(s.x, 300, 1e-9);
  EXPECT_NEAR(s.y, 200, 1e-9);
  EXPECT_EQ(changes(), before + 1);
  // The factor multiplies the current zoom and the result is clamped: 1.5 × 1000 stops at 256, and
  // 256 × 0.000001 then stops at 0.02.
  in.zoom_factor = 1000;
  step(in);
  EXPECT_EQ(tab().view.zoom, 256);
  in.zoom_factor = 1e-6f;
  step(in);
  EXPECT_EQ(tab().view.zoom, 0.02);
}

// The centre moves against the delta, divided by the zoom: a delta of 40 at zoom 2 moves it by
// -20. Shift swaps the axes only if the horizontal part is zero.
TEST_F(PanelFixture, WheelScrollsByDeltaOverZoom) {
  struct Case {
    const char* what;
    float dx, dy;
    bool shift;
    double move_x, move_y;  // expected centre change at zoom 2
  };
  constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
  const Case cases[] = {
      {"vertical", 0, 40, false, 0, -20},
      {"shift turns vertical into horizontal", 0, 40, true, -20, 0},
      {"shift keeps a delta with a horizontal part", 10, 40, true, -5, -20},
      {"not finite moves nothing", kNaN, 40, false, 0, 0},
  };
  // The view is reset for each case because the tab is shared. The case with NaN leaves the centre
  // alone on both axes, yet still raises the change counter.
  for (const Case& c : cases) {
    tab().view.zoom = 2;
    tab().view.center_x = 400;
    tab().view.center_y = 300;
    CanvasInput in = at(300, 200);
    in.scroll = {c.dx, c.dy};
    in.modifiers.shift = c.shift;
    const auto before = changes();
    step(in);
    EXPECT_DOUBLE_EQ(tab().view.center_x - 400, c.move_x) << c.what;
    EXPECT_DOUBLE_EQ(tab().view.center_y - 300, c.move_y) << c.what;
    EXPECT_EQ(changes(), before + 1) << c.what << ": counted as a change";
  }
  EXPECT_TRUE(rec.commands.empty());
}

TEST_F(PanelFixture, ZoomToolClicksAndDragsWithoutReachingTheEngine) {
  // Click: zoom in a step about the page point under the pointer.
  CanvasInput in = press(300, 200);
  in.z_held = true;
  // With the button already up, the step both starts and finishes the zoom gesture, so one call
  // yields the command.
  in.buttons_down[0] = false;  // pressed and released within the frame
  step(in);
  ASSERT_EQ(rec.commands.size(), 1u);
  EXPECT_EQ(rec.commands[0].first, "view.zoomAt");
  EXPECT_EQ(json::to_string(rec.commands[0].second), R"({"out":false,"x":200.0,"y":150.0})");
  EXPECT_EQ(state.zoom_cursor, ZoomCursor::In);

  // Alt+click zooms out.
  in.modifiers.alt = true;
  step(in);
  EXPECT_EQ(json::to_string(rec.commands[1].second), R"({"out":true,"x":200.0,"y":150.0})");
  EXPECT_EQ(state.zoom_cursor, ZoomCursor::Out);

  // A drag: the marquee shows once it exceeds 4 points, and the release
  // fits the dragged page area.
  CanvasInput p = press(300, 200);
  p.z_held = true;
  step(p);
  // Three points each way is still within the limit of 4, so this counts as a click so far.
  CanvasInput h = held(303, 203);
  h.z_held = true;
  step(h);
  EXPECT_FALSE(zoom_marquee(state, h.pointer));
  // Exceeding the limit on one axis is enough: the drag is now 60 points wide but still only 3
  // high.
  h.pointer = std::array<float, 2>{360, 203};
  step(h);
  EXPECT_EQ(*zoom_marquee(state, h.pointer), (ScreenRect{300, 200, 360, 203}));
  // Released above the start point. The area is put in order first: screen y from 150 to 200
  // becomes page y 100 with height 50, and x from 300 to 340 becomes 200 with width 40.
  CanvasInput r = release(340, 150);
  r.z_held = true;
  step(r);
  ASSERT_EQ(rec.commands.size(), 3u);
  EXPECT_EQ(json::to_string(rec.commands[2].second), R"({"height":50.0,"width":40.0,"x":200.0,"y":100.0})");
  EXPECT_FALSE(state.zoom_drag_start);
  EXPECT_TRUE(rec.events.empty());
}

// With the command modifier down, the Z key does not claim the press: it reaches the engine as an
// ordinary Down and the cursor stays the engine's.
TEST_F(PanelFixture, ZoomToolIsOffWhileTypingOrWithCommand) {
  CanvasInput in = press(300, 200);
  in.z_held = true;
  in.modifiers.cmd = true;
  step(in);
  EXPECT_TRUE(rec.commands.empty());
  EXPECT_EQ(state.zoom_cursor, ZoomCursor::Engine);
  EXPECT_EQ(rec.kinds(), (std::vector<PointerKind>{PointerKind::Down}));
}

TEST_F(PanelFixture, SpaceAndMiddleDragPanByPointerMovementOverZoom) {
  tab().view.zoom = 2;
  struct Case {
    const char* what;
    bool space;
    std::size_t button;
  };
  for (const Case c : {Case{"space and primary", true, 0}, Case{"middle", false, 2}}) {
    tab().view.center_x = 400;
    tab().view.center_y = 300;
    CanvasInput in = at(300, 200);
    in.space_held = c.space;
    in.buttons_down[c.button] = true;
    in.any_press = true;
    step(in);
    // The pointer moves by (40, -20), which at zoom 2 shifts the centre by (-20, +10), so the page
    // follows the pointer.
    in.pointer = std::array<float, 2>{340, 180};
    in.space_held = false;  // released mid-drag: the pan goes on
    in.any_press = false;
    const auto before = changes();
    step(in);
    EXPECT_DOUBLE_EQ(tab().view.center_x, 400 - 40 / 2.0) << c.what;
    EXPECT_DOUBLE_EQ(tab().view.center_y, 300 + 20 / 2.0) << c.what;
    EXPECT_EQ(changes(), before + 1) << c.what;
    // Letting go of all buttons ends the pan, which also lets the next case start its own. Even
    // this last frame sends no Hover, as the empty event list shows.
    in.buttons_down = {};
    step(in);
    EXPECT_FALSE(state.pan_drag) << c.what;
  }
  EXPECT_TRUE(rec.events.empty());
}

TEST_F(PanelFixture, DoubleClickReachesTheEngineAsDownUpDownDouble) {
  step(press(300, 200));
  step(release(300, 200));
  step(press(300, 200));
  CanvasInput second = release(300, 200);
  // The flag turns the Up of this release into a Double. The press is still closed by it, so no
  // separate Up follows.
  second.primary_double = true;
  step(second);
  EXPECT_EQ(rec.kinds(), (std::vector<PointerKind>{PointerKind::Down, PointerKind::Up, PointerKind::Down,
                                                   PointerKind::Double}));
  EXPECT_FALSE(state.press_on_canvas);
  // Once for each press; the releases do not close menus.
  EXPECT_EQ(rec.menus_closed, 2);
  // The events carry page and screen positions and the zoom.
  EXPECT_DOUBLE_EQ(rec.events[0].x, 200);
  EXPECT_DOUBLE_EQ(rec.events[0].y, 150);
  EXPECT_DOUBLE_EQ(rec.events[0].sx, 300);
  EXPECT_EQ(rec.events[0].zoom, 1);
}

TEST_F(PanelFixture, PressMovesHoverAndReleaseOutsideTheCanvas) {
  step(at(300, 200));
  EXPECT_TRUE(state.hover_sent);
  step(press(300, 200));
  step(held(310, 200));
  step(held(310, 200));  // sent again: the engine drops exact repeats
  // Dragged on over a side panel: no event while the pointer is there.
  CanvasInput over_panel = held(950, 260);
  over_panel.hovered = false;
  step(over_panel);
  EXPECT_EQ(rec.kinds(), (std::vector<PointerKind>{PointerKind::Hover, PointerKind::Down, PointerKind::Move,
                                                   PointerKind::Move}));
  // Released there: the Up ends the press where the engine last had the
  // pointer, so that the drag is finished and not left open.
  CanvasInput outside = release(950, 260);
  outside.hovered = false;
  step(outside);
  EXPECT_FALSE(state.press_on_canvas);
  EXPECT_EQ(rec.kinds().back(), PointerKind::Up);
  EXPECT_EQ(rec.events.size(), 5u);
  EXPECT_FLOAT_EQ(rec.events.back().sx, 310);
  EXPECT_FLOAT_EQ(rec.events.back().sy, 200);
  // Event 2 is the first Move, at (310, 200). The Up repeats that page position instead of using
  // (950, 260).
  EXPECT_DOUBLE_EQ(rec.events.back().x, rec.events[2].x);
  EXPECT_DOUBLE_EQ(rec.events.back().y, rec.events[2].y);
  EXPECT_EQ(rec.vector_hover_clears, 0);  // a press was open: hover left alone
  // Back over the canvas with the button up: hovering again, no second Up.
  step(at(320, 200));
  EXPECT_EQ(rec.kinds().back(), PointerKind::Hover);
  // Leaving the canvas after hovering clears the hover once.
  CanvasInput gone;
  step(gone);
  step(gone);
  EXPECT_FALSE(state.hover_sent);
  EXPECT_EQ(rec.vector_hover_clears, 1);
}

// However the release gets lost to the canvas, the press it ends gets its
// Up: let go outside the window, where the pointer is not known, or in the
// frame of the press itself, which sends only the Down.
TEST_F(PanelFixture, EveryPressOnTheCanvasGetsItsUp) {
  // The blank CanvasInput of the first case carries no release flag and no pointer. The Up must
  // come from the button being up while a press is open, at the last known position.
  const struct {
    const char* what;
    std::vector<CanvasInput> frames;
    std::array<float, 2> up_at;
  } cases[] = {
      {"released outside the window", {press(300, 200), held(420, 240), CanvasInput{}}, {420, 240}},
      {"pressed and released in one frame",
       {[] {
          CanvasInput in = press(300, 200);
          in.buttons_down[0] = false;
          in.primary_released = true;
          return in;
        }(),
        at(300, 200)},
       {300, 200}},
  };
  for (const auto& c : cases) {
    rec.events.clear();
    // A fresh state drops whatever the previous case left open, but it also drops the rectangle,
    // which is set again.
    state = CanvasState{};
    state.canvas_rect = {100, 50, 900, 650};
    for (const CanvasInput& in : c.frames) step(in);
    EXPECT_FALSE(state.press_on_canvas) << c.what;
    ASSERT_FALSE(rec.events.empty()) << c.what;
    const std::vector<PointerKind> kinds = rec.kinds();
    EXPECT_EQ(kinds.front(), PointerKind::Down) << c.what;
    EXPECT_EQ(std::count(kinds.begin(), kinds.end(), PointerKind::Up), 1) << c.what;
    const auto up = std::find_if(rec.events.begin(), rec.events.end(),
                                 [](const PointerEvent& e) { return e.kind == PointerKind::Up; });
    ASSERT_NE(up, rec.events.end()) << c.what;
    EXPECT_FLOAT_EQ(up->sx, c.up_at[0]) << c.what;
    EXPECT_FLOAT_EQ(up->sy, c.up_at[1]) << c.what;
  }
}

TEST_F(PanelFixture, RightClickOpensTheContextMenuOnly) {
  CanvasInput in = at(300, 200);
  in.secondary_click = true;
  in.any_press = true;
  step(in);
  EXPECT_EQ(rec.context_menus, 1);
  // The press flag alone does not produce a Down: only the menu opens, and not even a Hover is
  // sent.
  EXPECT_TRUE(rec.events.empty());
  EXPECT_EQ(state.context_menu.position, (std::array<float, 2>{300, 200}));
  EXPECT_EQ(rec.keyboard_selection_ends, 1);  // any press ends the keyboard selection box
}

TEST_F(PanelFixture, OverlayThatTakesThePointerStopsTheEvent) {
  rec.overlay_takes = true;
  CanvasStepOutcome out = step(press(300, 200));
  EXPECT_TRUE(out.overlay_took_pointer);
  EXPECT_TRUE(rec.events.empty());
}

TEST_F(PanelFixture, PointerErrorBecomesTheNoticeAndPressureIsKeptUntilUp) {
  rec.pointer_error = "no gesture in progress";
  CanvasInput down = press(300, 200);
  down.touch_force = 0.6f;
  step(down);
  // Checked before further steps, since pointer_error stays set for them too.
  EXPECT_EQ(rec.notices, (std::vector<std::string>{"no gesture in progress"}));
  CanvasInput move = held(301, 200);
  move.touch_force = std::numeric_limits<float>::quiet_NaN();  // ignored
  step(move);
  // This frame reports no force, so the 0.6 of its Up comes from the state, which is cleared only
  // after the event is built.
  step(release(301, 200));
  ASSERT_EQ(rec.events.size(), 3u);
  EXPECT_EQ(rec.events[0].pressure, 0.6f);
  EXPECT_EQ(rec.events[1].pressure, 0.6f);
  EXPECT_EQ(rec.events[2].pressure, 0.6f);  // built with it, then cleared
  EXPECT_FALSE(state.pen_pressure);
  EXPECT_EQ(state.last_pointer_page, (std::array<double, 2>{201, 150}));
}

TEST(DroppedFiles, PathBytesOrNothing) {
  const auto dir = std::filesystem::temp_directory_path() / "sketvane_canvas_drop";
  std::filesystem::create_directories(dir);
  const auto real = dir / "logo.svg";
  // The temporary stream closes at the end of the statement, so the file is on disk before any
  // case looks for it.
  std::ofstream(real) << "<svg/>";
  struct Case {
    const char* what;
    DroppedFile file;
    bool known;
    std::optional<std::string> expected;
  };
  const std::vector<std::uint8_t> bytes{1, 2, 3};
  // A path that exists as a file wins over the bytes. Otherwise the bytes are sent under the last
  // part of the path, or under a default name if the path is empty. An unknown pointer gives (0,
  // 0), whatever position is passed.
  const Case cases[] = {
      {"existing path",
       {real.string(), bytes},
       true,
       R"({"path":")" + std::filesystem::absolute(real).string() + R"(","x":12.5,"y":-3.0})"},
      {"missing path with bytes",
       {(dir / "gone.png").string(), bytes},
       true,
       R"({"data":"AQID","name":"gone.png","x":12.5,"y":-3.0})"},
      {"bytes without a name",
       {"", bytes},
       true,
       R"({"data":"AQID","name":"dropped.png","x":12.5,"y":-3.0})"},
      {"pointer unknown", {"", bytes}, false, R"({"data":"AQID","name":"dropped.png","x":0.0,"y":0.0})"},
      {"neither", {(dir / "gone.png").string(), std::nullopt}, true, std::nullopt},
      {"a folder is not a file", {dir.string(), std::nullopt}, true, std::nullopt},
  };
  for (const Case& c : cases) {
    auto args = dropped_file_args(c.file, {12.5, -3}, c.known);
    ASSERT_EQ(args.has_value(), c.expected.has_value()) << c.what;
    if (args) {
      EXPECT_EQ(json::to_string(*args), *c.expected) << c.what;
    }
  }
  std::filesystem::remove_all(dir);
}

TEST_F(PanelFixture, DropsImportAtThePointerAndNonFiniteBecomesNull) {
  CanvasInput in = at(300, 200);
  in.dropped = {{"", std::vector<std::uint8_t>{0}}};
  step(in);
  ASSERT_EQ(rec.commands.size(), 1u);
  EXPECT_EQ(rec.commands[0].first, "file.import");
  EXPECT_EQ(json::to_string(*rec.commands[0].second.find("x")), "200.0");
  // JSON has no infinity, so such a coordinate is written as null while the key stays present.
  EXPECT_EQ(json::to_string(*dropped_file_args({"", std::vector<std::uint8_t>{0}},
                                               {std::numeric_limits<double>::infinity(), 1}, true)
                                 ->find("x")),
            "null");
}

// Without a tab there is no view to convert positions with: the events still go out, with page x 0
// and zoom 1, and scroll and pinch have nothing to act on.
TEST(CanvasPanelNoTab, NothingMovesAndEventsCarryZoomOne) {
  engine::Engine engine;
  CanvasState state;
  state.canvas_rect = {0, 0, 100, 100};
  Recorder rec;
  CanvasHooks hooks = rec.hooks();
  CanvasInput in;
  in.pointer = std::array<float, 2>{10, 10};
  in.hovered = true;
  in.scroll = {5, 5};
  in.zoom_factor = 2;
  canvas_input_step(engine, state, in, hooks);
  in.zoom_factor = 1;
  in.primary_pressed = true;
  in.buttons_down[0] = true;
  canvas_input_step(engine, state, in, hooks);
  EXPECT_EQ(rec.kinds(), (std::vector<PointerKind>{PointerKind::Hover, PointerKind::Down}));
  for (const PointerEvent& e : rec.events) {
    EXPECT_EQ(e.zoom, 1.0);
    EXPECT_EQ(e.x, 0);
  }
  sync_view_size(engine, 50, 50);  // no tab: nothing to size
}

}  // namespace
}  // namespace sketvane::ui
