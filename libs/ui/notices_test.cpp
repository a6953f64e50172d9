#include "ui/notices.hpp"

#include <gtest/gtest.h>
#include <imgui.h>

#include <limits>

#include "ui/scene_test_support.hpp"

namespace sketvane::ui {
namespace {

TEST(NoticeTest, ANoticeLastsThreeSecondsFromItsFirstDisplay) {
  std::optional<Notice> notice = Notice{.text = "Saved"};
  EXPECT_EQ(advance_notice(notice, 10.0), 3.0);
  ASSERT_TRUE(notice);
  EXPECT_EQ(notice->state, Notice::State::Shown);
  EXPECT_EQ(notice->shown_at, 10.0);
  EXPECT_EQ(advance_notice(notice, 12.5), 0.5);
  // A new notice replaces it and starts from its own first display.
  notice = Notice{.text = "Again"};
  EXPECT_EQ(advance_notice(notice, 12.75), 3.0);
  EXPECT_EQ(advance_notice(notice, 15.75), std::nullopt);
  EXPECT_FALSE(notice);
  EXPECT_EQ(advance_notice(notice, 16.0), std::nullopt);
  // A clock that is not a number cannot keep a notice up for ever.
  notice = Notice{.text = "x", .state = Notice::State::Shown, .shown_at = 1.0};
  EXPECT_EQ(advance_notice(notice, std::numeric_limits<double>::quiet_NaN()), std::nullopt);
  EXPECT_FALSE(notice);
}

// The notice drawn over a window of the given size; the picture and the
// repaint delays it asked for.
struct DrawnNotice {
  testing::ScenePicture picture;
  std::vector<double> repaints;
};
std::optional<DrawnNotice> draw_notice(int width, int height, const std::string& text) {
  auto window = testing::SceneWindow::open(width, height);
  EXPECT_TRUE(window) << window.error();
  if (!window) return std::nullopt;
  DrawnNotice out;
  std::optional<Notice> notice = Notice{.text = text};
  out.picture = (*window)->draw([&](int frame) {
    notice_area(notice, 100.0 + frame / 60.0, 0, 0, static_cast<float>(width), static_cast<float>(height),
                [&](double s) { out.repaints.push_back(s); });
  });
  return out;
}

TEST(NoticeScreenshotTest, ANoticeAtTheBottomCentre) {
  auto drawn = draw_notice(480, 200, "Saved plan.sketvane");
  ASSERT_TRUE(drawn);
  EXPECT_EQ(testing::compare_with_reference(drawn->picture, "notice"), std::nullopt);
  ASSERT_EQ(drawn->repaints.size(), 3u);
  EXPECT_DOUBLE_EQ(drawn->repaints[0], 3.0);
  EXPECT_NEAR(drawn->repaints[2], 3.0 - 2.0 / 60.0, 1e-9);
}

TEST(NoticeScreenshotTest, ALongNoticeWrapsOnANarrowScreen) {
  auto drawn = draw_notice(180, 240, "Recovered 2 unsaved files after the app quit unexpectedly");
  ASSERT_TRUE(drawn);
  EXPECT_EQ(testing::compare_with_reference(drawn->picture, "notice_narrow"), std::nullopt);
}

}  // namespace
}  // namespace sketvane::ui
