/*
 * Checks the pane's opening place and the way it follows the selection, without drawing a window.
 * The following test is one sequence: each call depends on the path and the frame the earlier ones
 * left behind.
 */
#include "ui/prototype/preview_pane.hpp"

#include <gtest/gtest.h>

#include "ui/editor_app.hpp"
#include "ui/present/present_actions.hpp"
#include "ui/present/present_test_support.hpp"

namespace sketvane::ui {
namespace {

using namespace testing;

TEST(PreviewPane, OpensNearTheCanvasTopRight) {
  // 1000 - 336 = 664 and 80 + 16 = 96.
  EXPECT_EQ(preview_pane_position(Rect{56, 80, 1000, 900}), (PanePosition{664, 96}));
}

// A selection moves the pane once to its top-level frame; the user may
// then play elsewhere without being pulled back.
TEST(PreviewPane, FollowsANewSelectionOnceAndNotBack) {
  Proto p;
  const NodeId a = p.frame("A", 0, 0, 200, 300);
  const NodeId b = p.frame("B", 300, 0, 200, 300);
  const NodeId c = p.frame("C", 600, 0, 200, 300);
  const NodeId in_b = p.rect(b, "Card", 10, 10, 50, 50);
  const NodeId loose = p.rect(1, "Loose", 900, 0, 50, 50);
  PreviewPane pane;
  pane.player = playing(p, a);
  // The path says what was followed, the player what is shown; here both start at A.
  pane.selection_path = std::vector<NodeId>{a, 1};
  EXPECT_FALSE(follow_preview_selection(pane, p.d, a, 1)) << "the frame it opened at";
  EXPECT_TRUE(follow_preview_selection(pane, p.d, in_b, 1));
  EXPECT_EQ(pane.player.current_frame, b);
  // Moves the player without touching the path, as the user's own navigation does, so B still
  // counts as followed.
  navigate_to_frame(pane.player, c, 0, 0, 0, {}, 2, true, false);
  EXPECT_FALSE(follow_preview_selection(pane, p.d, in_b, 3)) << "the same selection does not pull it back";
  EXPECT_EQ(pane.player.current_frame, c);
  EXPECT_FALSE(follow_preview_selection(pane, p.d, loose, 4)) << "a layer in no frame leaves it";
  EXPECT_FALSE(follow_preview_selection(pane, p.d, std::nullopt, 4));
  EXPECT_EQ(pane.player.current_frame, c);
  // A was shown earlier, but B was followed last, so A counts as new again.
  EXPECT_TRUE(follow_preview_selection(pane, p.d, a, 5));
  EXPECT_EQ(pane.player.current_frame, a);
}

}  // namespace
}  // namespace sketvane::ui
