// The icon gallery in both themes against the references in tests/data/ui,
// and the pixels of a few strokes that must stay sharp.

#include <gtest/gtest.h>
#include <imgui.h>

#include <initializer_list>

#include "ui/icon_gallery.hpp"
#include "ui/icons.hpp"
#include "ui/scene_test_support.hpp"

namespace sketvane::ui {
namespace {

void expect_gallery(bool dark, std::string_view name) {
  auto window = testing::SceneWindow::open(1200, 1000, dark);
  ASSERT_TRUE(window) << window.error();
  const UiTokens& tokens = dark ? dark_tokens() : light_tokens();
  const testing::ScenePicture picture = (*window)->draw([&](int) { icon_gallery(tokens); });
  EXPECT_EQ(testing::compare_with_reference(picture, name), std::nullopt);
}

TEST(IconGalleryScene, Light) { expect_gallery(false, "icon_gallery_light"); }
TEST(IconGalleryScene, Dark) { expect_gallery(true, "icon_gallery_dark"); }

// Black icons on the light canvas at 1 pixel per point: on a row through
// the middle, the columns of vertical edges are ink and their neighbours
// paper (1-pixel strokes up to 24 points, 2 pixels at 32).
TEST(IconGalleryScene, VerticalStrokesCoverWholePixelColumns) {
  struct Case {
    Icon icon;
    float side;
    std::initializer_list<int> ink, paper;
  };
  const Case cases[] = {
      {Icon::Frame, 16, {5, 10}, {4, 6, 9, 11}},
      {Icon::WinMaximize, 16, {3, 12}, {2, 4, 11, 13}},
      {Icon::Rectangle, 16, {2, 13}, {1, 3, 12, 14}},
      {Icon::Rectangle, 32, {4, 5, 26, 27}, {3, 6, 25, 28}},
      {Icon::Slice, 24, {3, 20}, {2, 4, 19, 21}},
  };
  auto window = testing::SceneWindow::open(40, 40, false);
  ASSERT_TRUE(window) << window.error();
  for (const Case& c : cases) {
    const testing::ScenePicture picture = (*window)->draw([&](int) {
      paint_icon(ImGui::GetForegroundDrawList(), {0, 0, c.side, c.side}, c.icon, hex(0x000000), 1.0f);
    });
    const int row = static_cast<int>(c.side) / 2 + 1;
    auto grey = [&](int x) { return picture.rgb[static_cast<std::size_t>(row * picture.width + x) * 3]; };
    SCOPED_TRACE(std::string(icon_name(c.icon)) + " at " + std::to_string(c.side));
    for (int x : c.ink) EXPECT_LT(grey(x), 60) << "column " << x;
    for (int x : c.paper) EXPECT_GT(grey(x), 200) << "column " << x;
  }
}

}  // namespace
}  // namespace sketvane::ui
