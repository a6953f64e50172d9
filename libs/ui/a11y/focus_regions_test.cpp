#include "ui/a11y/focus_regions.hpp"

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "ui/a11y/describe.hpp"

namespace sketvane::ui {
namespace {

constexpr LayerId kMain = 100;
constexpr LayerId kPopupLayer = 200;

// The toolkit as the controller sees it, with widgets laid out by the test.
class FakeHost : public FocusHost {
 public:
  std::vector<FocusableWidget> widgets;
  WidgetId focus = 0;
  std::multiset<std::pair<NavKey, bool>> keys;
  std::multiset<std::string> shortcuts;
  std::map<WidgetId, LayerId> popups;  // open popups by id
  std::optional<Point> press;
  int repaints = 0, cancels = 0;
  std::vector<Rect> rings, scrolls;

  FocusableWidget& add(WidgetId id, Rect rect, LayerId layer = kMain) {
    widgets.push_back({id, rect, true, layer});
    return widgets.back();
  }
  const FocusableWidget* find(WidgetId id) const {
    for (const auto& w : widgets) {
      if (w.id == id) return &w;
    }
    return nullptr;
  }

  std::vector<FocusableWidget> focusables() const override { return widgets; }
  WidgetId focused() const override { return focus; }
  std::optional<Rect> widget_rect(WidgetId id) const override {
    if (auto* w = find(id)) return w->rect;
    return std::nullopt;
  }
  std::optional<LayerId> widget_layer(WidgetId id) const override {
    if (auto* w = find(id)) return w->layer;
    return std::nullopt;
  }
  bool is_background_layer(LayerId layer) const override { return layer == kMain; }
  void give_focus(WidgetId id) override { focus = id; }
  void clear_focus() override { focus = 0; }
  void cancel_focus_move() override { ++cancels; }
  std::optional<Point> press_position() const override { return press; }
  std::optional<LayerId> layer_at(Point) const override { return kMain; }
  bool consume_key(NavKey key, bool shift) override {
    auto it = keys.find({key, shift});
    if (it == keys.end()) return false;
    keys.erase(it);
    return true;
  }
  bool key_pressed(NavKey key, bool shift) const override { return keys.contains({key, shift}); }
  void drop_key_presses(NavKey key) override {
    keys.erase({key, false});
    keys.erase({key, true});
  }
  bool any_arrow_pressed() const override {
    for (const auto& [key, shift] : keys) {
      if (key == NavKey::Left || key == NavKey::Right || key == NavKey::Up || key == NavKey::Down) return true;
    }
    return false;
  }
  bool consume_shortcut(std::string_view command_id) override {
    auto it = shortcuts.find(std::string(command_id));
    if (it == shortcuts.end()) return false;
    shortcuts.erase(it);
    return true;
  }
  std::optional<LayerId> open_popup_layer(WidgetId popup_id) const override {
    auto it = popups.find(popup_id);
    if (it == popups.end()) return std::nullopt;
    return it->second;
  }
  bool layer_exists(LayerId layer) const override {
    if (layer == kMain) return true;
    for (const auto& [id, l] : popups) {
      if (l == layer) return true;
    }
    return false;
  }
  bool any_popup_open() const override { return !popups.empty(); }
  void draw_ring(const Rect& rect, LayerId, Rgba) override { rings.push_back(rect); }
  void scroll_into_view(const Rect& rect) override { scrolls.push_back(rect); }
  void request_repaint() override { ++repaints; }
};

// A window of 1280 x 800: layers on the left, properties on the right, the
// canvas between with the floating toolbar over its bottom.
struct FocusFixture : ::testing::Test {
  FakeHost host;
  FocusNavState state;
  FocusApp app;
  WidgetMemory memory;
  int adjacent_calls = 0;
  std::vector<std::string> tools;

  static constexpr WidgetId kCanvas = 1;
  static constexpr WidgetId kTool1 = 11, kTool2 = 12, kTool3 = 13;
  static constexpr WidgetId kRow1 = 21, kRow2 = 22, kRow3 = 23;
  static constexpr WidgetId kField1 = 31, kField2 = 32, kField3 = 33;

  void SetUp() override {
    host.add(kCanvas, {240, 40, 1040, 800});
    host.add(kTool1, {500, 740, 532, 772});
    host.add(kTool2, {532, 740, 564, 772});
    host.add(kTool3, {564, 740, 596, 772});
    host.add(side_panel_resize_id("left_panel"), {236, 40, 244, 800});
    host.add(kRow1, {0, 100, 236, 128});
    host.add(kRow2, {0, 128, 236, 156});
    host.add(kRow3, {0, 156, 236, 184});
    host.add(kField1, {1050, 100, 1270, 124});
    host.add(kField2, {1050, 130, 1270, 154});
    host.add(kField3, {1050, 900, 1270, 924});  // below the fold of the panel
    app.select_adjacent_layer = [this](NavKey, bool) {
      ++adjacent_calls;
      return true;
    };
    app.place_tool = [this](std::string_view id) { tools.emplace_back(id); };
    report(true);
  }

  // What the panels report in a frame; the controller reads it in the next.
  void report(bool toolbar_shown) {
    FocusRegions& r = state.regions;
    if (toolbar_shown) r.toolbar = Rect{490, 736, 610, 776};
    r.layers = Rect{0, 40, 240, 800};
    r.canvas = Rect{240, 40, 1040, 800};
    r.properties = Rect{1040, 40, 1280, 800};
    r.toolbar_target = kTool2;
    r.layers_target = kRow2;
    r.canvas_widget = kCanvas;
    r.layer_rows_shown = true;
  }

  void frame(bool toolbar_shown = true) {
    keyboard_controller(state, host, app, memory);
    report(toolbar_shown);
  }
};

TEST(RegionNamesTest, ParseIgnoresAsciiCaseOnly) {
  EXPECT_EQ(parse_region_name("Layers"), FocusRegion::Layers);
  EXPECT_EQ(parse_region_name("PROPERTIES"), FocusRegion::Properties);
  EXPECT_EQ(parse_region_name("toolbar"), FocusRegion::Toolbar);
  EXPECT_EQ(parse_region_name("canvas"), FocusRegion::Canvas);
  EXPECT_EQ(parse_region_name("sidebar"), std::nullopt);
  EXPECT_EQ(parse_region_name("layers "), std::nullopt);
  EXPECT_EQ(parse_region_name(""), std::nullopt);
  for (auto r : {FocusRegion::Toolbar, FocusRegion::Layers, FocusRegion::Canvas, FocusRegion::Properties})
    EXPECT_EQ(parse_region_name(region_name(r)), r);
}

TEST(RegionAtTest, ToolbarFirstThenSideColumnsThenCanvas) {
  FocusRegions r;
  r.toolbar = Rect{490, 736, 610, 776};
  r.layers = Rect{0, 40, 240, 800};
  r.canvas = Rect{240, 40, 1040, 800};
  r.properties = Rect{1040, 40, 1280, 800};
  struct Case {
    float x, y;
    std::optional<FocusRegion> region;
  };
  const Case cases[] = {
      {500, 750, FocusRegion::Toolbar},   // over the canvas, but the toolbar floats on top
      {100, 500, FocusRegion::Layers},
      {100, 5000, FocusRegion::Layers},   // anywhere below the top of the column
      {100, 20, std::nullopt},            // above it: the tab bar
      {1100, 300, FocusRegion::Properties},
      {600, 300, FocusRegion::Canvas},
      {2000, 300, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(region_at(r, c.x, c.y), c.region) << c.x << "," << c.y;
  EXPECT_EQ(region_at(FocusRegions{}, 10, 10), std::nullopt);
}

TEST_F(FocusFixture, RegionShortcutCyclesThroughShownRegions) {
  frame();
  state.focus_region = FocusRegion::Toolbar;
  host.shortcuts.insert("view.nextRegion");
  frame();
  EXPECT_EQ(state.focus_region, FocusRegion::Layers);
  EXPECT_EQ(host.focus, kRow2);  // the layers target
  EXPECT_TRUE(state.keyboard_mode);
  EXPECT_TRUE(a11y_state(memory).keyboard_nav);

  // Without the toolbar on screen, layers goes canvas, properties, layers.
  frame(false);
  std::vector<FocusRegion> seen;
  for (int i = 0; i < 3; ++i) {
    host.shortcuts.insert("view.nextRegion");
    frame(false);
    seen.push_back(state.focus_region);
  }
  EXPECT_EQ(seen, (std::vector{FocusRegion::Canvas, FocusRegion::Properties, FocusRegion::Layers}));
}

TEST_F(FocusFixture, LongMovesAreClampedToFourRegions) {
  frame();
  state.focus_region = FocusRegion::Canvas;
  state.focus_request = FocusMove{7};  // four steps bring it round to where it started
  frame();
  EXPECT_EQ(state.focus_region, FocusRegion::Canvas);
  EXPECT_EQ(state.focus_request, FocusRequest{});
  state.focus_request = FocusMove{std::numeric_limits<std::int32_t>::max()};
  host.shortcuts.insert("view.nextRegion");  // added to the pending move without overflow
  frame();
  EXPECT_EQ(state.focus_region, FocusRegion::Canvas);
  state.focus_request = FocusMove{-1};
  frame();
  EXPECT_EQ(state.focus_region, FocusRegion::Layers);
}

TEST_F(FocusFixture, JumpRequestFocusesTheFirstWidgetWhenTheTargetIsMissing) {
  frame();
  state.focus_request = FocusJump{FocusRegion::Properties};
  frame();
  EXPECT_EQ(host.focus, kField1);
  EXPECT_EQ(state.focus_scroll_target, kField1);
  // The toolbar's target is its active tool.
  state.focus_request = FocusJump{FocusRegion::Toolbar};
  frame();
  EXPECT_EQ(host.focus, kTool2);
}

TEST_F(FocusFixture, ClosedGateDropsTheRequest) {
  frame();
  app.home_shown = true;
  state.focus_request = FocusJump{FocusRegion::Properties};
  host.keys.insert({NavKey::Tab, false});
  frame();
  EXPECT_EQ(state.focus_request, FocusRequest{});
  EXPECT_EQ(host.focus, 0u);
  EXPECT_EQ(host.keys.size(), 1u);  // not handled
  app.home_shown = false;
  app.window_has_tab = false;
  state.focus_request = FocusJump{FocusRegion::Properties};
  frame();
  EXPECT_EQ(host.focus, 0u);
}

TEST_F(FocusFixture, TabStepsWithinTheRegionAndWraps) {
  frame();
  state.focus_region = FocusRegion::Properties;
  std::vector<WidgetId> seen;
  for (int i = 0; i < 4; ++i) {
    host.keys.insert({NavKey::Tab, false});
    frame();
    seen.push_back(host.focus);
  }
  // The canvas widget and the panel resize handle are never stepped to.
  EXPECT_EQ(seen, (std::vector<WidgetId>{kField1, kField2, kField3, kField1}));
  host.keys.insert({NavKey::Tab, true});
  frame();
  EXPECT_EQ(host.focus, kField3);
  EXPECT_TRUE(state.keyboard_mode);
}

// The press stays for the canvas's shortcuts (the next and the previous
// sibling).
TEST_F(FocusFixture, TabInTheCanvasMovesNoFocusButStopsTheToolkitsOwn) {
  frame();
  host.focus = kCanvas;
  state.focus_region = FocusRegion::Canvas;
  for (const bool shift : {false, true}) {
    const int cancels = host.cancels;
    host.keys = {{NavKey::Tab, shift}};
    frame();
    EXPECT_EQ(host.focus, kCanvas);
    EXPECT_GT(host.cancels, cancels);
    EXPECT_TRUE(host.keys.contains({NavKey::Tab, shift}));
  }
}

TEST_F(FocusFixture, FocusStepSkipsContainersOfTheFocusedWidget) {
  host.add(40, {1040, 90, 1280, 160});  // a section that holds both fields, made after them
  frame();
  state.focus_region = FocusRegion::Properties;
  host.focus = kField2;
  focus_step(state, host, FocusRegion::Properties, 1);
  EXPECT_EQ(host.focus, kField3);
  focus_step(state, host, FocusRegion::Properties, 1);
  EXPECT_EQ(host.focus, 40u);  // not a container of field 3
  focus_step(state, host, FocusRegion::Properties, 1);
  EXPECT_EQ(host.focus, kField1);
  // Backwards from field 1 the section holding it is passed over.
  focus_step(state, host, FocusRegion::Properties, -1);
  EXPECT_EQ(host.focus, kField3);
  focus_step(state, host, FocusRegion::Properties, -1);
  EXPECT_EQ(host.focus, kField2);
}

TEST_F(FocusFixture, UnusableRectanglesAndDisabledWidgetsAreNotFocusable) {
  host.add(50, {1050, 200, 1050, 220});  // empty
  host.add(51, {1050, std::numeric_limits<float>::quiet_NaN(), 1200, 220});
  host.add(52, {1050, 240, 1200, 260}).enabled = false;
  frame();
  const auto widgets = focusable_in_region(state, host, FocusRegion::Properties);
  std::vector<WidgetId> ids;
  for (const auto& w : widgets) ids.push_back(w.id);
  EXPECT_EQ(ids, (std::vector<WidgetId>{kField1, kField2, kField3}));
}

TEST_F(FocusFixture, ToolbarArrowsHomeAndEnd) {
  frame();
  host.focus = kTool2;
  host.keys.insert({NavKey::Right, false});
  frame();
  EXPECT_EQ(host.focus, kTool3);
  host.keys.insert({NavKey::Right, false});
  frame();
  EXPECT_EQ(host.focus, kTool1);  // wraps
  host.keys.insert({NavKey::End, false});
  frame();
  EXPECT_EQ(host.focus, kTool3);
  host.keys.insert({NavKey::Home, false});
  frame();
  EXPECT_EQ(host.focus, kTool1);
  EXPECT_EQ(state.focus_region, FocusRegion::Toolbar);
  EXPECT_TRUE(state.keyboard_mode);
}

TEST_F(FocusFixture, LayerKeysMoveTheSelectionAndRefocusTheNewRow) {
  std::vector<std::pair<NavKey, bool>> calls;
  app.select_adjacent_layer = [&](NavKey key, bool extend) {
    calls.push_back({key, extend});
    return true;
  };
  frame();
  host.focus = kRow2;
  host.keys.insert({NavKey::Down, true});
  host.keys.insert({NavKey::Left, true});  // Shift+Left is no layer key
  host.shortcuts.insert("object.rename");
  frame();
  EXPECT_EQ(calls, (std::vector<std::pair<NavKey, bool>>{{NavKey::Down, true}}));
  EXPECT_EQ(tools, (std::vector<std::string>{"object.rename"}));
  EXPECT_EQ(state.refocus_frames, 3);
  EXPECT_TRUE(state.keyboard_mode);

  // The new row is drawn only in later frames; focus follows it there.
  state.regions.layers_target = kRow3;
  focus_ring(state, host, app, memory, light_tokens());
  EXPECT_EQ(host.focus, kRow3);
  EXPECT_EQ(state.refocus_frames, 2);
  focus_ring(state, host, app, memory, light_tokens());
  EXPECT_EQ(state.refocus_frames, 0);  // already focused: done
}

TEST_F(FocusFixture, EscapeReturnsToTheCanvasUnlessAPopupIsOpen) {
  frame();
  state.focus_region = FocusRegion::Properties;
  state.keyboard_mode = true;
  host.focus = kField1;
  host.popups[popup_id_of(kField1)] = kPopupLayer;
  state.focus_return = FocusReturn{kField1, kPopupLayer};
  host.keys.insert({NavKey::Escape, false});
  frame();
  EXPECT_EQ(state.focus_region, FocusRegion::Properties);
  EXPECT_TRUE(host.keys.empty());  // consumed all the same

  host.popups.clear();
  state.focus_return.reset();
  host.keys.insert({NavKey::Escape, false});
  frame();
  EXPECT_EQ(state.focus_region, FocusRegion::Canvas);
  EXPECT_EQ(host.focus, kCanvas);

  // Without keyboard mode the canvas takes the keyboard from the row that
  // held it, which would otherwise take the region back in the next frame;
  // no ring shows.
  state.focus_region = FocusRegion::Layers;
  state.keyboard_mode = false;
  host.focus = kRow1;
  host.keys.insert({NavKey::Escape, false});
  frame();
  EXPECT_EQ(state.focus_region, FocusRegion::Canvas);
  EXPECT_EQ(host.focus, kCanvas);
  EXPECT_FALSE(state.keyboard_mode);
  frame();
  EXPECT_EQ(state.focus_region, FocusRegion::Canvas) << "the region holds";
}

// The variable picker draws over the panels and closes on Escape itself: the
// regions leave the key to it and keep the region where it was.
TEST_F(FocusFixture, AnOpenVariablePickerKeepsEscape) {
  frame();
  state.focus_region = FocusRegion::Properties;
  state.keyboard_mode = true;
  host.focus = kField1;
  app.variable_picker_open = true;
  host.keys.insert({NavKey::Escape, false});
  frame();
  EXPECT_EQ(state.focus_region, FocusRegion::Properties);
  EXPECT_FALSE(host.keys.empty());
  EXPECT_EQ(host.focus, kField1);
}

// Escape during a layer row's drag cancels the drag: the regions leave
// the key to the layers panel and the focus stays in the list.
TEST_F(FocusFixture, ALayerDragKeepsEscape) {
  frame();
  state.focus_region = FocusRegion::Layers;
  host.focus = kRow1;
  app.layer_dragging = true;
  host.keys.insert({NavKey::Escape, false});
  frame();
  EXPECT_EQ(state.focus_region, FocusRegion::Layers);
  EXPECT_FALSE(host.keys.empty());
  EXPECT_EQ(host.focus, kRow1);
}

TEST_F(FocusFixture, APressEndsKeyboardModeAndPicksTheRegionUnderIt) {
  frame();
  state.keyboard_mode = true;
  state.refocus_frames = 2;
  host.press = Point{1100, 400};
  frame();
  EXPECT_FALSE(state.keyboard_mode);
  EXPECT_EQ(state.refocus_frames, 0);
  EXPECT_EQ(state.focus_region, FocusRegion::Properties);
  EXPECT_FALSE(a11y_state(memory).keyboard_nav);
}

TEST_F(FocusFixture, FocusGoesIntoAnOpenedPopupAndComesBack) {
  constexpr WidgetId kItem = 61;
  frame();
  state.keyboard_mode = true;
  host.focus = kField1;
  const WidgetId popup = popup_id_of(kField1);
  host.popups[popup] = kPopupLayer;
  host.add(child_id(popup, "move"), {1050, 124, 1270, 130}, kPopupLayer);
  host.add(kItem, {1050, 130, 1270, 156}, kPopupLayer);
  frame();
  EXPECT_EQ(host.focus, kItem);  // past the popup's move handle
  ASSERT_TRUE(state.focus_return);
  EXPECT_EQ(*state.focus_return, (FocusReturn{kField1, kPopupLayer}));

  // The popup closes and takes the focus with it: it goes back.
  host.popups.clear();
  host.focus = 0;
  frame();
  EXPECT_EQ(host.focus, kField1);
  EXPECT_FALSE(state.focus_return);
}

TEST_F(FocusFixture, FocusRingShapes) {
  WidgetMemory memory;
  a11y_begin_frame(memory, true);
  const Rect widget{10, 10, 50, 34};
  auto ring = [&] { return focus_ring_rect(a11y_focus_info(memory, 5), widget); };
  EXPECT_EQ(ring(), (Rect{9, 9, 51, 35}));
  a11y_set_region(memory, 5);  // the canvas: inside its own rectangle
  EXPECT_EQ(ring(), (Rect{13, 13, 47, 31}));
  // A row that names its own ring, clipped to what is visible.
  a11y_set_focus_rect(memory, 5, {0, 20, 100, 40}, {5, 0, 60, 30});
  EXPECT_EQ(ring(), (Rect{5, 19, 60, 30}));
  a11y_set_focus_rect(memory, 5, {0, 20, 100, 40}, {200, 200, 300, 300});  // nothing visible: no ring
  EXPECT_EQ(ring(), std::nullopt);
  a11y_set_focus_rect(memory, 5, {0, 20, 100, 40}, {5, 0, 60, 30});
  a11y_set_focus(memory, 5);  // draws its own focus look
  EXPECT_EQ(ring(), std::nullopt);
  EXPECT_EQ(focus_ring_rect(A11yFocusInfo{}, {10, 10, 12, 12}), (Rect{9, 9, 13, 13}));
}

TEST_F(FocusFixture, RingOnlyInKeyboardMode) {
  frame();
  host.focus = kField1;
  focus_ring(state, host, app, memory, light_tokens());
  EXPECT_TRUE(host.rings.empty());
  state.keyboard_mode = true;
  focus_ring(state, host, app, memory, light_tokens());
  ASSERT_EQ(host.rings.size(), 1u);
  EXPECT_EQ(host.rings[0], (Rect{1049, 99, 1271, 125}));
}

TEST_F(FocusFixture, ScrollingBringsOnlyHiddenPropertiesIntoView) {
  frame();
  const Rect clip{1040, 40, 1280, 800};
  state.focus_scroll_target = kField1;  // wholly visible
  scroll_focus_into_view(state, host, clip);
  EXPECT_TRUE(host.scrolls.empty());
  EXPECT_EQ(state.focus_scroll_target, 0u);
  state.focus_scroll_target = kField3;
  scroll_focus_into_view(state, host, clip);
  ASSERT_EQ(host.scrolls.size(), 1u);
  EXPECT_EQ(host.scrolls[0], (Rect{1050, 900, 1270, 924}));
  state.focus_scroll_target = kRow1;  // layers never scroll the right panel
  scroll_focus_into_view(state, host, clip);
  state.focus_scroll_target = 999;  // unknown to the toolkit
  scroll_focus_into_view(state, host, clip);
  EXPECT_EQ(host.scrolls.size(), 1u);
}

TEST_F(FocusFixture, KeyboardContextMenuOpensAtTheLayerRowOrTheSelection) {
  std::vector<Point> opened;
  app.open_context_menu = [&](Point p) { opened.push_back(p); };
  frame();
  state.focus_region = FocusRegion::Layers;
  place_keyboard_context_menu(state, host, app);
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0], (Point{40, 156}));  // row 2: left + 40, bottom
  EXPECT_EQ(host.focus, kRow2);

  state.focus_region = FocusRegion::Canvas;
  app.selection_menu_point = [] { return std::optional<Point>(Point{300, 200}); };
  place_keyboard_context_menu(state, host, app);
  EXPECT_EQ(opened[1], (Point{300, 200}));
  EXPECT_EQ(host.focus, kCanvas);
  EXPECT_TRUE(state.keyboard_mode);

  app.selection_menu_point = [] { return std::optional<Point>(Point{300, 795}); };  // 8 down leaves the canvas
  place_keyboard_context_menu(state, host, app);
  EXPECT_EQ(opened[2], (Point{640, 420}));
}

TEST(FocusedLabelTest, EmptyWithoutFocus) {
  WidgetMemory memory;
  a11y_set_label(memory, "Width");
  EXPECT_EQ(focused_label(memory, 0), "");
  EXPECT_EQ(focused_label(memory, 4), "Width");
}

}  // namespace
}  // namespace sketvane::ui
