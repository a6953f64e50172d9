#include "ui/right/shared_rows_gallery.hpp"

#include <gtest/gtest.h>
#include <imgui.h>

#include "ui/scene_test_support.hpp"
#include "ui/widgets/menu_item_test_support.hpp"

namespace sketvane::ui::right {
namespace {

// The sort menu with the pointer on "Last modified", the blocks, the
// colour format menu, the overlaid compare view's split and handle and the
// option rows, in both themes.
TEST(SharedRowsGalleryScene, SortMenuBlocksCompareViewAndChoiceLists) {
  for (bool dark : {false, true}) {
    const int w = static_cast<int>(kSharedRowsGalleryWidth), h = static_cast<int>(kSharedRowsGalleryHeight);
    auto window = testing::SceneWindow::open(w, h, dark);
    ASSERT_TRUE(window) << window.error();
    const auto picture = (*window)->draw(
        [&](int) {
          testing::begin_scene_area(kSharedRowsGalleryWidth, kSharedRowsGalleryHeight);
          draw_shared_rows_gallery();
          testing::end_scene_area();
        },
        3, [](ImGuiIO& io, int) { io.MousePos = {60, 62}; });
    const auto problem =
        testing::compare_with_reference(picture, dark ? "shared_rows_gallery_dark" : "shared_rows_gallery");
    EXPECT_FALSE(problem) << *problem;
  }
}

}  // namespace
}  // namespace sketvane::ui::right
