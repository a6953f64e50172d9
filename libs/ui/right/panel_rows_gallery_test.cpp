#include "ui/right/panel_rows_gallery.hpp"

#include <gtest/gtest.h>
#include <imgui.h>

#include "ui/scene_test_support.hpp"
#include "ui/widgets/menu_item_test_support.hpp"

namespace sketvane::ui::right {
namespace {

// The caption, two choice rows, two outlined buttons (the pointer rests on
// the one whose label wraps, so it shows its fill) and two group captions,
// in both themes.
TEST(PanelRowsGalleryScene, CaptionsChoicesAndOutlinedButtons) {
  for (bool dark : {false, true}) {
    const int w = static_cast<int>(kPanelRowsGalleryWidth), h = static_cast<int>(kPanelRowsGalleryHeight);
    auto window = testing::SceneWindow::open(w, h, dark);
    ASSERT_TRUE(window) << window.error();
    const auto picture = (*window)->draw(
        [&](int) {
          testing::begin_scene_area(kPanelRowsGalleryWidth, kPanelRowsGalleryHeight);
          draw_panel_rows_gallery();
          testing::end_scene_area();
        },
        3, [](ImGuiIO& io, int) { io.MousePos = {170, 150}; });
    const auto problem = testing::compare_with_reference(picture, dark ? "panel_rows_gallery_dark" : "panel_rows_gallery");
    EXPECT_FALSE(problem) << *problem;
  }
}

}  // namespace
}  // namespace sketvane::ui::right
