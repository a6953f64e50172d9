#include "ui/prototype/proto_gallery.hpp"

#include <gtest/gtest.h>
#include <imgui.h>

#include "ui/editor_app.hpp"
#include "ui/scene_test_support.hpp"
#include "ui/widgets/menu_item_test_support.hpp"

namespace sketvane::ui {
namespace {

// The icon buttons with the pointer on the first, the flow rows wide and
// narrow, the description field, the colour row, a recorded key and an
// easing preview, in both themes.
TEST(ProtoGalleryScene, IconButtonsFlowRowsAndTheColourRow) {
  for (bool dark : {false, true}) {
    EditorApp app(engine::Engine::from_document(doc::Document{}), HostHooks{});
    const int w = static_cast<int>(kProtoGalleryWidth), h = static_cast<int>(kProtoGalleryHeight);
    auto window = testing::SceneWindow::open(w, h, dark);
    ASSERT_TRUE(window) << window.error();
    const auto picture = (*window)->draw(
        [&](int) {
          testing::begin_scene_area(kProtoGalleryWidth, kProtoGalleryHeight);
          draw_proto_gallery(app);
          testing::end_scene_area();
        },
        3, [](ImGuiIO& io, int) { io.MousePos = {28, 20}; });
    const auto problem = testing::compare_with_reference(picture, dark ? "proto_gallery_dark" : "proto_gallery_light");
    EXPECT_FALSE(problem) << *problem;
    EXPECT_FALSE(app.last_error) << "drawing runs no command";
  }
}

}  // namespace
}  // namespace sketvane::ui
