/*
 * Checks first the helpers for gliding, fading and chat clocks with tables of inputs, then the
 * whole plan of a frame on a document built through the app's commands. The scene keeps one
 * session and one overlay state for a whole test, and the planner takes its time from the value
 * handed in. Each call to plan therefore continues from the call before it, and the times in a
 * test have to rise as they would on screen. Expected values are worked out by hand from the step
 * and fade rules, so a changed constant shows up here.
 */
#include "ui/live/peer_cursors.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "ui/comments/person_avatar.hpp"
#include "ui/runner_test_support.hpp"

namespace sketvane::ui {
namespace {

using testing::AppFixture;
using testing::Object;
using testing::Value;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The factors come from 1 − e^(−20 · dt): 0.016 s gives 1 − e^(−0.32) = 0.2739, and 1 s is cut to
// 0.1 s, giving 1 − e^(−2) = 0.8647. A NaN dt has to end as 0, since a NaN factor would spread
// into the drawn position and stay there for later frames.
TEST(PeerCursors, PointersGlideByTheFrameStep) {
  const struct {
    double dt;
    bool reduce;
    double k;
  } cases[] = {
      {0.016, false, 0.2739},  // about 27 % of the way in a 60 Hz frame
      {1.0, false, 0.8647},    // a pause counts as a tenth of a second
      {0.1, false, 0.8647},
      {0.0, false, 0.0},
      {-0.5, false, 0.0},      // a clock that stepped back does not move it
      {kNaN, false, 0.0},
      {0.016, true, 1.0},      // reduced motion jumps
  };
  for (const auto& c : cases) {
    EXPECT_NEAR(pointer_step_factor(c.dt, c.reduce), c.k, 1e-4) << c.dt << " " << c.reduce;
  }
  // With no drawn position the factor 0.27 plays no part: the pointer appears at (40, 50) instead
  // of flying in from the origin.
  const PointerStep first = step_pointer(std::nullopt, {40, 50}, 0.27, 1);
  EXPECT_EQ(first.position, (std::array<double, 2>{40, 50})) << "a new pointer starts on its target";
  EXPECT_FALSE(first.moving);
  const PointerStep glide = step_pointer(std::array<double, 2>{0, 0}, {100, 0}, pointer_step_factor(0.016, false), 1);
  EXPECT_NEAR(glide.position[0], 27.39, 0.01);
  EXPECT_TRUE(glide.moving);
}

TEST(PeerCursors, APointerSnapsWithinHalfAScreenPoint) {
  // With k 0 the pointer stays where it was drawn: what is left of the way
  // is the whole distance, measured on the screen.
  const struct {
    double distance, zoom;
    bool snaps;
  } cases[] = {
      {0.4, 1, true},    // 0.4 screen points
      {0.9, 0.5, true},  // 0.45
      {0.3, 2, false},   // 0.6
      {0.5, 1, false},   // exactly half a point keeps moving
      {10, 0, true},     // no zoom: nothing left on the screen
  };
  for (const auto& c : cases) {
    // The distance is in page units and is multiplied by the zoom before it is compared with
    // kPointerSnap, so 0.9 units snap at zoom 0.5 while 0.3 units do not at zoom 2.
    const PointerStep s = step_pointer(std::array<double, 2>{0, 0}, {c.distance, 0}, 0.0, c.zoom);
    EXPECT_EQ(!s.moving, c.snaps) << c.distance << " at " << c.zoom;
    // A snapped pointer sits exactly on the target even with factor 0, so a glide ends instead of
    // creeping closer forever.
    if (c.snaps) {
      EXPECT_EQ(s.position, (std::array<double, 2>{c.distance, 0}));
    }
  }
}

// While the bubble is whole, the wait runs to the start of the fade: at age 4.5 it is 5 − 4.5 =
// 0.5 s. In the fade the opacity is 6 − age, so 5.25 gives 0.75. Reduced motion has no fade to
// animate and waits for the end instead, 6 − 5.25 = 0.75 s.
TEST(PeerCursors, ABubbleHoldsFiveSecondsAndFadesOverTheSixth) {
  const struct {
    double age;
    bool reduce;
    BubbleFade fade;
  } cases[] = {
      {0, false, {1.0f, 5.0}},
      {4.5, false, {1.0f, 0.5}},
      {5.25, false, {0.75f, 0.0}},  // fading: the next frame is due at once
      {5.25, true, {1.0f, 0.75}},   // reduced motion: whole until it goes at 6
      {6, false, {std::nullopt, std::nullopt}},
      {6, true, {std::nullopt, std::nullopt}},
      {60, false, {std::nullopt, std::nullopt}},
  };
  for (const auto& c : cases) {
    const BubbleFade f = bubble_fade(c.age, c.reduce);
    // Both optionals must agree before either is read; the assertion ends the test here rather
    // than letting the lines below dereference an empty one.
    ASSERT_EQ(f.opacity.has_value(), c.fade.opacity.has_value()) << c.age;
    if (f.opacity) {
      EXPECT_NEAR(*f.opacity, *c.fade.opacity, 1e-6) << c.age;
    }
    ASSERT_EQ(f.repaint_in.has_value(), c.fade.repaint_in.has_value()) << c.age;
    if (f.repaint_in) {
      EXPECT_NEAR(*f.repaint_in, *c.fade.repaint_in, 1e-9) << c.age;
    }
  }
}

TEST(PeerCursors, AChangedChatTextRestartsItsClock) {
  ChatSeen seen;
  // Both texts are new, so both clocks start at the time of the call. In the next call "hi" is
  // unchanged and keeps 10.0, while "yo" became "you" and moves to 14.9.
  update_chat_seen(seen, {{2, "hi"}, {5, "yo"}}, 10.0);
  EXPECT_EQ(seen, (ChatSeen{{2, {"hi", 10.0}}, {5, {"yo", 10.0}}}));
  update_chat_seen(seen, {{2, "hi"}, {5, "you"}}, 14.9);
  EXPECT_EQ(seen, (ChatSeen{{2, {"hi", 10.0}}, {5, {"you", 14.9}}}));
  update_chat_seen(seen, {{5, "you"}}, 16.0);
  EXPECT_EQ(seen, (ChatSeen{{5, {"you", 14.9}}})) << "a withdrawn text is forgotten";
}

// A session in which peer 4 (Ada) looks at the tab's page with a pointer
// and a selection, on a document with a rectangle and a second page.
struct OverlayScene : AppFixture {
  // The ids stay 0 until SetUp has created the page and the rectangles. The state is carried from
  // one plan call to the next within a test, and each test gets a fresh scene.
  doc::NodeId page = 0, other_page = 0, rect = 0, far_rect = 0;
  engine::LiveSession session;
  LiveOverlayState state;
  const engine::OpenDoc* tab = nullptr;

  // Runs a creating command and returns the id from its result. A failure is reported with the
  // app's last error and gives 0, so the set-up goes on and the test is already marked as failed.
  doc::NodeId made(const char* id, Object args) {
    auto r = app->run_command(id, Value(std::move(args)));
    EXPECT_TRUE(r) << id << ": " << app->last_error.value_or("");
    return r && r->find("id") ? r->find("id")->as_u64() : 0;
  }
  // The order matters: a rectangle is created on the page selected at that moment, so the other
  // page is selected for far_rect and the first one again afterwards. The tab is then looked up
  // anew, and its page is asserted because the presence below and every later expectation rest on
  // it.
  void SetUp() override {
    AppFixture::SetUp();
    tab = app->engine.active_tab();
    page = tab->page.value_or(0);
    rect = made("node.create", Object{{"type", Value("rectangle")}, {"x", Value(10)}, {"y", Value(20)},
                                      {"width", Value(30)}, {"height", Value(40)}});
    other_page = made("page.add", Object{{"name", Value("Other")}});
    ASSERT_TRUE(app->run_command("page.select", Value(Object{{"id", Value(other_page)}})));
    far_rect = made("node.create", Object{{"type", Value("rectangle")}, {"width", Value(5)}, {"height", Value(5)}});
    ASSERT_TRUE(app->run_command("page.select", Value(Object{{"id", Value(page)}})));
    tab = app->engine.active_tab();
    ASSERT_EQ(tab->page.value_or(0), page);
    session.id = 9;
    session.status.kind = engine::SessionStatus::Kind::Live;
    // The peer and its presence are separate entries joined by the client id 4. The name and
    // colour come from the peer, the pointer, viewport and selection from the presence.
    session.peers[4] = collab::Peer{.client_id = 4, .name = "Ada", .color = "#9747FF"};
    collab::Presence p;
    p.cursor = collab::Presence::Cursor{.page = page, .x = 100, .y = 100};
    p.viewport = collab::Presence::Viewport{.page = page, .x = 0, .y = 0, .width = 800, .height = 600};
    // One selected layer lies on the page shown and one does not, so a correct plan has exactly
    // one outline.
    p.selection = std::vector<doc::NodeId>{rect, far_rect};
    session.presence[4] = p;
  }
  // The session, document and view are handed over by pointer, so whatever a test changes in them
  // between two calls is seen by the next plan.
  OverlayPlan plan(double now, bool syncing = true, bool reduce = false) {
    return plan_live_overlay(state, OverlayInputs{.session = &session,
                                                  .syncing = syncing,
                                                  .document = &*tab->document,
                                                  .page = page,
                                                  .view = &tab->view,
                                                  .now = now,
                                                  .reduce_motion = reduce});
  }
};

TEST_F(OverlayScene, OutlinesAndPointersFollowPagesAndTheViewOption) {
  OverlayPlan p = plan(1.0);
  ASSERT_EQ(p.outlines.size(), 1u) << "the layer on another page is not outlined";
  EXPECT_EQ(p.outlines[0].colour, person_color("#9747FF"));
  // The rectangle at (10, 20) is 30 wide and 40 high, so its corners run over x 10 to 40 and y 20
  // to 60, starting at the top left and going round by way of the top right.
  EXPECT_EQ(p.outlines[0].corners, (Quad{{{10, 20}, {40, 20}, {40, 60}, {10, 60}}}));
  ASSERT_EQ(p.pointers.size(), 1u);
  EXPECT_EQ(p.pointers[0].name, "Ada");
  // The first frame puts the pointer on its target, and the place is remembered as the start of
  // the next glide.
  EXPECT_EQ(state.cursor_positions, (CursorPositions{{4, {100, 100}}}));

  // The view option hides pointers but not outlines.
  app->engine.active_tab()->view.multiplayer_cursors = false;
  p = plan(1.1);
  EXPECT_EQ(p.outlines.size(), 1u);
  EXPECT_TRUE(p.pointers.empty());
  EXPECT_TRUE(state.cursor_positions.empty()) << "nobody's pointer was drawn";
  app->engine.active_tab()->view.multiplayer_cursors = true;

  // The viewport here and the pointer on another page: outlines, no pointer.
  session.presence[4].cursor->page = other_page;
  // The outlines still appear because the viewport is on the page shown; while syncing, the
  // pointer is judged by its own page.
  p = plan(1.2);
  EXPECT_EQ(p.outlines.size(), 1u);
  EXPECT_TRUE(p.pointers.empty());
  // Without sync, pointers show whatever their page, and no outlines.
  p = plan(1.3, false);
  EXPECT_TRUE(p.outlines.empty());
  EXPECT_EQ(p.pointers.size(), 1u);
  // Everything on another page: nothing.
  session.presence[4].viewport->page = other_page;
  p = plan(1.4);
  EXPECT_TRUE(p.outlines.empty() && p.pointers.empty());
  // A presence of somebody not among the peers is skipped.
  session.presence[7] = session.presence[4];
  // The copied presence had both parts on the other page. Moving both here leaves the absent peer
  // entry as the only reason why nothing is drawn.
  session.presence[7].viewport->page = page;
  session.presence[7].cursor->page = page;
  p = plan(1.5);
  EXPECT_TRUE(p.outlines.empty() && p.pointers.empty());
}

TEST_F(OverlayScene, AtMostFiveHundredLayersAreOutlined) {
  // The same layer 600 times is enough to reach the cap, because repeated ids are each outlined
  // and not merged.
  session.presence[4].selection = std::vector<doc::NodeId>(600, rect);
  EXPECT_EQ(plan(1.0).outlines.size(), kMaxOutlinedLayers);
  // The first two ids yield nothing and do not end the search: the rectangle after them is still
  // outlined.
  EXPECT_EQ(selection_outlines(*tab->document, page, std::vector<doc::NodeId>{page, 123456, rect}).size(), 1u)
      << "pages and missing layers are not outlined";
}

TEST_F(OverlayScene, PointersGlideAndAskForFramesOnlyWhileMoving) {
  (void)plan(1.0);
  session.presence[4].cursor->x = 200;
  OverlayPlan p = plan(1.016);
  ASSERT_EQ(p.pointers.size(), 1u);
  // The last frame was 0.016 s earlier, so the pointer covers 27.39 of the 100 units and is drawn
  // at 127.39.
  EXPECT_NEAR(p.pointers[0].position[0], 100 + 100 * 0.2739, 0.01);
  EXPECT_EQ(p.repaint_in, 0.0) << "still moving: the next frame";
  // Each 0.1 s step leaves e^(−2), about 13.5 %, of the way. At zoom 1 the 72.6 units left shrink
  // to about 13.5, 1.8 and 0.25, and the last is within the snap distance, so the loop ends long
  // after the pointer has come to rest.
  for (double t = 1.1; t < 3; t += 0.1) p = plan(t);
  EXPECT_EQ(p.pointers[0].position[0], 200);
  EXPECT_EQ(p.repaint_in, std::nullopt) << "an idle session asks for nothing";
  session.presence[4].cursor->x = 300;
  p = plan(3.016, true, true);
  EXPECT_EQ(p.pointers[0].position[0], 300) << "reduced motion jumps";
  // Without peers everything is forgotten.
  session.peers.clear();
  (void)plan(4.0);
  // Dropping the remembered places means that a person who joins later starts on their target
  // rather than gliding from an old spot.
  EXPECT_TRUE(state.cursor_positions.empty() && state.chat_seen.empty());
}

TEST_F(OverlayScene, AChatBubbleReplacesTheNameTagForFiveSecondsAndFadesOverTheSixth) {
  session.peer_chats[4] = "hello";
  // The bubble's clock starts with the first plan that sees the text, here at 10.0, and the next
  // frame is wanted when the five whole seconds are over.
  OverlayPlan p = plan(10.0);
  ASSERT_EQ(p.pointers.size(), 1u);
  EXPECT_EQ(p.pointers[0].bubble, "hello");
  EXPECT_EQ(p.pointers[0].opacity, 1.0f);
  EXPECT_EQ(p.repaint_in, 5.0);
  // Changed at 4.9 s: another whole 5 seconds.
  session.peer_chats[4] = "hello!";
  p = plan(14.9);
  // Counted from the change seen at 14.9, this frame is at age 4.9 and still whole, although 9.8 s
  // have passed since the first text. The frames below are at 5.5, half faded, and at 6.1, gone.
  p = plan(19.8);
  EXPECT_EQ(p.pointers[0].opacity, 1.0f);
  p = plan(20.4);
  EXPECT_NEAR(p.pointers[0].opacity, 0.5f, 1e-3);
  p = plan(21.0);
  EXPECT_FALSE(p.pointers[0].bubble) << "the name tag is back although the text is still set";
  EXPECT_EQ(p.repaint_in, std::nullopt);
}

TEST_F(OverlayScene, TheFollowFrameNamesAPersonStillInTheSession) {
  session.following = 4;
  OverlayPlan p = plan(1.0);
  ASSERT_TRUE(p.follow);
  EXPECT_EQ(p.follow->name, "Ada");
  EXPECT_EQ(p.follow->colour, person_color("#9747FF"));
  // Client 11 has no peer entry to take a name and colour from, so the frame is left out although
  // following is still set.
  session.following = 11;
  EXPECT_FALSE(plan(1.1).follow) << "following somebody who left shows no frame";
}

}  // namespace
}  // namespace sketvane::ui
