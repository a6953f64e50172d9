// The screenshot support itself: a drawn scene comes back as drawn, and the
// comparison sees a change of one widget.

#include <gtest/gtest.h>
#include <imgui.h>

#include "ui/scene_test_support.hpp"

namespace sketvane::ui::testing {
namespace {

TEST(SceneWindow, DrawsWhatTheFrameDrawsAndFeedsInput) {
  auto window = SceneWindow::open(64, 48);
  ASSERT_TRUE(window) << window.error();
  // A red square at (8, 8)–(24, 24) drawn only when the fed mouse is held.
  ScenePicture picture = (*window)->draw(
      [](int) {
        if (ImGui::GetIO().MouseDown[0]) {
          ImGui::GetForegroundDrawList()->AddRectFilled(ImVec2(8, 8), ImVec2(24, 24), IM_COL32(255, 0, 0, 255));
        }
      },
      2, [](ImGuiIO& io, int frame) { io.MouseDown[0] = frame == 1; });
  ASSERT_EQ(picture.width, 64);
  ASSERT_EQ(picture.rgb.size(), 64u * 48u * 3u);
  auto at = [&](int x, int y) { return &picture.rgb[(std::size_t(y) * 64 + std::size_t(x)) * 3]; };
  EXPECT_EQ(at(16, 16)[0], 255);
  EXPECT_EQ(at(16, 16)[1], 0);
  // Outside the square: the theme's canvas grey, the same in all channels.
  EXPECT_EQ(at(40, 40)[0], at(40, 40)[1]);
  EXPECT_NE(at(40, 40)[0], 255);
}

TEST(SceneWindow, DifferingShareCountsPixelsOutsideTheTolerance) {
  ScenePicture a{2, 2, std::vector<std::uint8_t>(12, 100)};
  ScenePicture b = a;
  b.rgb[0] = 108;  // within 8
  EXPECT_EQ(differing_share(a, b, 8), 0.0);
  b.rgb[4] = 120;  // second pixel, green channel off by 20
  EXPECT_EQ(differing_share(a, b, 8), 0.25);
  ScenePicture c{1, 4, a.rgb};
  EXPECT_EQ(differing_share(a, c, 8), 1.0);
}

}  // namespace
}  // namespace sketvane::ui::testing
