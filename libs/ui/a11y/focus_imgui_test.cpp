#include "ui/a11y/focus_imgui.hpp"

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <vector>

#include <fmt/format.h>

#include "base/json/writer.hpp"
#include "ui/scene_test_support.hpp"
#include "ui/toolbar/headless_ui_test_support.hpp"
#include "ui/widgets/buttons.hpp"
#include "ui/widgets/menu_item.hpp"
#include "ui/widgets/menu_item_test_support.hpp"

namespace sketvane::ui {
namespace {

constexpr int kTab = 43;  // scan codes, as the window back-end maps them
constexpr int kEscape = 41;

// Three entries on the properties side of a real window: Tab presses walk
// them through the toolkit, the ring follows in keyboard mode, and Escape
// sends focus back to the canvas.
// The widget kit's buttons note themselves as clickable and describe
// themselves; a bare toolkit button noted as clickable but left without a
// node is listed; one the window does not show is not noted.
TEST(ClickableItems, TheKitsButtonsAreDescribedAndABareOneIsListed) {
  testing::ToolkitFrames toolkit;
  ImGuiID bare = 0;
  auto draw = [&] {
    testing::begin_panel_window("clickables", 300, 300);
    ImGui::SetCursorScreenPos(ImVec2(10, 10));
    (void)ImGui::InvisibleButton("bare", ImVec2(20, 20));
    note_clickable_item();
    bare = ImGui::GetItemID();
    (void)icon_button_at(Rect{50, 10, 74, 34}, widget_id("kit_button"), Icon::Plus, "Add");
    ImGui::SetCursorScreenPos(ImVec2(10, 900));
    (void)ImGui::InvisibleButton("unseen", ImVec2(20, 20));
    note_clickable_item();
    ImGui::End();
  };
  toolkit.frame(draw);
  toolkit.frame(draw);
  const WidgetMemory& memory = widget_memory(ImGui::GetCurrentContext());
  EXPECT_EQ(base::json::to_string(a11y_unlabelled_json(memory)),
            fmt::format(R"([{{"bounds":[10.0,10.0,30.0,30.0],"id":{}}}])", bare));
}

TEST(FocusToolkitScene, TabWalksTheRegionAndEscapeReturnsToTheCanvas) {
  auto window = testing::SceneWindow::open(400, 200);
  ASSERT_TRUE(window) << window.error();
  FocusNavState state;
  state.focus_region = FocusRegion::Properties;
  FocusApp app;
  std::vector<WidgetId> entries(3), focused;
  WidgetId canvas = 0;
  int repaints = 0;
  (*window)->draw(
      [&](int frame) {
        if (frame == 1) state.focus_request = FocusJump{FocusRegion::Properties};
        WidgetMemory& memory = widget_memory(ImGui::GetCurrentContext());
        ImGuiFocusHost host({}, [&] { ++repaints; });
        keyboard_controller(state, host, app, memory);
        testing::begin_scene_area(400, 200);
        ImGui::SetCursorScreenPos({0, 0});
        ImGui::InvisibleButton("canvas", {200, 200});
        note_focusable_item();
        canvas = ImGui::GetItemID();
        for (int i = 0; i < 3; ++i) {
          ImGui::SetCursorScreenPos({220, 20.0f + 30.0f * static_cast<float>(i)});
          menu_item(i == 0 ? "Width" : i == 1 ? "Height" : "Rotation");
          entries[static_cast<std::size_t>(i)] = ImGui::GetCurrentContext()->LastItemData.ID;
        }
        testing::end_scene_area();
        state.regions.canvas = Rect{0, 0, 200, 200};
        state.regions.properties = Rect{200, 0, 400, 200};
        state.regions.canvas_widget = canvas;
        focus_ring(state, host, app, memory, ui_tokens(memory));
        focused.push_back(host.focused());
      },
      10, [](ImGuiIO& io, int frame) {
        io.MousePos = {-100, -100};
        io.KeyMap[ImGuiKey_Tab] = kTab;
        io.KeyMap[ImGuiKey_Escape] = kEscape;
        io.KeysDown[kTab] = frame == 2 || frame == 4 || frame == 6;
        io.KeysDown[kEscape] = frame == 8;
      });
  ASSERT_EQ(focused.size(), 10u);
  EXPECT_EQ(focused[1], entries[0]);  // the jump: no target, so the first entry
  EXPECT_EQ(focused[2], entries[1]);
  EXPECT_EQ(focused[3], entries[1]);
  EXPECT_EQ(focused[4], entries[2]);
  EXPECT_EQ(focused[6], entries[0]);  // round again
  EXPECT_EQ(focused[8], canvas);
  EXPECT_EQ(state.focus_region, FocusRegion::Canvas);
  EXPECT_TRUE(state.keyboard_mode);
  EXPECT_GT(repaints, 0);
}

}  // namespace
}  // namespace sketvane::ui
