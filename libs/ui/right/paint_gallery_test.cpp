#include "ui/right/paint_gallery.hpp"

#include <gtest/gtest.h>
#include <imgui.h>

#include "ui/runner_test_support.hpp"
#include "ui/scene_test_support.hpp"
#include "ui/widgets/menu_item_test_support.hpp"
#include "ui/widgets/screen_color.hpp"

namespace sketvane::ui::right {
namespace {

// The Appearance section with its corners open and the blend row, a Fill
// list of four kinds of paint with the bound colour's chip, the mixed
// strokes' hint, the open blend menu, a paint's blend drop-down, a swatch
// and a plain text field, in both themes; the pointer rests in an empty
// corner.
struct PaintGalleryScene : testing::AppFixture {};

TEST_F(PaintGalleryScene, AppearanceAndPaintWidgetsInBothThemes) {
  const auto layers = make_paint_gallery_layers(*app);
  ASSERT_TRUE(layers) << layers.error() << ": " << notice_text();
  for (bool dark : {false, true}) {
    const int w = static_cast<int>(kPaintGalleryWidth), h = static_cast<int>(kPaintGalleryHeight);
    auto window = testing::SceneWindow::open(w, h, dark);
    ASSERT_TRUE(window) << window.error();
    const auto picture = (*window)->draw(
        [&](int) {
          set_screen_conversion(ImGui::GetCurrentContext(), doc::ColorProfile::Srgb);
          testing::begin_scene_area(kPaintGalleryWidth, kPaintGalleryHeight);
          draw_paint_gallery(*app, *layers);
          testing::end_scene_area();
        },
        4, [](ImGuiIO& io, int) { io.MousePos = {550, 655}; });
    const auto problem = testing::compare_with_reference(picture, dark ? "paint_gallery_dark" : "paint_gallery");
    EXPECT_FALSE(problem) << *problem;
  }
}

}  // namespace
}  // namespace sketvane::ui::right
