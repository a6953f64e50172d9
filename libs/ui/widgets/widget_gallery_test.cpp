// The widget gallery as a screenshot, in the light and the dark theme, with
// the pointer resting on the width field (its bind button shows).

#include "ui/widgets/widget_gallery.hpp"

#include <gtest/gtest.h>
#include <imgui.h>

#include "ui/scene_test_support.hpp"
#include "ui/widget_memory.hpp"
#include "ui/widgets/menu_item_test_support.hpp"
#include "ui/widgets/screen_color.hpp"

namespace sketvane::ui {
namespace {

TEST(WidgetGalleryScene, EveryWidgetInBothThemes) {
  for (bool dark : {false, true}) {
    auto window =
        testing::SceneWindow::open(static_cast<int>(kGalleryWidth), static_cast<int>(kGalleryHeight), dark);
    ASSERT_TRUE(window) << window.error();
    GalleryState state;
    const auto picture = (*window)->draw(
        [&](int) {
          set_screen_conversion(ImGui::GetCurrentContext(), doc::ColorProfile::Srgb);
          testing::begin_scene_area(kGalleryWidth, kGalleryHeight);
          draw_widget_gallery(state);
          testing::end_scene_area();
        },
        4,
        [](ImGuiIO& io, int) {
          io.MousePos = {60, 371};
        });
    const auto differs =
        testing::compare_with_reference(picture, dark ? "widget_gallery_dark" : "widget_gallery_light");
    EXPECT_FALSE(differs) << *differs;
  }
}

}  // namespace
}  // namespace sketvane::ui
