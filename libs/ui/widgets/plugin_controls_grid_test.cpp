// The plugin panels' grid: each panel's key keeps its own column widths,
// the columns 12 points apart, and the body's answer comes back.

#include <gtest/gtest.h>
#include <imgui.h>

#include "ui/toolbar/headless_ui_test_support.hpp"
#include "ui/widgets/plugin_controls_grid.hpp"

namespace sketvane::ui {
namespace {

TEST(PluginControlsGrid, EachPanelKeepsItsOwnColumnWidths) {
  testing::ToolkitFrames frames;
  // Where the second column of each grid begins, and where the first one's
  // cell ended.
  float second_a = 0, second_b = 0, first_end_a = 0;
  int answer = 0;
  const auto grid = [](std::string_view key, float label_width, float& second, float* first_end) {
    return plugin_controls_grid(key, [&] {
      ImGui::TableNextColumn();
      ImGui::Dummy(ImVec2(label_width, 10));
      if (first_end) *first_end = ImGui::GetItemRectMax().x;
      ImGui::TableNextColumn();
      second = ImGui::GetCursorScreenPos().x;
      ImGui::Dummy(ImVec2(50, 10));
      return 7;
    });
  };
  for (int i = 0; i < 3; ++i) {
    frames.frame([&] {
      testing::begin_panel_window("panels", 600, 400);
      answer = grid("wide/run", 200, second_a, &first_end_a);
      grid("narrow/run", 20, second_b, nullptr);
      ImGui::End();
    });
  }
  EXPECT_EQ(answer, 7);
  EXPECT_FLOAT_EQ(second_a - first_end_a, 12);
  EXPECT_GT(second_a, second_b + 150) << second_a << " " << second_b;
}

}  // namespace
}  // namespace sketvane::ui
