#include "ui/widgets/popup.hpp"

#include <gtest/gtest.h>
#include <imgui.h>

#include <vector>

#include "ui/scene_test_support.hpp"
#include "ui/widgets/menu_item.hpp"
#include "ui/widgets/menu_item_test_support.hpp"

namespace sketvane::ui {
namespace {

TEST(PopupBelowTest, AnchoredBelowAndAtLeast48Wide) {
  ItemResponse narrow;
  narrow.id = 5;
  narrow.rect = {10, 20, 40, 44};
  const PopupSettings s = popup_below(narrow);
  EXPECT_EQ(s.popup_id, popup_id_of(5));
  EXPECT_EQ(s.position, (Point{10, 44}));
  EXPECT_EQ(s.min_width, 48.0f);
  ItemResponse wide = narrow;
  wide.rect.max_x = 210;
  EXPECT_EQ(popup_below(wide).min_width, 200.0f);
}

// A click on the button opens the popup; a second click closes it, though
// its press already closed the popup by landing outside it.
TEST(PopupScene, ButtonClicksOpenAndClose) {
  auto window = testing::SceneWindow::open(240, 200);
  ASSERT_TRUE(window) << window.error();
  std::vector<bool> open;
  float width = 0;
  (*window)->draw(
      [&](int) {
        testing::begin_scene_area(240, 200);
        ImGui::SetCursorScreenPos({20, 20});
        const bool clicked = ImGui::Button("V", {30, 24});
        const PopupSettings settings = popup_below(last_item_response(clicked));
        open.push_back(show_popup(settings, [&] {
          width = ImGui::GetWindowWidth();
          menu_item("Option");
        }));
        testing::end_scene_area();
      },
      9, [](ImGuiIO& io, int frame) {
        io.MousePos = {35, 32};
        io.MouseDown[0] = frame == 1 || frame == 5;
      });
  // Opened on the first release; the second press closes it, and its
  // release does not open it again.
  EXPECT_EQ(open, (std::vector<bool>{false, false, true, true, true, true, false, false, false}));
  EXPECT_GE(width, 48.0f);
}

}  // namespace
}  // namespace sketvane::ui
