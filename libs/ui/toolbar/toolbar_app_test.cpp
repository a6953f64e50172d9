// The toolbar and the rail wired to an editor application: clicks reach its
// UI state, and a failing command becomes its notice.

#include <gtest/gtest.h>

#include "ui/editor_app.hpp"
#include "ui/toolbar/headless_ui_test_support.hpp"
#include "ui/toolbar/toolbar_app.hpp"

namespace sketvane::ui {
namespace {

TEST(ToolbarApp, ButtonsWriteTheWindowsUiState) {
  testing::ToolkitFrames frames;
  EditorApp app(engine::Engine::from_document(doc::Document("Plan")), {});
  app.canvas_rect = {0, 0, 1200, 800};
  app.ui.left_collapsed = true;
  std::optional<std::string> open_flyout;
  auto draw = [&] { tools_toolbar(app, open_flyout); };
  frames.click(664, 764, draw);  // Actions
  EXPECT_EQ(app.ui.palette, "");
  frames.click(628, 764, draw);  // Resources
  EXPECT_EQ(app.ui.left_tab, 1);
  EXPECT_FALSE(app.ui.left_collapsed);
  frames.click(485, 764, draw);  // the shape flyout's handle
  EXPECT_EQ(open_flyout, "shape");

  // The rail at the window's left edge.
  auto rail = [&] {
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(56, 800));
    ImGui::Begin("rail", nullptr, ImGuiWindowFlags_NoDecoration);
    left_rail(app, {0, 40, 56, 800});
    ImGui::End();
  };
  frames.click(28, 64, rail);
  EXPECT_TRUE(app.ui.main_menu_open);
  frames.click(28, 40 + 64 + 120 + 20, rail);
  EXPECT_TRUE(app.ui.variables_window.has_value());
}

}  // namespace
}  // namespace sketvane::ui
