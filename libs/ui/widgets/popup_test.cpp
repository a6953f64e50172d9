#include "ui/widgets/popup.hpp"

#include <gtest/gtest.h>
#include <imgui.h>

#include <imgui_internal.h>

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

// Placement inside a 400 × 300 window (and one offset from the origin),
// 4 points from its edges.
TEST(PlacePopupTest, KeptInsideTheWindow) {
  struct Case {
    const char* what;
    Rect window;
    Point position;
    Point size;
    Point want;
  };
  const Rect window{0, 0, 400, 300};
  const Case cases[] = {
      {"fits below", window, {10, 44}, {100, 80}, {10, 44}},
      {"ends on the margin", window, {296, 216}, {100, 80}, {296, 216}},
      {"moved left off the right edge", window, {350, 44}, {100, 80}, {296, 44}},
      {"above the button when there is room", window, {10, 280}, {100, 80}, {10, 176}},
      {"against the bottom when neither side has room", window, {10, 100}, {100, 250}, {10, 46}},
      {"bigger than the window: at its top-left", window, {50, 50}, {500, 400}, {4, 4}},
      {"right and bottom at once", window, {380, 290}, {100, 80}, {296, 186}},
      {"a window away from the origin", {100, 50, 500, 350}, {480, 60}, {100, 50}, {396, 60}},
  };
  for (const Case& c : cases) {
    PopupSettings settings;
    settings.position = c.position;
    settings.anchor_height = 24;
    EXPECT_EQ(place_popup(settings, c.size, c.window), c.want) << c.what;
  }
}

// A menu opened from a button in the window's bottom-right corner shows
// above the button and inside the window from its first visible frame on.
TEST(PopupScene, OpensInsideTheWindowNearItsCorner) {
  auto window = testing::SceneWindow::open(240, 200);
  ASSERT_TRUE(window) << window.error();
  std::vector<Rect> shown;
  Rect button;
  (*window)->draw(
      [&](int) {
        testing::begin_scene_area(240, 200);
        ImGui::SetCursorScreenPos({200, 170});
        const bool clicked = ImGui::Button("V", {30, 24});
        const ItemResponse response = last_item_response(clicked);
        button = response.rect;
        show_popup(popup_below(response), [&] {
          for (const char* label : {"A longer option", "Option", "Another option"}) menu_item(label);
          if (ImGui::GetCurrentWindow()->Hidden) return;
          const ImVec2 p = ImGui::GetWindowPos(), s = ImGui::GetWindowSize();
          shown.push_back({p.x, p.y, p.x + s.x, p.y + s.y});
        });
        testing::end_scene_area();
      },
      8, [](ImGuiIO& io, int frame) {
        io.MousePos = {215, 182};
        io.MouseDown[0] = frame == 1;
      });
  ASSERT_GE(shown.size(), 3u) << "the popup shows after its measuring frame";
  for (const Rect& r : shown) {
    EXPECT_GE(r.min_x, kPopupEdgeMargin);
    EXPECT_LE(r.max_x, 240 - kPopupEdgeMargin);
    EXPECT_GE(r.min_y, kPopupEdgeMargin);
    EXPECT_LE(r.max_y, button.min_y) << "above the button, which stays clickable";
    EXPECT_EQ(r, shown.front()) << "no jump between frames";
  }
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
