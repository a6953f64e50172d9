// The canvas banner drawn in a real window: its top centre on the canvas's
// horizontal centre 12 points below its top whatever its contents, growing
// to both sides alike, and gone in a frame whose owner does not call it.

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <string>

#include "ui/scene_test_support.hpp"
#include "ui/widgets/banner.hpp"
#include "ui/widgets/buttons.hpp"

namespace sketvane::ui {
namespace {

TEST(BannerAnchor, TheCanvasCentre12PointsBelowItsTop) {
  EXPECT_EQ(banner_anchor(Rect{200, 50, 1200, 700}), (Point{700, 62}));
  EXPECT_EQ(banner_anchor(Rect{0, 0, 1000, 10}), (Point{500, 12}));
}

TEST(BannerScene, CentredOnTheCanvasGrowingToBothSidesAndGoneWithoutItsCall) {
  auto window = testing::SceneWindow::open(1200, 600, false);
  ASSERT_TRUE(window) << window.error();
  const Rect canvas{150, 40, 1150, 600};
  struct Shown {
    float left = 0, right = 0, top = 0;
    bool active = false;
  };
  auto shown = [&] {
    Shown s;
    if (ImGuiWindow* w = ImGui::FindWindowByName("##test_banner")) {
      s = {w->Pos.x, w->Pos.x + w->Size.x, w->Pos.y, w->Active};
    }
    return s;
  };
  Shown short_banner, long_banner, without;
  (*window)->draw(
      [&](int) {
        banner_area("test_banner", canvas, [] { banner_text("Short", 11.0f, 0xFF000000u, false); });
        short_banner = shown();
      },
      4);
  (*window)->draw(
      [&](int) {
        banner_area("test_banner", canvas, [] {
          banner_text("A much longer title for the banner", 11.0f, 0xFF000000u, true);
          (void)button("Restore this version", true);
        });
        long_banner = shown();
      },
      4);
  (*window)->draw([&](int) { without = shown(); }, 2);
  for (const Shown& s : {short_banner, long_banner}) {
    EXPECT_TRUE(s.active);
    EXPECT_NEAR((s.left + s.right) / 2, 650.0f, 0.5f);
    EXPECT_NEAR(s.top, 52.0f, 0.01f);
  }
  EXPECT_GT(long_banner.right - long_banner.left, short_banner.right - short_banner.left + 100.0f);
  EXPECT_FALSE(without.active);
}

}  // namespace
}  // namespace sketvane::ui
