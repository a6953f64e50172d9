/*
 * Checks the pins at two levels: clustering, badge size and layout on hand-made values, then the
 * pointer handling on an app from AppFixture. There each at() call is one frame, and the press it
 * starts lives on in app->ui.comments, so a gesture is a run of calls whose order matters. Clicks
 * are given as page points put through the active view, then shifted by a few screen points to
 * land inside a pin.
 */
#include "ui/comments/comment_pins.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "ui/canvas/view_state.hpp"
#include "ui/runner_test_support.hpp"

namespace sketvane::ui {
namespace {

using testing::AppFixture;
using testing::Object;
using testing::Value;

using Clusters = std::vector<std::vector<std::size_t>>;

TEST(CommentPinLayout, ClustersGreedilyAroundTheirRunningMean) {
  // These two pairs stand on either side of the radius: a distance of exactly 24 no longer joins.
  const std::array<float, 2> apart_23_9[] = {{0, 0}, {23.9f, 0}};
  const std::array<float, 2> apart_24[] = {{0, 0}, {24, 0}};
  // The second joins the first (mean 10); the third is 30 from that mean.
  const std::array<float, 2> row[] = {{0, 0}, {20, 0}, {40, 0}};
  EXPECT_EQ(cluster_pins(apart_23_9, kClusterRadius), (Clusters{{0, 1}}));
  EXPECT_EQ(cluster_pins(apart_24, kClusterRadius), (Clusters{{0}, {1}}));
  EXPECT_EQ(cluster_pins(row, kClusterRadius), (Clusters{{0, 1}, {2}}));
}

TEST(CommentPinLayout, BadgeGrowsWithTheDigitsOfItsCount) {
  // 9 and 10 sit on either side of the first step, and 100 has two digits past the first: 28 + 2 *
  // 7 = 42.
  for (auto [count, width] : {std::pair<std::size_t, float>{2, 28}, {9, 28}, {10, 35}, {100, 42}}) {
    const Rect r = cluster_badge_rect(5, 50, count);
    EXPECT_EQ(r.max_x - r.min_x, width) << count;
    EXPECT_EQ(r.min_y, 22);
    EXPECT_EQ(r.max_y, 50);
  }
}

TEST(CommentPinLayout, OpenAndPressedPinsStayOutOfClustersAndPaintLast) {
  const std::vector<PinEntry> pins = {{.id = 1, .x = 0, .y = 0}, {.id = 2, .x = 5, .y = 0}, {.id = 3, .x = 10, .y = 0},
                                      {.id = 4, .x = 200, .y = 0}};
  const std::vector<PinItem> plain = comment_pin_layout(pins, std::nullopt, std::nullopt);
  ASSERT_EQ(plain.size(), 2u);
  const auto& cluster = std::get<PinCluster>(plain[0]);
  EXPECT_EQ(cluster.ids, (std::vector<std::uint64_t>{1, 2, 3}));
  EXPECT_EQ(cluster.count, 3u);
  EXPECT_FLOAT_EQ(cluster.x, 5) << "the members' mean anchor";
  EXPECT_EQ(std::get<PinEntry>(plain[1]).id, 4u);

  // 2 is open and 1 is pressed, yet 1 comes out before 2: the kept-out pins follow the input
  // order, not their roles. With both gone, 3 has no neighbour within the radius and stays single.
  const std::vector<PinItem> held = comment_pin_layout(pins, 2, 1);
  ASSERT_EQ(held.size(), 4u) << "3 alone, 4, then the kept-out pins";
  EXPECT_EQ(std::get<PinEntry>(held[0]).id, 3u);
  EXPECT_EQ(std::get<PinEntry>(held[1]).id, 4u);
  EXPECT_EQ(std::get<PinEntry>(held[2]).id, 1u);
  EXPECT_EQ(std::get<PinEntry>(held[3]).id, 2u);
}

struct CommentPinsTest : AppFixture {
  void SetUp() override {
    AppFixture::SetUp();
    // The canvas starts at (0, 0), the origin that screen() assumes; moving one without the other
    // would make the clicks miss.
    app->canvas.canvas_rect = Rect{0, 0, 1000, 800};
  }
  // Without an author the argument is left out and the comment counts as the user's own, so its
  // pin can be dragged. A failed command fails the test and gives id 0.
  std::uint64_t add(double x, double y, std::string author = "") {
    Object args{{"x", Value::f64_or_null(x)}, {"y", Value::f64_or_null(y)}, {"text", Value("hi")}};
    if (!author.empty()) args.insert("author", Value(author));
    auto r = app->run_command("comment.add", Value(std::move(args)));
    EXPECT_TRUE(r) << app->last_error.value_or("");
    return r ? r->find("id")->as_u64() : 0;
  }
  // The screen anchor of a page point.
  std::array<float, 2> screen(double x, double y) {
    const ScreenPoint s = page_to_screen(app->engine.active_tab()->view, ScreenPoint{0, 0}, PagePoint{x, y});
    return {static_cast<float>(s.x), static_cast<float>(s.y)};
  }
  // A press frame is (true, true), a held one (false, true) and the release (false, false).
  PinOutcome at(std::array<float, 2> p, bool pressed, bool down) {
    return comment_pins(*app, PinPointer{p[0], p[1], pressed, down});
  }
};

TEST_F(CommentPinsTest, AnotherAuthorsPinTogglesOnReleaseAndNeverMoves) {
  const std::uint64_t id = add(100, 100, "Someone Else");
  auto [x, y] = screen(100, 100);
  // Up and to the right of the anchor, since the bubble stands above it.
  const std::array<float, 2> inside{x + 10, y - 10};
  EXPECT_TRUE(at(inside, true, true).taken);
  EXPECT_FALSE(app->ui.comments.open_thread) << "nothing before the release";
  // 40 points is far past the slop, but this pin is not the user's own, so the phase stays pressed
  // and the release still counts as a click.
  EXPECT_TRUE(at({inside[0] + 40, inside[1]}, false, true).taken) << "a drag keeps the press";
  EXPECT_TRUE(at({inside[0] + 40, inside[1]}, false, false).taken);
  EXPECT_EQ(app->ui.comments.open_thread, id) << "the release toggles it open";
  EXPECT_EQ(app->engine.active_tab()->document->comments[0].x, 100) << "never moved";
  at(inside, true, true);
  at(inside, false, false);
  EXPECT_FALSE(app->ui.comments.open_thread) << "and closed again";
}

TEST_F(CommentPinsTest, OwnPinMovesOnlyPastThreePointsWithOneMoveOnRelease) {
  const std::uint64_t id = add(100, 100);
  auto [x, y] = screen(100, 100);
  // By 3 points: a click that opens it.
  at({x + 5, y - 5}, true, true);
  // From 5 to 8 is exactly 3 points, not more, so no drag starts.
  at({x + 8, y - 5}, false, true);
  at({x + 8, y - 5}, false, false);
  EXPECT_EQ(app->ui.comments.open_thread, id);
  EXPECT_EQ(app->engine.active_tab()->document->comments[0].x, 100);
  // By more: the pin follows and one command moves it on release.
  const std::size_t undo_before = app->engine.active_tab()->undo.size();
  at({x + 5, y - 5}, true, true);
  EXPECT_EQ(at({x + 25, y - 5}, false, true).cursor, CursorCode(StandardCursor::Grabbing));
  at({x + 45, y - 5}, false, true);
  EXPECT_EQ(app->engine.active_tab()->undo.size(), undo_before) << "nothing while dragging";
  at({x + 45, y - 5}, false, false);
  EXPECT_EQ(app->engine.active_tab()->undo.size(), undo_before + 1);
  const double zoom = app->engine.active_tab()->view.zoom;
  // The pointer went from 5 to 45, so the pin moved 40 screen points; dividing by the zoom gives
  // page units, for instance 20 at zoom 2.
  EXPECT_NEAR(app->engine.active_tab()->document->comments[0].x, 100 + 40 / zoom, 1e-3);
  EXPECT_EQ(app->ui.comments.open_thread, id) << "a drag does not toggle";
}

TEST_F(CommentPinsTest, EmptyCanvasClosesTheThreadAndReachesTheCommentTool) {
  const std::uint64_t id = add(100, 100);
  open_thread(app->ui.comments, id);
  const std::array<float, 2> empty = screen(600, 600);
  EXPECT_TRUE(at(empty, true, true).taken) << "with the Move tool only the thread closes";
  EXPECT_FALSE(app->ui.comments.open_thread);
  open_thread(app->ui.comments, id);
  app->engine.tool = engine::Tool::Comment;
  EXPECT_FALSE(at(empty, true, true).taken) << "the Comment tool gets the press too";
  EXPECT_FALSE(app->ui.comments.open_thread);
  // Hidden comments with another tool: the pins take nothing.
  app->engine.tool = engine::Tool::Move;
  // With the tool changed back, the thread closed by the press above and no draft, this flag was
  // the last thing keeping the pins shown.
  app->engine.active_tab()->view.comments = false;
  auto [x, y] = screen(100, 100);
  EXPECT_FALSE(at({x + 5, y - 5}, true, true).taken);
}

TEST_F(CommentPinsTest, VisiblePinsKeepTheOpenThreadLastEvenWhenFiltered) {
  const std::uint64_t first = add(100, 100), second = add(400, 100);
  ASSERT_TRUE(app->run_command("comment.resolve", Value(Object{{"id", Value(first)}, {"resolved", Value(true)}})));
  EXPECT_EQ(visible_comment_pins(*app).size(), 1u) << "the Open filter hides the resolved thread";
  // The filter still hides this thread; its pin now comes from the search through the whole
  // document.
  open_thread(app->ui.comments, first);
  const std::vector<PinEntry> pins = visible_comment_pins(*app);
  ASSERT_EQ(pins.size(), 2u);
  EXPECT_EQ(pins[0].id, second);
  EXPECT_EQ(pins[1].id, first);
  EXPECT_TRUE(pins[1].resolved);
  EXPECT_TRUE(pins[1].mine);
}

}  // namespace
}  // namespace sketvane::ui
