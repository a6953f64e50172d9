#include "ui/widgets/menu_item.hpp"

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <array>

#include "ui/a11y/focus_imgui.hpp"
#include "ui/a11y/focus_imgui.hpp"
#include "ui/scene_test_support.hpp"
#include "ui/widgets/menu_item_test_support.hpp"

namespace sketvane::ui {
namespace {

using testing::begin_scene_area;
using testing::end_scene_area;

Rect last_rect() {
  const ImVec2 a = ImGui::GetItemRectMin(), b = ImGui::GetItemRectMax();
  return {a.x, a.y, b.x, b.y};
}

TEST(MenuItemTest, WidthCoversTextAndNeverShrinksBelowTheRoomLeft) {
  EXPECT_EQ(menu_item_width(40.2f, 0, false, 10), 57.0f);      // ceil(40.2 + 8 + 8)
  EXPECT_EQ(menu_item_width(40.2f, 30, true, 10), 111.0f);     // ceil(40.2 + 8 + 30 + 8 + 24)
  EXPECT_EQ(menu_item_width(40.2f, 30, true, 200), 200.0f);    // the room left wins
  EXPECT_EQ(check_item_text(true, "Grid"), "\u2713 Grid");
  EXPECT_EQ(check_item_text(false, "Grid"), "    Grid");
}

TEST(MenuItemScene, EntriesSizeAndClicks) {
  auto window = testing::SceneWindow::open(320, 160);
  ASSERT_TRUE(window) << window.error();
  std::array<Rect, 3> rects{};
  std::array<int, 3> clicks{};
  // The empty entry is the third, from y = 52 to 78.
  (*window)->draw(
      [&](int) {
        begin_scene_area(320, 160);
        ImGui::BeginChild("menu", {120, 100});
        clicks[0] += menu_item("Short");
        rects[0] = last_rect();
        clicks[1] += menu_item("A label much longer than the menu", "Ctrl+L");
        rects[1] = last_rect();
        clicks[2] += menu_item("");
        rects[2] = last_rect();
        ImGui::EndChild();
        end_scene_area();
      },
      6, [](ImGuiIO& io, int frame) {
        io.MousePos = {30, 65};
        io.MouseDown[0] = frame >= 1 && frame <= 3;  // held for three frames
      });
  EXPECT_EQ(rects[0].max_x - rects[0].min_x, 120.0f);  // as wide as the menu
  EXPECT_GT(rects[1].max_x - rects[1].min_x, 120.0f);  // wider than the menu
  for (const Rect& r : rects) EXPECT_EQ(r.max_y - r.min_y, kMenuItemHeight);
  EXPECT_EQ(clicks, (std::array<int, 3>{0, 0, 1}));
  // Nothing is announced for an entry without a label.
  EXPECT_EQ(a11y_label(widget_memory((*window)->context())), "");
}

// The entry drawn with keyboard focus (pointer away) and with the pointer
// over it must look the same.
TEST(MenuItemScene, KeyboardFocusLooksLikeHover) {
  auto window = testing::SceneWindow::open(200, 60);
  ASSERT_TRUE(window) << window.error();
  WidgetId focused = 0;
  auto scene = [&](bool give_focus) {
    return [&, give_focus](int frame) {
      // As the keyboard controller does at the start of each frame.
      a11y_begin_frame(widget_memory(ImGui::GetCurrentContext()), give_focus);
      begin_scene_area(200, 60);
      menu_item("Copy", "Ctrl+C");
      if (give_focus && frame == 1) {
        focused = ImGui::GetItemID();
        ImGuiFocusHost({}, {}).give_focus(focused);
      }
      end_scene_area();
    };
  };
  const auto away = [](ImGuiIO& io, int) { io.MousePos = {-100, -100}; };
  const auto hovered = (*window)->draw(scene(false), 3, [](ImGuiIO& io, int) { io.MousePos = {40, 13}; });
  const auto idle = (*window)->draw(scene(false), 3, away);
  const auto with_focus = (*window)->draw(scene(true), 4, away);
  const A11yState a11y = a11y_state(widget_memory((*window)->context()));
  EXPECT_EQ(a11y.label, "Copy");
  EXPECT_EQ(a11y.focused, focused);  // draws its own focus look: no ring
  EXPECT_EQ(testing::differing_share(with_focus, hovered, 8), 0.0);
  EXPECT_GT(testing::differing_share(idle, hovered, 8), 0.05);  // the highlight shows
}

}  // namespace
}  // namespace sketvane::ui
