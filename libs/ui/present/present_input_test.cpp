/*
 * Drives the player's input through whole simulated UI frames and checks the state that results,
 * with no toolkit or window. Feed builds a small document, and Player keeps a PresentState and a
 * clock over it. The helpers wheel, idle, pointer and key fill one StageInput and hand it to
 * Player::frame, which steps the animation, lays out the stage and then passes the input on. State
 * carries over between calls, so a gesture is a sequence of them: a press, its moves, its release.
 */
#include "ui/present/present_input.hpp"

#include <gtest/gtest.h>

#include "ui/present/present_test_support.hpp"

namespace sketvane::ui {
namespace {

using namespace testing;

// A long scrolling frame with a shorter scrolling list inside it.
struct Feed : Proto {
  // Initialisers run in declaration order, so home has to stand before content, and list before
  // items. The sizes set the scroll ranges the tests expect: 2000 - 800 = 1200 for home and 400 -
  // 200 = 200 for list.
  NodeId home = frame("Home", 0, 0, 400, 800);
  NodeId content = rect(home, "Content", 0, 0, 400, 2000);
  NodeId list = frame("List", 0, 100, 400, 200, home);
  NodeId items = rect(list, "Items", 0, 0, 400, 400);
  NodeId next = frame("Next", 500, 0, 400, 800);
  NodeId last = frame("Last", 1000, 0, 400, 800);
  Feed() {
    scrolls(home);
    scrolls(list);
  }
};

// The stage at actual size with the frame's top-left at the screen's
// origin: screen points are document points.
constexpr Rect kStage{-32, -32, 468, 868};

// The default mode 3 holds the zoom at 1, so a distance in stage points equals one in document
// units.
struct Player {
  PresentState s;
  double now = 1;
  explicit Player(const Proto& p, NodeId start, std::uint8_t mode = 3) : s(playing(p, start)) { s.zoom_mode = mode; }

  // False means the full player: the pane would force mode 0 whatever zoom_mode says.
  PlayerLayout layout(Rect stage = kStage) { return *present_layout(s, stage, 32, false); }
  StageOutcome frame(StageInput in, Rect stage = kStage) {
    now += 1.0 / 60;
    // Kept equal to the clock's step, so that a wheel of -60 in one frame is a speed of 3600
    // points a second.
    in.dt = 1.0 / 60;
    (void)present_animation_step(s, now);
    // Taken after the animation step, which may have moved the scroll offsets, so the pointer
    // meets the content where it is now.
    const PlayerLayout l = layout(stage);
    return present_frame_input(s, l, in, now);
  }
  StageOutcome wheel(float x, float y, float dy) {
    StageInput in;
    in.pointer = std::pair{x, y};
    in.stage_contains = true;
    in.wheel = {0, dy};
    return frame(in);
  }
  StageOutcome idle(float x = 10, float y = 10) {
    StageInput in;
    in.pointer = std::pair{x, y};
    in.stage_contains = true;
    return frame(in);
  }
  StageOutcome pointer(float x, float y, bool down, bool pressed, bool released, std::pair<float, float> v = {0, 0}) {
    StageInput in;
    in.pointer = std::pair{x, y};
    in.stage_contains = true;
    in.button_down = down;
    in.pressed = pressed;
    in.released = released;
    in.pointer_velocity = v;
    return frame(in);
  }
  StageOutcome key(std::string name, bool repeat = false, bool pane = false) {
    StageInput in;
    in.pointer = std::pair{10.0f, 10.0f};
    in.stage_contains = true;
    in.pane = pane;
    in.keys.push_back({KeyPressed{.name = std::move(name)}, repeat});
    return frame(in);
  }
  double offset(NodeId layer) { return scroll_offset_of(s, {false, layer}).y; }
};

TEST(PresentInput, TheWheelPassesOutwardFromAnInnerLayerAtItsEnd) {
  Feed p;
  Player pl(p, p.home);
  pl.wheel(50, 150, -150);
  EXPECT_DOUBLE_EQ(pl.offset(p.list), 150) << "the inner list takes the wheel first";
  EXPECT_DOUBLE_EQ(pl.offset(p.home), 0);
  // Only 50 of these 150 points fit. The other 100 are dropped rather than passed on: home stands
  // at 150 after the third wheel, not at 250.
  pl.wheel(50, 150, -150);
  EXPECT_DOUBLE_EQ(pl.offset(p.list), 200) << "to its end";
  pl.wheel(50, 150, -150);
  EXPECT_DOUBLE_EQ(pl.offset(p.home), 150) << "at its end the wheel passes to the frame";
  EXPECT_DOUBLE_EQ(pl.offset(p.list), 200);

  // A stage smaller than the frame pans once the frame is at its end.
  Player small(p, p.home);
  // The padding of 32 on each side leaves 236 points free, so the 800 tall frame can pan by 564.
  // The pointer's y of 100 is document y 68, above the list, so the wheel goes to home.
  const Rect stage{0, 0, 300, 300};
  StageInput in;
  in.pointer = std::pair{100.0f, 100.0f};
  in.stage_contains = true;
  in.wheel = {0, -5000};
  for (int i = 0; i < 3; ++i) small.frame(in, stage);
  EXPECT_DOUBLE_EQ(small.offset(p.home), 1200);
  ASSERT_TRUE(small.s.pan);
  EXPECT_GT(small.s.pan->y, 0) << "then the pan";
}

TEST(PresentInput, WheelMomentumNeedsSpeedAndNeverBounces) {
  Feed p;
  Player slow(p, p.home);
  // Half a point in a sixtieth of a second is 30 points a second. The frame without a wheel that
  // follows gives momentum its chance to start.
  slow.wheel(200, 600, -0.5f);
  slow.idle(200, 600);
  EXPECT_FALSE(slow.s.fling) << "below 40 points a second the scroll just stops";

  Player fast(p, p.home);
  for (int i = 0; i < 4; ++i) fast.wheel(200, 600, -60);
  fast.idle(200, 600);
  ASSERT_TRUE(fast.s.fling);
  EXPECT_EQ(fast.s.fling->decay, 8.0);
  EXPECT_FALSE(fast.s.fling->bounce);
  const double at = fast.offset(p.home);
  // Capped at 600 frames, ten seconds, so a fling that never settled would fail the next check
  // instead of hanging the test.
  for (int i = 0; i < 600 && fast.s.fling; ++i) fast.idle(200, 600);
  EXPECT_FALSE(fast.s.fling) << "the momentum settles";
  EXPECT_GT(fast.offset(p.home), at);
  EXPECT_LE(fast.offset(p.home), 1200) << "and never passes the end";
}

TEST(PresentInput, DraggingPastTheEndRubberBandsAndSpringsBack) {
  Feed p;
  Player pl(p, p.home);
  pl.pointer(200, 400, true, true, false);
  pl.pointer(200, 410, true, false, false);  // the drag starts
  // The last move is at 1320, 920 below the press and more than the 800 visible, yet the offset
  // has to stay above -240.
  for (float y = 420; y <= 1400; y += 100) pl.pointer(200, y, true, false, false);
  const double pulled = pl.offset(p.home);
  EXPECT_LT(pulled, 0) << "dragged down at the top, the content follows past its start";
  EXPECT_GT(pulled, -240) << "but never a whole visible length";
  // Released with no pointer velocity, so the fling comes from the overshoot alone.
  pl.pointer(200, 1400, false, false, true);
  ASSERT_TRUE(pl.s.fling);
  EXPECT_TRUE(pl.s.fling->bounce);
  // A press while it springs back does not stop it.
  pl.pointer(200, 400, true, true, false);
  EXPECT_TRUE(pl.s.fling);
  pl.pointer(200, 400, false, false, true);
  for (int i = 0; i < 600 && pl.s.fling; ++i) pl.idle();
  EXPECT_DOUBLE_EQ(pl.offset(p.home), 0) << "back at the start";
}

TEST(PresentInput, ClicksAndDrags) {
  Feed p;
  p.on(p.content, {Trigger::OnClick{}}, {navigate(p.next)});
  struct Case {
    float moved;
    bool clicks;
  };
  // The cases sit just either side of 6 points. The move is sideways, where the content is no
  // wider than the frame, and still costs the click.
  for (const Case c : {Case{5.9f, true}, Case{6.1f, false}}) {
    Player pl(p, p.home);
    pl.pointer(200, 400, true, true, false);
    pl.pointer(200 + c.moved, 400, true, false, false);
    pl.pointer(200 + c.moved, 400, false, false, true);
    EXPECT_EQ(pl.s.current_frame, c.clicks ? p.next : p.home) << c.moved;
  }
}

TEST(PresentInput, BuiltInKeys) {
  Feed p;
  struct Case {
    const char* key;
    bool repeat;
    bool pane;
    NodeId want;
  };
  const Case cases[] = {
      {"ArrowRight", false, false, p.next},
      {"ArrowRight", true, false, p.next},  // held down it keeps stepping
      {"Space", false, false, p.next},
      {"Space", true, false, p.home},  // a held Space steps once
      {"N", false, false, p.next},
      {"ArrowLeft", false, false, p.home},  // nothing before the first frame
  };
  for (const Case& c : cases) {
    Player pl(p, p.home);
    const StageOutcome o = pl.key(c.key, c.repeat, c.pane);
    EXPECT_EQ(pl.s.current_frame, c.want) << c.key << " repeat " << c.repeat;
    // A press that changes nothing is left to later readers, as ArrowLeft on the first frame is.
    EXPECT_EQ(o.consumed_keys.size(), c.want != p.home ? 1u : 0u) << c.key;
  }
  // Starting at next tells the start frame from the page's first one: R has to come back to next,
  // not to home.
  Player pl(p, p.next);
  pl.key("ArrowLeft");
  EXPECT_EQ(pl.s.current_frame, p.home);
  ASSERT_EQ(pl.s.history.size(), 1u) << "a step is recorded for Back";
  pl.key("ArrowRight");
  pl.key("ArrowRight");
  pl.key("ArrowRight");
  EXPECT_EQ(pl.s.current_frame, p.last) << "nothing after the last";
  pl.key("R");
  EXPECT_EQ(pl.s.current_frame, p.next) << "R restarts at the start frame";

  Player zoom(p, p.home, 0);
  zoom.key("Z", false, true);
  EXPECT_EQ(zoom.s.zoom_mode, 0) << "Z does nothing in the pane";
  for (std::uint8_t want : {1, 2, 3, 0}) {
    zoom.key("Z");
    EXPECT_EQ(zoom.s.zoom_mode, want);
  }
  EXPECT_EQ(next_zoom_mode(1, true), 0) << "fitWidth is no mode of a device";
  EXPECT_EQ(next_zoom_mode(3, true), 0);
  EXPECT_EQ(next_zoom_mode(0, true), 2);
}

TEST(PresentInput, AKeyInteractionTakesItsKey) {
  Feed p;
  doc::Trigger::KeyPress press;
  press.key = "ArrowRight";
  // Aimed at last because the built-in key would go to next, so the frame reached shows which of
  // the two answered.
  p.on(p.home, {press}, {navigate(p.last)});
  Player pl(p, p.home);
  const StageOutcome o = pl.key("ArrowRight");
  EXPECT_EQ(pl.s.current_frame, p.last) << "the prototype's own key wins over the built-in one";
  EXPECT_EQ(o.consumed_keys, std::vector<std::string>{"ArrowRight"});
}

TEST(PresentInput, AnUnansweredReleaseOnAWidgetQueuesItsClick) {
  Feed p;
  const NodeId widget = p.frame("Counter", 300, 700, 50, 50, p.home);
  const NodeId plus = p.rect(widget, "Plus", 0, 0, 50, 50);
  // The click is reported with the id of the frame marked here and the target text of its child,
  // not with the child's id.
  p.node(widget).rare_mut().plugin_data["sketvane.widget"] = "{}";
  p.node(plus).rare_mut().plugin_data["sketvane.widget.target"] = "plus";
  Player pl(p, p.home);
  pl.pointer(320, 720, true, true, false);
  pl.pointer(320, 720, false, false, true);
  ASSERT_EQ(pl.s.widget_clicks.size(), 1u);
  EXPECT_EQ(pl.s.widget_clicks[0].layer, widget);
  EXPECT_EQ(pl.s.widget_clicks[0].text, "plus");
  EXPECT_LT(pl.s.hint_flash_until, pl.now) << "a widget's click flashes no hints";
  // Left of the widget, which begins at x 300, but still over content, which has no interaction in
  // this test.
  pl.pointer(100, 720, true, true, false);
  pl.pointer(100, 720, false, false, true);
  EXPECT_EQ(pl.s.widget_clicks.size(), 1u);
  EXPECT_GT(pl.s.hint_flash_until, pl.now) << "empty stage flashes them";
}

}  // namespace
}  // namespace sketvane::ui
