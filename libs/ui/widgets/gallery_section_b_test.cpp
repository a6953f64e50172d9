#include "ui/widgets/gallery_section_b.hpp"

#include <gtest/gtest.h>
#include <imgui.h>

#include "ui/scene_test_support.hpp"
#include "ui/widgets/menu_item_test_support.hpp"

namespace sketvane::ui {
namespace {

// The tooltip beside its button, a menu with shortcut and check entries,
// a reorder list with the pointer over its middle row (its grip shows) and
// a focus ring, in both themes.
TEST(GallerySectionBScene, TooltipMenuReorderAndRing) {
  for (bool dark : {false, true}) {
    auto window = testing::SceneWindow::open(320, 420, dark);
    ASSERT_TRUE(window) << window.error();
    const auto picture = (*window)->draw(
        [](int) {
          testing::begin_scene_area(320, 420);
          ImGui::SetCursorScreenPos({16, 16});
          ImGui::BeginGroup();
          draw_gallery_section_b(220);
          ImGui::EndGroup();
          testing::end_scene_area();
        },
        3, [](ImGuiIO& io, int) { io.MousePos = {120, 212}; });
    const auto problem = testing::compare_with_reference(picture, dark ? "gallery_section_b_dark" : "gallery_section_b");
    EXPECT_FALSE(problem) << *problem;
  }
}

}  // namespace
}  // namespace sketvane::ui
