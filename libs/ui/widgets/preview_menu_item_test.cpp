/*
 * Checks how wide a menu entry with a picture becomes and which colour its paint callback
 * receives, drawing real ImGui frames without a visible menu around them.
 */
#include <gtest/gtest.h>
#include <imgui.h>

#include <cmath>
#include <vector>

#include "ui/theme.hpp"
#include "ui/toolbar/headless_ui_test_support.hpp"
#include "ui/widget_memory.hpp"
#include "ui/widgets/menu_item.hpp"

namespace sketvane::ui {
namespace {

TEST(PreviewMenuItem, WidthFollowsTheLabel) {
  // The second argument adds itself plus 8 to the label: 88 gives 40.2 + 96 = 136.2, rounded up to
  // 137, and 96 gives 145.
  EXPECT_EQ(picture_menu_item_width(40.2f, 88, 10), std::ceil(40.2f + 96));
  EXPECT_EQ(picture_menu_item_width(40.2f, 96, 10), std::ceil(40.2f + 104));
  EXPECT_EQ(picture_menu_item_width(40.2f, 96, 300), 300.0f) << "never narrower than the room left";
  EXPECT_EQ(menu_item_width(40.2f, 0, false, 10), std::ceil(40.2f + 16)) << "a plain entry, for comparison";
}

// The picture is painted in the label's colour: the theme's text, white
// while the pointer is on the entry.
TEST(PreviewMenuItem, HoveredPictureTurnsWhite) {
  testing::ToolkitFrames toolkit(400, 300);
  std::vector<Rgba> colours;
  std::vector<Rect> rows;
  auto draw = [&] {
    ImGui::SetNextWindowPos({0, 0});
    ImGui::SetNextWindowSize({200, 200});
    ImGui::Begin("menu", nullptr, ImGuiWindowFlags_NoDecoration);
    store_tokens(widget_memory(ImGui::GetCurrentContext()), light_tokens());
    // Emptied on each frame, so the checks see only the two entries of the last one.
    colours.clear();
    rows.clear();
    for (const char* label : {"First", "Second"}) {
      (void)preview_menu_item(label, 96, [&](ImDrawList&, const Rect& row, Rgba colour) {
        colours.push_back(colour);
        rows.push_back(row);
      });
    }
    ImGui::End();
  };
  // Far outside the window, so neither entry is hovered.
  ImGui::GetIO().MousePos = {-50, -50};
  toolkit.frame(draw);
  ASSERT_EQ(colours.size(), 2u);
  EXPECT_EQ(colours[0], light_tokens().text);
  EXPECT_EQ(rows[0].max_y - rows[0].min_y, kMenuItemHeight);
  // The middle of the second row as the previous frame laid it out; the window's fixed position
  // and size keep it there.
  ImGui::GetIO().MousePos = {(rows[1].min_x + rows[1].max_x) / 2, (rows[1].min_y + rows[1].max_y) / 2};
  toolkit.frame(draw);
  toolkit.frame(draw);
  EXPECT_EQ(colours[0], light_tokens().text);
  EXPECT_EQ(colours[1], hex(0xFFFFFF));
}

}  // namespace
}  // namespace sketvane::ui
